#pragma once

#include <QString>

#include <optional>

// The values a device can work with. Each check returns why a value is refused, or nothing
// when it can be written; the window shows the reason in its box, the command-line tool in
// its message, and neither sends anything then.

// Four numbers 0-255 joined by dots, in normal form ("010.001.002.003" is "10.1.2.3":
// leading zeros are decimal); nothing when the text is not one.
std::optional<QString> normal_ipv4(const QString &text);

// An address as a number, first octet in the high byte, and back. address_value of a text
// that is not an address is 0.
quint32 address_value(const QString &dotted);
QString address_text(quint32 value);

std::optional<QString> ipv4_refusal(const QString &text);
// An address a device can take: first octet 1-223 (no 0.x, multicast or reserved address).
std::optional<QString> device_address_refusal(const QString &text);
// One-bits contiguous from the left, and not 0.0.0.0.
std::optional<QString> subnet_mask_refusal(const QString &text);
// Any address; 0.0.0.0 means no gateway.
std::optional<QString> gateway_refusal(const QString &text);
// Not empty, at most 16 bytes of UTF-8, no control characters.
std::optional<QString> name_refusal(const QString &text);

// The static IP settings of one device as a whole: each value as above, the address a host
// of its subnet (neither its network nor its broadcast address), and the gateway, unless it
// is 0.0.0.0, inside the subnet and not the device's own address.
std::optional<QString> ip_settings_refusal(
    const QString &address, const QString &subnet_mask, const QString &default_gateway);

// "192.168.1.0/24"
QString subnet_text(const QString &address, const QString &subnet_mask);
