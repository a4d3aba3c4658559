#pragma once

#include <QByteArray>
#include <QString>

// Hex text: the protocol composes frames and keeps replies as text of hexadecimal digits,
// two per byte. Text produced here is lower case; text consumed may use either case.

// The bytes that the digits spell; an odd last digit becomes a byte of its own value.
// Throws std::invalid_argument when a character is not a hex digit.
QByteArray hex_to_bytes(const QString &hex);

// Each byte as two lower-case digits.
QString bytes_to_hex(const QByteArray &bytes);

// Two lower-case digits, zero-filled; the value is taken modulo 256.
QString byte_to_hex(int value);

// Eight hex digits, first octet first, as a dotted address; any other text gives "".
QString hex_to_ipv4(const QString &hex);

// The digits before the first NUL byte (a "00" pair at an even position).
QString cut_at_nul(const QString &hex);

// The bytes that the digits spell, read as UTF-8; non-hex characters are skipped.
QString hex_to_text(const QString &hex);

// A NUL-padded name field as display text.
QString decode_name(const QString &hex);
