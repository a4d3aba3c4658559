/*
 * Converts one device's settings between three forms and checks each value on the way in. The
 * three forms are a decoded configuration block plus its search reply, a JSON backup object, and
 * the record that the tools compare. record_from_json reads every key through Json_reader, which
 * throws Device_failure naming the source and key, and then checks static IP settings as a whole.
 * record_to_json writes the same keys back, adding name_hex only when the name as text would not
 * reproduce the stored field. record_differences renders each compared setting through the same
 * text function for both records, so equal values give equal text.
 */
#include "settings_record.h"

#include "config_block.h"
#include "device_failure.h"
#include "device_search.h"
#include "discovery_reply.h"
#include "hex_text.h"
#include "serial_choices.h"
#include "value_checks.h"

#include <QJsonValue>
#include <QList>

#include <algorithm>
#include <functional>

namespace {

// The only spellings record_to_json writes for ip_allocation; record_from_json compares with them
// exactly, unlike Json_reader::choice, so "DHCP" is refused.
const QString dhcp_word = QStringLiteral("dhcp");
const QString static_word = QStringLiteral("static");

// One compared setting: the label used in its difference line and a function rendering it as text,
// applied once to the wanted and once to the found record.
struct Compared_setting
{
    const char *label;
    std::function<QString(const Settings_record &)> text;
};

// True only for exactly 2 * name_field_bytes characters, each a hex digit of either case; callers
// lowercase the field when they store or return it.
bool is_name_field(const QString &hex)
{
    if (hex.size() != 2 * name_field_bytes)
        return false;
    return std::all_of(hex.cbegin(), hex.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// The field as text would encode it, or nothing when the text cannot be one.
std::optional<QString> encoded_name(const QString &name)
{
    // A name the checks refuse has no encoding, so it never equals a stored field and
    // name_needs_bytes then keeps the bytes.
    if (name_refusal(name))
        return std::nullopt;
    return text_to_hex_field(name, name_field_bytes);
}

// True when the record's field is its name, and its name as text would not give that field.
bool name_needs_bytes(const Settings_record &record)
{
    // All three must hold: the field is well formed, it still decodes to the current name
    // (otherwise the name was changed and the field is stale), and encoding the name gives other
    // digits or none at all.
    return is_name_field(record.name_field_hex) && decode_name(record.name_field_hex) == record.name
        && encoded_name(record.name) != record.name_field_hex.toLower();
}

// The name as compared: its bytes too when text cannot carry them.
QString quoted_name(const Settings_record &record)
{
    // The quotes keep an empty name or edge spaces visible in a difference line.
    const QString quoted = QStringLiteral("\"%1\"").arg(record.name);
    if (!name_needs_bytes(record))
        return quoted;
    // Joining the digits to the compared text makes two names that show the same text but hold
    // different fields compare as different.
    return QStringLiteral("%1 (bytes %2)").arg(quoted, record.name_field_hex.toLower());
}

// The order appended here is the order of the lines record_differences returns. Only the wanted
// record's dhcp decides which IP values are compared; a found record with the other allocation
// still shows up through the allocation line.
QList<Compared_setting> compared_settings(const Settings_record &wanted, const Record_parts &parts)
{
    QList<Compared_setting> settings;
    if (parts.ip) {
        settings.append({ "IP allocation", allocation_display });
        if (!wanted.dhcp) {
            settings.append({ "address", [](const Settings_record &r) { return r.address; } });
            settings.append(
                { "subnet mask", [](const Settings_record &r) { return r.subnet_mask; } });
            settings.append(
                { "default gateway", [](const Settings_record &r) { return r.default_gateway; } });
        }
    }
    if (parts.name)
        settings.append({ "name", quoted_name });
    if (parts.serial) {
        settings.append({ "baud rate", baud_text });
        settings.append({ "flow control", flow_text });
        settings.append({ "work mode", mode_text });
    }
    return settings;
}

// Reads one JSON object key by key. Every value passes through text(), so a key may hold a string
// or a number. Each failure throws Device_failure of kind bad_value, with a message that starts
// with the source, then names the key and, where it exists, the value.
class Json_reader
{
public:
    Json_reader(const QJsonObject &object, const QString &source)
        : m_object(object)
        , m_source(source)
    {
    }

    QString text(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        // Up to 10 significant digits, so 4294967295 comes back as "4294967295" exactly, while 1.5
        // becomes "1.5" and is later refused by number().
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 10);
        // A missing key, null, boolean, array or object all end here.
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("%1: \"%2\" is missing or not a text")
                .arg(m_source, QLatin1String(key)));
    }

    // The value when the check finds nothing wrong with it.
    QString checked(const char *key,
        const std::function<std::optional<QString>(const QString &)> &refusal_of) const
    {
        const QString value = text(key);
        // The refusal reason follows the key and the value in the message, so the user sees which
        // value failed and why.
        if (const auto refusal = refusal_of(value))
            throw Device_failure(Device_failure::Kind::bad_value,
                QStringLiteral("%1: \"%2\" \"%3\": %4")
                    .arg(m_source, QLatin1String(key), value, *refusal));
        return value;
    }

    // A whole number from 0 to most, as JSON numbers or digits in a text.
    quint32 number(const char *key, quint32 most) const
    {
        const QString value = text(key);
        bool ok = false;
        // toULongLong uses base 10 here, so hex or text is refused. A leading '+' would be
        // accepted by it, so it is refused explicitly. With most 255, "256" is refused and "255"
        // kept.
        const qulonglong number = value.toULongLong(&ok);
        if (!ok || number > most || value.startsWith(u'+'))
            throw Device_failure(Device_failure::Kind::bad_value,
                QStringLiteral("%1: \"%2\" \"%3\": not a number from 0 to %4")
                    .arg(m_source, QLatin1String(key), value)
                    .arg(most));
        // number is at most most, which is itself a quint32, so it fits.
        return quint32(number);
    }

    int choice(const char *key, const QStringList &words) const
    {
        const QString value = text(key);
        // The value is lowercased before the lookup, so the list's words match in any case; the
        // index returned is the 0-based place that the record's indexes use.
        const int index = int(words.indexOf(value.toLower()));
        if (index < 0)
            throw Device_failure(Device_failure::Kind::bad_value,
                QStringLiteral("%1: \"%2\" \"%3\": not one of %4")
                    .arg(m_source, QLatin1String(key), value, words.join(u'|')));
        return index;
    }

    QString source() const { return m_source; }

private:
    QJsonObject m_object;
    QString m_source;
};

// Any 32-bit rate is taken, since the record keeps rates the lists lack; a work mode number is
// limited to one byte.
constexpr quint32 max_baud_rate = 0xffffffffu;
constexpr quint32 max_work_mode = 0xff;

// A name that text cannot carry faithfully (not UTF-8, empty, control characters) travels
// as the field's digits, name_hex, beside the name shown.
void read_name(const Json_reader &reader, const QJsonObject &object, Settings_record *record)
{
    // Without name_hex the name must pass name_refusal and the field is encoded from it. With
    // name_hex the name is decoded from the field instead, and the "name" key is not read at all.
    const QJsonValue field = object.value(QLatin1String("name_hex"));
    if (field.isUndefined()) {
        record->name = reader.checked("name", name_refusal);
        record->name_field_hex = text_to_hex_field(record->name, name_field_bytes);
        return;
    }
    // A non-string gives an empty text, which is_name_field refuses. Lowercasing keeps the stored
    // field in the form record_to_json writes.
    const QString hex = field.toString().toLower();
    if (!is_name_field(hex))
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("%1: \"name_hex\": not the %2 hex digits of a name field")
                .arg(reader.source())
                .arg(2 * name_field_bytes));
    record->name_field_hex = hex;
    record->name = decode_name(hex);
}

