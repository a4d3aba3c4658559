/*
 * Turns the bytes of a user-prepared CSV file into rows that remember their starting line, and
 * writes single cells back out. read_csv strips a byte-order mark, decodes UTF-8 line by line and
 * folds CRLF and CR to LF. It takes the separator from a "sep=" line or the header, then hands the
 * text to a Csv_reader that walks it one character at a time. Every refusal is a Device_failure
 * naming the source and line.
 */
#include "csv_table.h"

#include "device_failure.h"

#include <QStringDecoder>

namespace {

const QByteArray byte_order_mark = QByteArrayLiteral("\xEF\xBB\xBF");

[[noreturn]] void refuse(const QString &source, int line, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value,
        QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(why));
}

// Decoded line by line, so that the first line that is not UTF-8 can be named.
QString utf8_text(const QByteArray &content, const QString &source)
{
    QString text;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A fresh decoder per line keeps one line's error from carrying into the next; splitting
        // at the newline byte never cuts a UTF-8 sequence, since that byte never occurs inside
        // one.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text += decoder.decode(lines.at(i));
        if (decoder.hasError())
            refuse(source, int(i + 1),
                QStringLiteral("not UTF-8 text (save the file as CSV in UTF-8)"));
        if (i + 1 < lines.size())
            text += u'\n';
    }
    return text;
}

QChar separator_of(const QString &header)
{
    bool quoted = false;
    // Quotes toggle a flag so that a separator inside a quoted header cell is skipped: for "a,b";c
    // the comma is quoted and ";" is returned. Only the first line is scanned.
    for (const QChar c : header) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u',' || c == u';' || c == u'\t'))
            return c;
        else if (c == u'\n')
            break;
    }
    return u',';
}

// Reads the rows from a position on; one object per text.
class Csv_reader
{
public:
    // m_text is held by reference, so the text must outlive the reader, as it does for the
    // temporary reader in read_csv.
    Csv_reader(const QString &text, const QString &source, QChar separator, int first_line)
        : m_text(text)
        , m_source(source)
        , m_separator(separator)
        , m_line(first_line)
    {
    }

    QList<Csv_row> rows()
    {
        QList<Csv_row> rows;
        while (m_pos < m_text.size()) {
            Csv_row row { m_line, {} };
            read_row(row.cells);
            // A line with nothing on it reads as one empty cell and is dropped; a line of spaces
            // or bare separators is kept, and Csv_row::blank tells it apart.
            if (!(row.cells.size() == 1 && row.cells.first().isEmpty()))
                rows.append(row);
        }
        return rows;
    }

private:
    bool at_end() const { return m_pos >= m_text.size(); }
    QChar current() const { return m_text.at(m_pos); }

    void read_row(QStringList &cells)
    {
        for (;;) {
            cells.append(at_end() || current() != u'"' ? unquoted_cell() : quoted_cell());
            if (at_end())
                return;
            // Both cell readers stop only at the end, a separator or a newline (quoted_cell
            // refuses anything else), so this is one of the two. A trailing separator, as in "a,",
            // loops once more and yields the cells "a" and "".
            const QChar end = current();
            ++m_pos;
            if (end == u'\n') {
                ++m_line;
                return;
            }
        }
    }

    QString unquoted_cell()
    {
        const qsizetype start = m_pos;
        while (!at_end() && current() != m_separator && current() != u'\n')
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    QString quoted_cell()
    {
        const int opened_on = m_line;
        QString cell;
        ++m_pos;
        for (;;) {
            if (at_end())
                refuse(m_source, opened_on, QStringLiteral("a quote that is never closed"));
            const QChar c = current();
            ++m_pos;
            // A doubled quote adds one quote and goes on; a single quote closes the cell. For
            // "a""b" ,x the cell is a"b, the space after the closing quote is skipped and the
            // comma ends it.
            if (c == u'"') {
                if (at_end() || current() != u'"')
                    break;
                ++m_pos;
            } else if (c == u'\n') {
                ++m_line;
            }
            cell += c;
        }
        while (!at_end() && current() == u' ')
            ++m_pos;
        if (!at_end() && current() != m_separator && current() != u'\n')
            refuse(m_source, m_line, QStringLiteral("text after the closing quote of a cell"));
        return cell;
    }

    const QString &m_text;
    QString m_source;
    QChar m_separator;
    int m_line;
    qsizetype m_pos = 0;
};

} // namespace

bool Csv_row::blank() const
{
    for (const QString &cell : cells) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

QList<Csv_row> read_csv(const QByteArray &content, const QString &source)
{
    QByteArray bytes = content;
    if (bytes.startsWith(byte_order_mark))
        bytes.remove(0, byte_order_mark.size());
    QString text = utf8_text(bytes, source);
    // CRLF must be replaced first: replacing lone CR first would turn each CRLF into two newlines
    // and double the line numbers that follow.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    int first_line = 1;
    QChar separator;
    if (text.startsWith(QStringLiteral("sep=")) && text.size() > 4 && text.at(4) != u'\n') {
        separator = text.at(4);
        const qsizetype end = text.indexOf(u'\n');
        text = end < 0 ? QString() : text.mid(end + 1);
        first_line = 2;
    } else {
        separator = separator_of(text);
    }
    return Csv_reader(text, source, separator, first_line).rows();
}

QString csv_cell(const QString &text)
{
    const bool plain = !text.contains(u',') && !text.contains(u';') && !text.contains(u'\t')
        && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')
        && text.trimmed() == text;
    if (plain)
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString printable_text(const QString &cell)
{
    QString text = cell;
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return text;
}
