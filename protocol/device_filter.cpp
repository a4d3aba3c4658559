/*
 * Turns the filter's parts into match tests. A shell-style name pattern is translated once into an
 * anchored regular expression when it is set, and a network text is parsed into a network. matches
 * then applies whichever parts were set to one device's address and name.
 */
#include "device_filter.h"

#include <QRegularExpression>

namespace {

// A shell-style pattern as an anchored expression: * any text, ? one character, [...] one
// of a set ([!...] none of it), everything else itself. Qt's own conversion before 6.6
// keeps * from matching "/", which a device name may well hold.
QRegularExpression pattern_expression(const QString &pattern)
{
    QString expression;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*')) {
            expression += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else if (c == QLatin1Char('[') && pattern.indexOf(QLatin1Char(']'), i + 2) > i) {
            const qsizetype end = pattern.indexOf(QLatin1Char(']'), i + 2);
            QString set = pattern.mid(i + 1, end - i - 1);
            if (set.startsWith(QLatin1Char('!')))
                set.replace(0, 1, QLatin1Char('^'));
            // Doubling backslashes keeps them literal inside the set.
            set.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            expression += QLatin1Char('[') + set + QLatin1Char(']');
            // Jumps to the closing ]; the loop's ++i then resumes just after it.
            i = end;
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    // DotMatchesEverythingOption lets * and ? match line breaks too.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
        QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

bool Device_filter::set_network(const QString &text)
{
    const std::optional<Ipv4_network> network = read_ipv4_network(text);
    if (!network)
        return false;
    m_network = network;
    return true;
}

bool Device_filter::set_name_pattern(const QString &pattern)
{
    const QRegularExpression expression = pattern_expression(pattern);
    if (!expression.isValid()) {
        m_pattern_error = expression.errorString();
        return false;
    }
    m_name_pattern = pattern;
    m_name_expression = expression;
    return true;
}

bool Device_filter::matches(const QString &address, const QString &name) const
{
    // With only match_all set, every device passes, because neither test below applies.
    if (is_empty())
        return false;
    if (!m_name_pattern.isEmpty()) {
        if (!m_name_expression.match(name).hasMatch())
            return false;
    }
    if (m_network) {
        const std::optional<quint32> host = read_ipv4(address);
        if (!host || !m_network->contains(*host))
            return false;
    }
    return true;
}
