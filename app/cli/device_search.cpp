/*
 * Runs one UDP discovery, turns its replies into a sorted device list, and finds the device a
 * selector names. run makes the broadcast through run_discovery and throws if the port is taken.
 * Only after that does take_results rebuild m_devices from discovery_replies. find and
 * find_hardware only read that list, so they find nothing until run has completed.
 */
#include "device_search.h"

#include "cli_error.h"
#include "device_selector.h"
#include "discovery.h"
#include "input_checks.h"
#include "transport.h"

#include <QUdpSocket>

#include <algorithm>

namespace {

Discovered_device device_of_reply(const QString &reply)
{
    const Discovery_reply fields = read_discovery_reply(reply);
    return { fields.address(), fields.hardware_hex, fields.name() };
}

bool listed_before(const Discovered_device &a, const Discovered_device &b)
{
    const quint32 address_a = address_value(a.address);
    const quint32 address_b = address_value(b.address);
    return address_a != address_b ? address_a < address_b : a.hardware_hex < b.hardware_hex;
}

QString hardware_list(const QList<Discovered_device> &devices)
{
    QStringList texts;
    for (const Discovered_device &device : devices)
        texts.append(hardware_address_display(device.hardware_hex));
    return texts.join(QStringLiteral(", "));
}

} // namespace

void Device_search::run()
{
    QUdpSocket socket;
    run_discovery(socket);
    if (discovery_port_taken(socket))
        throw Cli_error(exit_not_found,
            QStringLiteral("cannot listen on UDP port %1 (%2): another program holds it; "
                           "close the other device tool (or search) and try again")
                .arg(discovery_port)
                .arg(socket.errorString()));
    take_results();
}

void Device_search::take_results()
{
    m_devices.clear();
    for (const QString &reply : discovery_replies()) {
        // Replies of any other length are skipped without being parsed.
        if (reply.size() != discovery_reply_digits)
            continue;
        const Discovered_device device = device_of_reply(reply);
        // A reply counts as seen only when both the hardware address and the address match. One
        // device that answers with two addresses is listed twice.
        const bool seen = std::any_of(
            m_devices.cbegin(), m_devices.cend(), [&](const Discovered_device &other) {
                return other.hardware_hex == device.hardware_hex && other.address == device.address;
            });
        if (!seen)
            m_devices.append(device);
    }
    std::sort(m_devices.begin(), m_devices.end(), listed_before);
}

std::optional<Discovered_device> Device_search::find_hardware(const QString &hardware_hex) const
{
    // Returns the first match in sorted order, which is the lowest address when a hardware address
    // appears more than once.
    for (const Discovered_device &device : m_devices) {
        if (device.hardware_hex == hardware_hex)
            return device;
    }
    return std::nullopt;
}

Discovered_device Device_search::find(const Device_selector &selector) const
{
    if (selector.by_hardware_address()) {
        if (const auto device = find_hardware(selector.hardware_hex()))
            return *device;
    } else {
        QList<Discovered_device> matches;
        for (const Discovered_device &device : m_devices) {
            if (device.address == selector.address())
                matches.append(device);
        }
        // A shared address is treated as an input error, not a lookup failure. The message lists
        // each device's hardware address so the user can name one.
        if (matches.size() > 1)
            throw Cli_error(exit_bad_input,
                QStringLiteral("%1 is the address of %2 devices (%3); name one by "
                               "its hardware address")
                    .arg(selector.address())
                    .arg(matches.size())
                    .arg(hardware_list(matches)));
        if (matches.size() == 1)
            return matches.first();
    }
    // Reached when nothing matched by either kind of selector; the message repeats the text
    // exactly as the user typed it.
    throw Cli_error(
        exit_not_found, QStringLiteral("no device answered as %1").arg(selector.text()));
}
