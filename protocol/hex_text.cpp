/*
 * Converts between raw bytes and the hex text that frames and replies are kept in. Every parser
 * tests digits through hex_digit_value, so either case is read and anything else is refused. The
 * one exception is hex_to_text, which drops non-digits before converting. Output is lower case,
 * through QByteArray::toHex or a zero-filled arg. decode_name chains cut_at_nul and hex_to_text:
 * it keeps the digits before the first byte-aligned NUL and reads them as UTF-8.
 */
#include "hex_text.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The digit's value, or -1. It compares raw UTF-16 code units, so only ASCII 0-9, a-f and A-F
// count.
int hex_digit_value(QChar digit)
{
    const char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

QByteArray hex_to_bytes(const QString &hex)
{
    QByteArray bytes;
    // One byte per pair, rounded up: "abc" reserves 2.
    bytes.reserve((hex.size() + 1) / 2);
    for (qsizetype position = 0; position < hex.size(); position += 2) {
        int value = 0;
        // The last pass may hold a single digit: "abc" gives 0xab, then 0x0c.
        for (qsizetype i = position; i < qMin(position + 2, hex.size()); ++i) {
            const int digit = hex_digit_value(hex.at(i));
            if (digit < 0)
                throw std::invalid_argument("hex_to_bytes: not a hex digit");
            value = value * 16 + digit;
        }
        bytes.append(char(value));
    }
    return bytes;
}

QString bytes_to_hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString byte_to_hex(int value)
{
    // Masking first keeps negatives and large values to two digits: 256 gives "00", -1 gives "ff".
    return QStringLiteral("%1").arg(value & 0xff, 2, 16, QLatin1Char('0'));
}

QString hex_to_ipv4(const QString &hex)
{
    // Only hex digits: toInt would also take a sign or blanks, giving "-1.-1.-1.-1".
    if (hex.size() != 8
        || std::any_of(hex.cbegin(), hex.cend(), [](QChar c) { return hex_digit_value(c) < 0; }))
        return {};
    int octets[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // After the digit check every pair parses to 0-255: "0a000001" gives 10.0.0.1.
        octets[i] = hex.mid(2 * i, 2).toInt(&ok, 16);
        if (!ok)
            return {};
    }
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octets[0])
        .arg(octets[1])
        .arg(octets[2])
        .arg(octets[3]);
}

QString cut_at_nul(const QString &hex)
{
    // Steps by whole pairs, so only a byte-aligned "00" counts: "a00b00" gives "a00b". An odd last
    // digit is never tested.
    for (qsizetype position = 0; position + 1 < hex.size(); position += 2) {
        if (hex.at(position) == u'0' && hex.at(position + 1) == u'0')
            return hex.left(position);
    }
    return hex;
}

QString hex_to_text(const QString &hex)
{
    QString digits;
    digits.reserve(hex.size());
    for (QChar c : hex) {
        if (hex_digit_value(c) >= 0)
            digits.append(c);
    }
    // Filtering first means hex_to_bytes cannot throw here. Bytes that are not valid UTF-8 come
    // out as replacement characters.
    return QString::fromUtf8(hex_to_bytes(digits));
}

QString decode_name(const QString &hex)
{
    return hex_to_text(cut_at_nul(hex));
}