// The hardware address, empty when the backup names none. Restore compares it with the
// device's, so anything but a hardware address is refused rather than compared.
QString read_hardware_hex(const Json_reader &reader, const QJsonObject &object)
{
    const QJsonValue value = object.value(QLatin1String("hardware_address"));
    // A missing key and an empty string both mean no hardware address; a null or a number reaches
    // hardware_hex_of as an empty text.
    if (value.isUndefined() || value == QJsonValue(QString()))
        return {};
    const QString hardware_hex = hardware_hex_of(value.toString());
    // hardware_hex_of gives empty text for anything it cannot read, turned here into a refusal.
    if (hardware_hex.isEmpty())
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("%1: \"hardware_address\" \"%2\": not a hardware address "
                           "(0A-1B-2C-3D-4E-5F)")
                .arg(reader.source(), value.toString()));
    return hardware_hex;
}

} // namespace

// The stored field is used only while it still decodes to the name, so a renamed record writes its
// new name, and a field whose bytes text cannot reproduce is written back unchanged, lowercased as
// read_name stores it.
QString name_field_of(const Settings_record &record)
{
    if (is_name_field(record.name_field_hex) && decode_name(record.name_field_hex) == record.name)
        return record.name_field_hex.toLower();
    return text_to_hex_field(record.name, name_field_bytes);
}

