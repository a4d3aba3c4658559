#pragma once

#include <QString>

// One discovery reply cut into the fields the tools use. The reply is hex text: five
// uninterpreted bytes, the IPv4 address first octet first, the hardware address, four
// uninterpreted bytes, the NUL-padded name field, one uninterpreted byte.

// A well-formed discovery reply is 36 bytes.
constexpr int discovery_reply_digits = 72;
// A hardware address is six bytes: twelve hex digits.
constexpr int hardware_address_digits = 12;
// Field positions in the reply text, in hex digits.
constexpr int reply_ip_digit = 10;
constexpr int reply_ip_digits = 8;
constexpr int reply_hardware_address_digit = 18;
constexpr int reply_name_digit = 38;
constexpr int reply_name_digits = 32;

struct Discovery_reply
{
    QString ip_hex; // 8 digits, first octet first
    QString hardware_hex; // 12 digits, as the device sent them
    QString name_field_hex; // 32 digits, NUL-padded

    // The dotted address the reply states; "" when its field is cut short.
    QString address() const;
    // The name as display text.
    QString name() const;
};

// The fields of the reply text; a field that the text cuts short comes out short or empty.
Discovery_reply read_discovery_reply(const QString &reply);

// Twelve hex digits as six upper-case pairs joined by "-": 0A-1B-2C-3D-4E-5F.
QString hardware_address_display(const QString &hardware_hex);
