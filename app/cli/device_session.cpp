/*
 * Parses device arguments, runs discovery, and drives one device through a Device_connection. Each
 * discovered device keeps its decoded name, the raw name field, and the interface its reply
 * arrived on. Device_session is bound to the device's hardware address and caches the record from
 * read() in m_current. Every write and action calls current() first, so each frame builds on
 * settings read with the session's credentials.
 */
#include "device_session.h"

#include "cli_error.h"
#include "config_block.h"
#include "discovery.h"
#include "hex_text.h"
#include "input_checks.h"
#include "output_formats.h"
#include "shared_texts.h"
#include "transport.h"

#include <QRegularExpression>
#include <QUdpSocket>

#include <algorithm>

namespace {

// Six pairs, with one kind of separator throughout or none at all.
QString hardware_hex_of(const QString &text)
{
    // The backreference makes every later separator repeat the first one, or none, so mixed
    // separators do not match.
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
    if (!text.contains(u'.'))
        throw Cli_error(exit_bad_input,
            QStringLiteral("device \"%1\": neither an IPv4 address nor a hardware "
                           "address (0a1b2c3d4e5f, 0A-1B-2C-3D-4E-5F, "
                           "0a:1b:2c:3d:4e:5f)")
                .arg(text));
    selector.m_address = checked_device_address(text, QStringLiteral("device"));
    return selector;
}

namespace {

Discovered_device device_of_reply(const QString &reply)
{
    const Discovery_reply fields = read_discovery_reply(reply);
    // The raw name field is kept beside the decoded name.
    return { fields.address(), fields.hardware_hex, fields.name(), fields.name_field_hex };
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
    const QStringList &replies = discovery_replies();
    // An index loop pairs reply i with the interface at the same position; value(i) gives 0 when
    // that list has no entry i.
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const QString &reply = replies.at(i);
        if (reply.size() != discovery_reply_digits)
            continue;
        Discovered_device device = device_of_reply(reply);
        device.interface_index = discovery_reply_interfaces().value(i);
        const bool seen = std::any_of(
            m_devices.cbegin(), m_devices.cend(), [&](const Discovered_device &other) {
                return other.hardware_hex == device.hardware_hex && other.address == device.address;
            });
        // When a device answers twice, the interface of its first reply is the one kept.
        if (!seen)
            m_devices.append(device);
    }
    std::sort(m_devices.begin(), m_devices.end(), listed_before);
}

std::optional<Discovered_device> Device_search::find_hardware(const QString &hardware_hex) const
{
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
        // A shared address is an input error, answered with every matching hardware address.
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
    throw Cli_error(
        exit_not_found, QStringLiteral("no device answered as %1").arg(selector.text()));
}

Device_session::Device_session(const Discovered_device &device, const Credentials &credentials)
    : m_device(device)
    , m_credentials(credentials)
    , m_connection(device.address, credentials.user(), credentials.password())
{
    // Set in the constructor, so no read or write of this session goes out without the hardware
    // key.
    m_connection.set_hardware_key(device.hardware_hex);
}

std::optional<Settings_record> Device_session::try_read()
{
    // This text means no settings block came back. Nothing is returned, and m_current keeps
    // whatever it held before.
    if (m_connection.ip_allocation() == no_block_text)
        return std::nullopt;
    Discovered_device device = m_device;
    // The hardware address and name come from the connection's latest reply, not from the search
    // result. The record is cached in m_current for current().
    device.hardware_hex = m_connection.hardware_address_hex();
    device.name = current_name();
    m_current = record_from_block(m_connection.config_hex(), device);
    return m_current;
}

Settings_record Device_session::read()
{
    if (const auto record = try_read())
        return *record;
    const QString device = QStringLiteral("%1 (%2)").arg(
        m_device.address, hardware_address_display(m_device.hardware_hex));
    // Silence is no verdict on the credentials: the right ones would meet it too.
    if (m_connection.last_outcome() != Device_connection::Outcome::refused)
        throw Cli_error(exit_not_found,
            QStringLiteral("%1 did not answer the read: it may be restarting or have a new "
                           "address, or a firewall may drop its replies; search again (see NOTES "
                           "in vesk-finder-cli(1))")
                .arg(device));
    throw Cli_error(exit_credentials_refused,
        QStringLiteral("%1 refused user \"%2\"; log in with --user NAME and the password in "
                       "VESK_PASSWORD")
            .arg(device, m_credentials.user()));
}

const Settings_record &Device_session::current()
{
    // Reads only when nothing is cached. read() either fills m_current or throws, so the
    // dereference after it always has a value.
    if (!m_current)
        read();
    return *m_current;
}

QString Device_session::current_name() const
{
    return decode_name(m_connection.name_field_hex());
}

void Device_session::set_pending_ip_settings(const Settings_record &wanted)
{
    set_ip_allocation_choice(wanted.dhcp ? dhcp_allocation : static_allocation);
    m_connection.set_ip_address(wanted.address);
    m_connection.set_subnet_mask(wanted.subnet_mask);
    m_connection.set_default_gateway(wanted.default_gateway);
}

void Device_session::write_settings(const Settings_record &wanted)
{
    // Called for its effect: the device must have been read before a frame is built, and an
    // unreadable device throws here.
    current();
    set_pending_ip_settings(wanted);
    // An unchanged name goes out through apply_settings, which counts as sent only when it returns
    // 1, so the name field goes back as the device sent it. A new name is sent through set_name
    // with the session's own pair.
    const bool sent = wanted.name == current_name()
        ? m_connection.apply_settings() == 1
        : m_connection.set_name(wanted.name, m_credentials.user(), m_credentials.password());
    if (!sent)
        throw_not_written();
}

void Device_session::write_serial(const Settings_record &wanted)
{
    current();
    // An empty payload means this baud, mode and flow combination cannot be encoded, so it is
    // refused before anything is sent.
    if (serial_payload(wanted.baud_index, wanted.mode_index, wanted.flow_index).isEmpty())
        throw Cli_error(exit_bad_input,
            QStringLiteral("work mode %1 cannot be written; give "
                           "--mode")
                .arg(wanted.mode_index));
    m_connection.save_com(wanted.baud_index, wanted.mode_index, wanted.flow_index);
}

void Device_session::restart()
{
    current();
    // current() first, so a restart is only sent to a device these credentials can read.
    m_connection.restart_device();
}

void Device_session::factory_reset()
{
    current();
    // current() first, so a reset is only sent to a device these credentials can read.
    m_connection.factory_reset();
}

void Device_session::store_credentials(const Credentials &new_pair)
{
    // The frame carries the IP settings too: they go back as the device holds them.
    set_pending_ip_settings(current());
    // The name goes back as currently decoded, and the new pair takes the place of the session's
    // pair in the frame.
    if (!m_connection.set_name(current_name(), new_pair.user(), new_pair.password()))
        throw_not_written();
}

void Device_session::throw_not_written() const
{
    // A failed send is reported as not found, with the device's address and hardware address in
    // the message.
    throw Cli_error(exit_not_found,
        QStringLiteral("%1 (%2) could not be written: it is no longer "
                       "among the search results")
            .arg(m_device.address, hardware_address_display(m_device.hardware_hex)));
}
