#pragma once

#include <QString>

#include <optional>

// The one reader of dotted IPv4 text in the program: four parts of one to three ASCII
// decimal digits joined by dots, each worth 0-255. A leading zero changes nothing ("010"
// is ten, never octal); nothing else is taken: no blanks, signs, hex, or forms of fewer
// parts.

// The address as a number, first octet in the high byte; nothing unless the text is one.
std::optional<quint32> read_ipv4(const QString &text);

// The address in dotted decimal, without leading zeros.
QString ipv4_text(quint32 address);

// True when the text has the dotted form, whatever its parts are worth (999.1.1.1 passes).
bool has_ipv4_form(const QString &text);

// A network given as NETWORK/PREFIX: an address as read_ipv4 reads it, a slash, and a
// prefix length of one or two ASCII decimal digits worth 1-32.
struct Ipv4_network
{
    quint32 address = 0; // as written: host bits may be set
    int prefix = 0;

    quint32 mask() const;
    bool contains(quint32 address) const;
};

// The network; nothing unless the text is exactly that form.
std::optional<Ipv4_network> read_ipv4_network(const QString &text);
