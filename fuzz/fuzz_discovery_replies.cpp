// Discovery replies as they arrive from the network: the Discovered device list is filled
// the way run_discovery fills it, then locate_device and the main window's table cuts read
// it. No socket sends anything: the connection's target is always among the listed
// addresses, so locate_device never starts a discovery of its own.
//
// Input: one flag byte, one index byte, then datagrams, each as a length byte, three bytes
// of a 127.x.y.z sender, one interface byte and the datagram's bytes.
#include "fuzz_support.h"

#include "device_connection.h"
#include "device_error.h"
#include "discovery.h"
#include "hex_text.h"
#include "shared_texts.h"

#include <QHostAddress>

namespace {

constexpr int max_datagrams = 64;

enum Flags {
    keep_malformed = 0x01, // lists as a single run left them, before the last-run filter
    with_hardware_key = 0x02, // the connection is tied to the chosen reply's hardware address
    answer_from_own_address = 0x04, // each reply carries its sender's address, as devices do
};

void fill_lists(const QByteArray &input, int flags)
{
    discovered_addresses().clear();
    discovery_replies().clear();
    discovery_reply_interfaces().clear();
    qsizetype position = 2;
    for (int count = 0; count < max_datagrams && position + 5 <= input.size(); ++count) {
        const int length = quint8(input.at(position));
        const quint32 sender = (127u << 24) | quint32(quint8(input.at(position + 1))) << 16
            | quint32(quint8(input.at(position + 2))) << 8 | quint8(input.at(position + 3));
        const int interface = quint8(input.at(position + 4));
        position += 5;
        QByteArray datagram = input.mid(position, length);
        position += datagram.size();
        if ((flags & answer_from_own_address) && datagram.size() >= 9) {
            for (int i = 0; i < 4; ++i)
                datagram[5 + i] = char((sender >> (24 - 8 * i)) & 0xff);
        }
        discovered_addresses().append(QHostAddress(sender));
        discovery_replies().append(bytes_to_hex(datagram));
        discovery_reply_interfaces().append(interface);
    }
    if (flags & keep_malformed)
        return;
    // What run_discovery keeps after its last run: the well-formed replies only.
    for (qsizetype i = discovery_replies().size() - 1; i >= 0; --i) {
        if (discovery_replies().at(i).size() != discovery_reply_digits) {
            discovered_addresses().removeAt(i);
            discovery_replies().removeAt(i);
            discovery_reply_interfaces().removeAt(i);
        }
    }
}

void check_table_cuts()
{
    for (const QString &reply : discovery_replies()) {
        // The reader and the display that the window's table and the CLI use.
        const Discovery_reply fields = read_discovery_reply(reply);
        FUZZ_CHECK(fields.name() == hex_to_text(cut_at_nul(fields.name_field_hex)));
        const QString &hardware = fields.hardware_hex;
        const QString mac = hardware_address_display(hardware);
        FUZZ_CHECK(QString(mac).remove(QLatin1Char('-')) == hardware.toUpper());
        if (!hardware.isEmpty())
            FUZZ_CHECK(mac.size() == hardware.size() + (hardware.size() + 1) / 2 - 1);
        FUZZ_CHECK(
            !fields.address().isEmpty() == (reply.size() >= reply_ip_digit + reply_ip_digits));
    }
}

struct Expected
{
    bool error = false;
    bool matched = false;
    QString ip_hex;
    QString hardware;
    QString name_field;
    int interface = 0;
};

// locate_device's scan, written out from its documented rule.
Expected expected_scan(const QString &target, const QString &key)
{
    Expected expected;
    const QStringList &replies = discovery_replies();
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const QString &reply = replies.at(i);
        if (reply.size() < reply_ip_digit) {
            expected.error = true;
            break;
        }
        const QString ip_hex = reply.mid(reply_ip_digit, 8);
        if (ip_hex.isEmpty() || hex_to_ipv4(ip_hex) != target)
            continue;
        if (!key.isEmpty() && reply.mid(reply_hardware_address_digit, 12) != key)
            continue;
        if (reply.size() < reply_name_digit + reply_name_digits) {
            expected.error = true;
            break;
        }
        expected.matched = true;
        expected.ip_hex = ip_hex;
        expected.hardware = reply.mid(reply_hardware_address_digit, 12);
        expected.name_field = reply.mid(reply_name_digit, reply_name_digits);
        expected.interface = discovery_reply_interfaces().value(i);
    }
    return expected;
}

void check_locate(int flags, int chosen)
{
    const QList<QHostAddress> &addresses = discovered_addresses();
    if (addresses.isEmpty())
        return; // nothing listed: locate_device would start a discovery
    const qsizetype index = chosen % addresses.size();
    const QString target = addresses.at(index).toString();
    const QString key = (flags & with_hardware_key)
        ? discovery_replies().at(index).mid(reply_hardware_address_digit, 12)
        : QString();
    // The chosen entry itself satisfies is_listed's rule.
    FUZZ_CHECK(target.startsWith(QLatin1String("127.")));
    FUZZ_CHECK(key.isEmpty()
        || discovery_replies().at(index).mid(reply_hardware_address_digit, 12) == key.toLower());

    Device_connection connection(target);
    connection.set_hardware_key(key);
    const QString sentinel = QStringLiteral("\u2400 not located");
    set_current_device_name(sentinel);
    const Expected expected = expected_scan(target, key.toLower());
    bool error = false;
    try {
        connection.locate_device();
    } catch (const Device_error &failure) {
        error = true;
        FUZZ_CHECK(failure.code() == -1);
    }
    FUZZ_CHECK(error == expected.error);
    // Only a list that skipped the last-run filter may hold replies too short for a field.
    if (!(flags & keep_malformed))
        FUZZ_CHECK(!error);
    FUZZ_CHECK(connection.device_ip_hex() == expected.ip_hex);
    FUZZ_CHECK(connection.hardware_address_hex() == expected.hardware);
    FUZZ_CHECK(connection.name_field_hex() == expected.name_field);
    FUZZ_CHECK(connection.interface_index() == expected.interface);
    FUZZ_CHECK(
        current_device_name() == (expected.matched ? decode_name(expected.name_field) : sentinel));
    // The lists are read, never changed, by a lookup that needs no discovery.
    FUZZ_CHECK(discovered_addresses().size() == discovery_replies().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    ensure_core_application();
    const QByteArray input = fuzz_bytes(data, size);
    const int flags = data[0];
    fill_lists(input, flags);
    check_table_cuts();
    check_locate(flags, data[1]);
    return 0;
}
