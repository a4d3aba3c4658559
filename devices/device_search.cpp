/*
 * Parses how a user names a device and turns one discovery broadcast into a sorted list of
 * devices. Device_selector::parse tries a hardware address first and only then an IPv4 address.
 * Device_search::run binds the discovery socket and collects replies, and take_results keeps each
 * distinct pair of hardware address and address once, ordered by numeric address. find and
 * clone_refusal then answer from that list, refusing any device whose hardware address answers
 * from more than one address.
 */
#include "device_search.h"

#include "device_failure.h"
#include "discovery.h"
#include "discovery_reply.h"
#include "transport.h"
#include "value_checks.h"

#include <QRegularExpression>
#include <QUdpSocket>

#include <algorithm>

// Six pairs, with one kind of separator throughout or none at all. Anchored as a whole: a
// "$" would also match before a final newline, and let it into the digits.
QString hardware_hex_of(const QString &text)
{
    // The captured group holds the first separator ("-", ":" or nothing), and the backreference
    // makes the other four match it: 0a-1b-2c-3d-4e-5f and 0a1b2c3d4e5f pass, 0a-1b:2c-3d-4e-5f
    // does not. The static pattern is compiled once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{2}([-:]?)[0-9A-Fa-f]{2}(?:\\1[0-9A-Fa-f]{2}){4}")));
    if (!pattern.match(text).hasMatch())
        return {};
    // For example "0A:1B:2C:3D:4E:5F" becomes "0a1b2c3d4e5f".
    return QString(text).remove(u'-').remove(u':').toLower();
}

QString device_label(const Discovered_device &device)
{
    return QStringLiteral("%1 (%2)").arg(
        device.address, hardware_address_display(device.hardware_hex));
}

QString shared_hardware_text(const QString &hardware_hex, const QStringList &addresses)
{
    return QStringLiteral("hardware address %1 answers from %2: two devices share it, and a "
                          "frame meant for one would change both; nothing is written to it")
        .arg(hardware_address_display(hardware_hex), addresses.join(QStringLiteral(" and ")));
}

Device_selector Device_selector::parse(const QString &text)
{
    Device_selector selector;
    selector.m_text = text;
    // The hardware form is tried first, so twelve hex digits are never read as an address; the dot
    // check then gives the plain message for text that is neither.
    selector.m_hardware_hex = hardware_hex_of(text);
    if (!selector.m_hardware_hex.isEmpty())
        return selector;
    if (!text.contains(u'.'))
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("device \"%1\": neither an IPv4 address nor a hardware "
                           "address (0a1b2c3d4e5f, 0A-1B-2C-3D-4E-5F, "
                           "0a:1b:2c:3d:4e:5f)")
                .arg(text));
    const std::optional<QString> refusal = device_address_refusal(text);
    if (refusal)
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("device \"%1\": %2").arg(text, *refusal));
    // find compares this string as text with each device's address, so it is kept as normal_ipv4
    // returns it.
    selector.m_address = *normal_ipv4(text);
    return selector;
}

namespace {

Discovered_device device_of_reply(const QString &reply)
{
    const Discovery_reply fields = read_discovery_reply(reply);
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
        throw Device_failure(Device_failure::Kind::port_taken,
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
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const QString &reply = replies.at(i);
        // Replies of the wrong length are skipped before they are parsed.
        if (reply.size() != discovery_reply_digits)
            continue;
        Discovered_device device = device_of_reply(reply);
        // value(i) gives 0 when the interface list is shorter than the reply list.
        device.interface_index = discovery_reply_interfaces().value(i);
        // Only an exact repeat of both hardware address and address is dropped: one hardware
        // address at two addresses stays listed twice, which clone_refusal relies on.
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
    // The list is sorted, so when a hardware address is shared this returns its lowest address.
    for (const Discovered_device &device : m_devices) {
        if (device.hardware_hex == hardware_hex)
            return device;
    }
    return std::nullopt;
}

Discovered_device Device_search::find(const Device_selector &selector) const
{
    // A device found either way is still refused when its hardware address also answers from
    // another address.
    const auto refused_if_shared = [this](const Discovered_device &device) {
        if (const auto refusal = clone_refusal(device.hardware_hex))
            throw Device_failure(Device_failure::Kind::bad_value, *refusal);
        return device;
    };
    if (selector.by_hardware_address()) {
        if (const auto device = find_hardware(selector.hardware_hex()))
            return refused_if_shared(*device);
    } else {
        QList<Discovered_device> matches;
        for (const Discovered_device &device : m_devices) {
            if (device.address == selector.address())
                matches.append(device);
        }
        // Several devices at one address cannot be told apart by it, so the user is asked to name
        // one by hardware address.
        if (matches.size() > 1)
            throw Device_failure(Device_failure::Kind::bad_value,
                QStringLiteral("%1 is the address of %2 devices (%3); name one by "
                               "its hardware address")
                    .arg(selector.address())
                    .arg(matches.size())
                    .arg(hardware_list(matches)));
        if (matches.size() == 1)
            return refused_if_shared(matches.first());
    }
    throw Device_failure(Device_failure::Kind::not_found,
        QStringLiteral("no device answered as %1").arg(selector.text()));
}

std::optional<QString> Device_search::clone_refusal(const QString &hardware_hex) const
{
    QStringList addresses;
    for (const Discovered_device &device : m_devices) {
        if (device.hardware_hex == hardware_hex)
            addresses.append(device.address);
    }
    // Exact repeats were dropped in take_results, so two entries here mean two different
    // addresses.
    if (addresses.size() < 2)
        return std::nullopt;
    return shared_hardware_text(hardware_hex, addresses);
}
