#include "input_checks.h"

#include "cli_error.h"
#include "config_block.h"
#include "device_connection.h"
#include "hex_text.h"

#include <algorithm>

namespace {

constexpr int max_wait_seconds = 600;
constexpr int last_unicast_first_octet = 223;

Cli_error bad_value(const QString &option, const QString &text, const QString &why)
{
    return Cli_error(exit_bad_input, QStringLiteral("%1 \"%2\": %3").arg(option, text, why));
}

// Any four numbers 0-255, in normal form; throws otherwise.
QString checked_ipv4(const QString &text, const QString &option)
{
    const QString hex = is_ipv4_text(text) ? ipv4_to_hex(text) : QString();
    if (hex.isEmpty())
        throw bad_value(option, text,
            QStringLiteral("not an IPv4 address (four numbers 0-255 "
                           "joined by dots)"));
    return hex_to_ipv4(hex);
}

bool has_control_character(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

quint32 address_value(const QString &dotted)
{
    return ipv4_to_hex(dotted).toUInt(nullptr, 16);
}

QString address_text(quint32 value)
{
    return hex_to_ipv4(QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
}

QString checked_device_address(const QString &text, const QString &option)
{
    const QString address = checked_ipv4(text, option);
    const quint32 first_octet = address_value(address) >> 24;
    if (first_octet == 0 || first_octet > last_unicast_first_octet)
        throw bad_value(option, text, QStringLiteral("not an address a device can take"));
    return address;
}

QString checked_subnet_mask(const QString &text, const QString &option)
{
    const QString mask = checked_ipv4(text, option);
    const quint32 host_bits = ~address_value(mask);
    if ((host_bits & (host_bits + 1)) != 0)
        throw bad_value(option, text,
            QStringLiteral("not a subnet mask (its one-bits must be "
                           "contiguous from the left)"));
    return mask;
}

QString checked_gateway(const QString &text, const QString &option)
{
    return checked_ipv4(text, option);
}

QString checked_device_name(const QString &text, const QString &option)
{
    if (!fits_field(text, name_field_bytes))
        throw bad_value(
            option, text, QStringLiteral("longer than %1 bytes of UTF-8").arg(name_field_bytes));
    if (has_control_character(text))
        throw bad_value(option, text, QStringLiteral("holds a control character"));
    return text;
}

int checked_choice(const QStringList &words, const QString &text, const QString &option)
{
    const int index = int(words.indexOf(text.toLower()));
    if (index < 0)
        throw bad_value(option, text, QStringLiteral("not one of %1").arg(words.join(u'|')));
    return index;
}

int checked_wait_seconds(const QString &text, const QString &option)
{
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 0 || seconds > max_wait_seconds)
        throw bad_value(option, text,
            QStringLiteral("not a number of seconds from 0 to %1").arg(max_wait_seconds));
    return seconds;
}
