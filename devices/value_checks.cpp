/*
 * Checks addresses, masks, gateways and names before they are written to a device, each check
 * returning a reason or nothing. Addresses go through read_ipv4 into 32-bit numbers with the first
 * octet high, so ip_settings_refusal works with bit masks. It runs the single-value checks first,
 * so its arithmetic only sees readable values.
 */
#include "value_checks.h"

#include "config_block.h"
#include "hex_text.h"
#include "ipv4_text.h"

#include <algorithm>

namespace {

constexpr int last_unicast_first_octet = 223;

bool has_control_character(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Counts one-bits from the top until the first zero: 0xFFFFFF00 gives 24 and 0 gives 0. A mask
// with gaps counts only its leading run.
int prefix_length(quint32 mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)))
        ++length;
    return length;
}

} // namespace

std::optional<QString> normal_ipv4(const QString &text)
{
    const std::optional<quint32> value = read_ipv4(text);
    if (!value)
        return std::nullopt;
    return ipv4_text(*value);
}

quint32 address_value(const QString &dotted)
{
    return read_ipv4(dotted).value_or(0);
}

QString address_text(quint32 value)
{
    return ipv4_text(value);
}

std::optional<QString> ipv4_refusal(const QString &text)
{
    if (!read_ipv4(text))
        return QStringLiteral("not an IPv4 address (four numbers 0-255 joined by dots)");
    return std::nullopt;
}

std::optional<QString> device_address_refusal(const QString &text)
{
    if (const auto refusal = ipv4_refusal(text))
        return refusal;
    const quint32 first_octet = address_value(text) >> 24;
    if (first_octet == 0 || first_octet > last_unicast_first_octet)
        return QStringLiteral("not an address a device can take (the first number must be "
                              "1 to %1)")
            .arg(last_unicast_first_octet);
    return std::nullopt;
}

std::optional<QString> subnet_mask_refusal(const QString &text)
{
    if (const auto refusal = ipv4_refusal(text))
        return refusal;
    const quint32 mask = address_value(text);
    const quint32 host_bits = ~mask;
    if ((host_bits & (host_bits + 1)) != 0)
        return QStringLiteral("not a subnet mask (its one-bits must be contiguous from the left)");
    if (mask == 0)
        return QStringLiteral("not a subnet mask a device can work with (0.0.0.0 leaves it no "
                              "network)");
    return std::nullopt;
}

std::optional<QString> gateway_refusal(const QString &text)
{
    return ipv4_refusal(text);
}

std::optional<QString> name_refusal(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("empty; a device keeps a name");
    if (!fits_field(text, name_field_bytes))
        return QStringLiteral("longer than %1 bytes of UTF-8").arg(name_field_bytes);
    if (has_control_character(text))
        return QStringLiteral("holds a control character");
    return std::nullopt;
}

QString subnet_text(const QString &address, const QString &subnet_mask)
{
    const quint32 mask = address_value(subnet_mask);
    return QStringLiteral("%1/%2")
        .arg(address_text(address_value(address) & mask))
        .arg(prefix_length(mask));
}

std::optional<QString> ip_settings_refusal(
    const QString &address, const QString &subnet_mask, const QString &default_gateway)
{
    if (const auto refusal = device_address_refusal(address))
        return QStringLiteral("address \"%1\": %2").arg(address, *refusal);
    if (const auto refusal = subnet_mask_refusal(subnet_mask))
        return QStringLiteral("subnet mask \"%1\": %2").arg(subnet_mask, *refusal);
    if (const auto refusal = gateway_refusal(default_gateway))
        return QStringLiteral("default gateway \"%1\": %2").arg(default_gateway, *refusal);
    const quint32 mask = address_value(subnet_mask);
    const quint32 host_bits = ~mask;
    const quint32 host = address_value(address) & host_bits;
    const QString subnet = subnet_text(address, subnet_mask);
    // In a /31 or /32 there is no network or broadcast address to avoid.
    if (host_bits > 1 && host == 0)
        return QStringLiteral("address %1 is the network address of its subnet %2")
            .arg(normal_ipv4(address).value_or(address), subnet);
    if (host_bits > 1 && host == host_bits)
        return QStringLiteral("address %1 is the broadcast address of its subnet %2")
            .arg(normal_ipv4(address).value_or(address), subnet);
    const quint32 gateway = address_value(default_gateway);
    // A zero gateway means none, so the gateway rules below do not apply.
    if (gateway == 0)
        return std::nullopt;
    if (gateway == address_value(address))
        return QStringLiteral("default gateway %1 is the device's own address")
            .arg(address_text(gateway));
    if ((gateway & mask) != (address_value(address) & mask))
        return QStringLiteral("default gateway %1 is outside the device's subnet %2")
            .arg(address_text(gateway), subnet);
    return std::nullopt;
}
