#pragma once

#include "ipv4_text.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

// Picks devices out of a search by what it lists of them: every device, those whose name
// matches a shell-style pattern (* ? [...]), those whose address lies in a network. The
// parts given all have to match.
class Device_filter
{
public:
    // An empty filter matches nothing: a fleet command must be told which devices.
    bool is_empty() const { return !m_all && m_name_pattern.isEmpty() && !m_network; }

    void match_all() { m_all = true; }
    // False (and nothing set) when the pattern cannot be matched, e.g. a set [z-a].
    bool set_name_pattern(const QString &pattern);
    QString pattern_error() const { return m_pattern_error; }
    // NETWORK/PREFIX, e.g. 192.168.1.0/24, as read_ipv4_network reads it; false (and
    // nothing set) when it is not one.
    bool set_network(const QString &text);

    bool matches(const QString &address, const QString &name) const;

private:
    bool m_all = false;
    QString m_name_pattern;
    QRegularExpression m_name_expression;
    QString m_pattern_error;
    std::optional<Ipv4_network> m_network;
};
