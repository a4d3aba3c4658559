/*
 * Cuts a discovery reply text into its fields by fixed digit positions, and formats hardware
 * addresses for display. The address and name are decoded from the stored hex only when asked for.
 */
#include "discovery_reply.h"

#include "hex_text.h"

#include <QStringList>

QString Discovery_reply::address() const
{
    return hex_to_ipv4(ip_hex);
}

QString Discovery_reply::name() const
{
    return decode_name(name_field_hex);
}

Discovery_reply read_discovery_reply(const QString &reply)
{
    return { reply.mid(reply_ip_digit, reply_ip_digits),
        reply.mid(reply_hardware_address_digit, hardware_address_digits),
        reply.mid(reply_name_digit, reply_name_digits) };
}

QString hardware_address_display(const QString &hardware_hex)
{
    QStringList pairs;
    // An odd digit count leaves a last group of one digit.
    for (qsizetype i = 0; i < hardware_hex.size(); i += 2)
        pairs.append(hardware_hex.mid(i, 2).toUpper());
    return pairs.join(u'-');
}
