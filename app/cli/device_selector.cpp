/*
 * Parses a device argument. A hardware address in any of its three spellings is tried first;
 * otherwise text containing a dot is checked as an IPv4 device address.
 */
#include "device_selector.h"

#include "cli_error.h"
#include "input_checks.h"

#include <QRegularExpression>

namespace {

// Six pairs, with one kind of separator throughout or none at all.
QString hardware_hex_of(const QString &text)
{
    // The backreference makes every later separator repeat the first one, or none, so
    // "0a-1b:2c-3d-4e-5f" does not match.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{2}([-:]?)[0-9A-Fa-f]{2}(?:\\1[0-9A-Fa-f]{2}){4}$"));
    if (!pattern.match(text).hasMatch())
        return {};
    return QString(text).remove(u'-').remove(u':').toLower();
}

} // namespace

Device_selector Device_selector::parse(const QString &text)
{
    Device_selector selector;
    selector.m_text = text;
    selector.m_hardware_hex = hardware_hex_of(text);
    if (!selector.m_hardware_hex.isEmpty())
        return selector;
    // Text with no dot cannot be an IPv4 address either, so the error lists the accepted
    // spellings.
    if (!text.contains(u'.'))
        throw Cli_error(exit_bad_input,
            QStringLiteral("device \"%1\": neither an IPv4 address nor a hardware "
                           "address (0a1b2c3d4e5f, 0A-1B-2C-3D-4E-5F, "
                           "0a:1b:2c:3d:4e:5f)")
                .arg(text));
    selector.m_address = checked_device_address(text, QStringLiteral("device"));
    return selector;
}