// An index outside baud_rates() is stored as given but leaves baud_rate untouched, so
// set_baud_index(-1) keeps the rate the device holds and marks it as absent from the list.
void Settings_record::set_baud_index(int index)
{
    baud_index = index;
    if (index >= 0 && index < baud_rates().size())
        baud_rate = baud_rates().at(index);
}

QString allocation_display(const Settings_record &record)
{
    return record.dhcp ? QStringLiteral("DHCP") : QStringLiteral("Static");
}

QString baud_text(const Settings_record &record)
{
    return QString::number(record.baud_rate);
}

QString flow_text(const Settings_record &record)
{
    return flow_control_display_name(record.flow_index);
}

QString mode_text(const Settings_record &record)
{
    return work_mode_display_name(record.mode_index);
}

// IP and serial values come from the block, while the hardware address, name and name field come
// from the search reply. baud_index is looked up from the decoded rate rather than decoded itself,
// so an unlisted rate gives -1 while baud_rate keeps its value.
Settings_record record_from_block(const QString &block, const Discovered_device &device)
{
    Settings_record record;
    record.address = decode_ip_address(block);
    record.hardware_hex = device.hardware_hex;
    record.name = device.name;
    record.name_field_hex = device.name_field_hex;
    // Only the dhcp_allocation value reads as DHCP; any other byte reads as static.
    record.dhcp = decode_ip_allocation(block) == dhcp_allocation;
    record.subnet_mask = decode_subnet_mask(block);
    record.default_gateway = decode_default_gateway(block);
    record.baud_rate = decode_baud_rate(block);
    record.baud_index = baud_index_of_rate(record.baud_rate);
    record.flow_index = decode_flow_control_index(block);
    record.mode_index = decode_work_mode_index(block);
    return record;
}

QJsonObject record_to_json(const Settings_record &record)
{
    // baud_rate goes in as qint64 so the whole quint32 range is a JSON number and never turns
    // negative.
    QJsonObject object {
        { "address", record.address },
        { "hardware_address", hardware_address_display(record.hardware_hex) },
        { "name", record.name },
        { "ip_allocation", record.dhcp ? dhcp_word : static_word },
        { "subnet_mask", record.subnet_mask },
        { "default_gateway", record.default_gateway },
        { "baud_rate", qint64(record.baud_rate) },
        { "flow_control", word_of_index(flow_control_words(), record.flow_index) },
        { "work_mode", word_of_index(work_mode_words(), record.mode_index) },
    };
    // Ordinary backups carry only the readable name, and read_name derives the field from it;
    // name_hex appears only when that derivation would not give the stored bytes.
    if (name_needs_bytes(record))
        object.insert(QStringLiteral("name_hex"), record.name_field_hex.toLower());
    return object;
}

