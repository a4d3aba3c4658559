/*
 * Reads and writes dotted IPv4 text by hand, in layers. read_dotted_parts checks only the shape:
 * four dot-separated runs of one to three digits. read_ipv4 adds the 0-255 check and packs the
 * parts into a number. read_ipv4_network adds a prefix after a slash. has_ipv4_form stops at the
 * shape check, so a caller can tell a malformed text from one whose parts are out of range.
 */
#include "ipv4_text.h"

#include <array>

namespace {

constexpr int octet_count = 4;
constexpr int max_octet_digits = 3;
constexpr int max_prefix_digits = 2;
constexpr int max_prefix = 32;

// A run of one to max_digits ASCII decimal digits making up the whole text, as its value.
std::optional<int> read_decimal(QStringView text, int max_digits)
{
    // The length limit comes before any digit is read, so the value is at most 999 for three
    // digits or 99 for two and cannot overflow.
    if (text.isEmpty() || text.size() > max_digits)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        // Signs, blanks and non-ASCII digits all fail here.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The four parts' values, each of one to three digits, unchecked against 255.
std::optional<std::array<int, octet_count>> read_dotted_parts(QStringView text)
{
    std::array<int, octet_count> parts {};
    qsizetype start = 0;
    for (int i = 0; i < octet_count; ++i) {
        const qsizetype dot = text.indexOf(u'.', start);
        const bool last = i == octet_count - 1;
        // The last part runs to the end; any other ends at a dot.
        if (last != (dot < 0))
            return std::nullopt;
        const qsizetype end = last ? text.size() : dot;
        const std::optional<int> value
            = read_decimal(text.mid(start, end - start), max_octet_digits);
        if (!value)
            return std::nullopt;
        parts[size_t(i)] = *value;
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<quint32> read_ipv4(const QString &text)
{
    const auto parts = read_dotted_parts(text);
    if (!parts)
        return std::nullopt;
    quint32 address = 0;
    for (int part : *parts) {
        if (part > 255)
            return std::nullopt;
        address = (address << 8) | quint32(part);
    }
    return address;
}

QString ipv4_text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool has_ipv4_form(const QString &text)
{
    return read_dotted_parts(text).has_value();
}

quint32 Ipv4_network::mask() const
{
    // Prefix 24 gives ~0 << 8 = 0xffffff00. Prefix 0 is handled on its own because shifting a
    // 32-bit value by 32 is undefined. qMin caps anything above 32.
    return prefix <= 0 ? 0 : ~quint32(0) << (max_prefix - qMin(prefix, max_prefix));
}

bool Ipv4_network::contains(quint32 other) const
{
    return (other & mask()) == (address & mask());
}

std::optional<Ipv4_network> read_ipv4_network(const QString &text)
{
    // The first slash splits the text. Anything after a second slash reaches read_decimal and
    // fails as a non-digit.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const std::optional<quint32> address = read_ipv4(text.left(slash));
    const std::optional<int> prefix
        = read_decimal(QStringView(text).mid(slash + 1), max_prefix_digits);
    // "/0", "/33" and "/024" (three digits) are all refused.
    if (!address || !prefix || *prefix < 1 || *prefix > max_prefix)
        return std::nullopt;
    return Ipv4_network { *address, *prefix };
}