// Keys are checked in the order below and the first bad one throws. Each address is checked alone
// even with DHCP, and the static combination only after every value is read.
Settings_record record_from_json(const QJsonObject &object, const QString &source)
{
    const Json_reader reader(object, source);
    Settings_record record;
    const QString allocation = reader.text("ip_allocation");
    if (allocation != dhcp_word && allocation != static_word)
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("%1: \"ip_allocation\" \"%2\": not dhcp or static")
                .arg(source, allocation));
    record.dhcp = allocation == dhcp_word;
    record.address
        = normal_ipv4(reader.checked("address", device_address_refusal)).value_or(QString());
    record.subnet_mask
        = normal_ipv4(reader.checked("subnet_mask", subnet_mask_refusal)).value_or(QString());
    record.default_gateway
        = normal_ipv4(reader.checked("default_gateway", gateway_refusal)).value_or(QString());
    read_name(reader, object, &record);
    record.baud_rate = reader.number("baud_rate", max_baud_rate);
    // Derived from the rate, so a backup cannot carry an index that disagrees with its rate.
    record.baud_index = baud_index_of_rate(record.baud_rate);
    // Flow control must be one of the words; unlike the work mode, no number is accepted.
    record.flow_index = reader.choice("flow_control", flow_control_words());
    // A mode outside the list is kept as its number, as the device holds it.
    const QString mode = reader.text("work_mode");
    // A text that is none of the words is read by number() instead, so "7" gives 7, and anything
    // neither a word nor 0 to 255 throws naming work_mode.
    record.mode_index = int(work_mode_words().indexOf(mode.toLower()));
    if (record.mode_index < 0)
        record.mode_index = int(reader.number("work_mode", max_work_mode));
    // With DHCP the address, mask and gateway are kept as read but not checked together.
    if (!record.dhcp) {
        if (const auto refusal
            = ip_settings_refusal(record.address, record.subnet_mask, record.default_gateway))
            throw Device_failure(
                Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(source, *refusal));
    }
    record.hardware_hex = read_hardware_hex(reader, object);
    return record;
}

QStringList record_differences(
    const Settings_record &wanted, const Settings_record &found, const Record_parts &parts)
{
    QStringList differences;
    // Each line names the label, then the found value, then the wanted one: "baud rate is 9600,
    // not 115200" when 115200 was wanted. The list is empty when nothing differs or no parts are
    // given.
    for (const Compared_setting &setting : compared_settings(wanted, parts)) {
        const QString expected = setting.text(wanted);
        const QString actual = setting.text(found);
        if (expected != actual)
            differences.append(QStringLiteral("%1 is %2, not %3")
                                   .arg(QLatin1String(setting.label), actual, expected));
    }
    return differences;
}

std::optional<QString> serial_refusal(const Settings_record &wanted)
{
    // Checked in the order rate, flow, mode, and only the first problem is returned. A negative
    // baud_index means the rate is not in the list.
    if (wanted.baud_index < 0)
        return QStringLiteral("the device's baud rate %1 is not one the tool can write, and "
                              "a serial write would replace it; give the rate to write")
            .arg(wanted.baud_rate);
    if (wanted.flow_index < 0 || wanted.flow_index >= flow_control_words().size())
        return QStringLiteral("the device's flow control is not one the tool can write; give "
                              "the flow control to write");
    // A mode read as a number outside the list passes record_from_json but is refused here, before
    // a serial write.
    if (wanted.mode_index < 0 || wanted.mode_index >= work_mode_words().size())
        return QStringLiteral("the device's work mode %1 is not one the tool can write, and "
                              "a serial write would replace it; give the work mode to write")
            .arg(wanted.mode_index);
    return std::nullopt;
}

std::optional<QString> ip_settings_refusal_of(const Settings_record &record)
{
    // DHCP records skip the check, so their address, mask and gateway are not looked at.
    if (record.dhcp)
        return std::nullopt;
    return ip_settings_refusal(record.address, record.subnet_mask, record.default_gateway);
}
