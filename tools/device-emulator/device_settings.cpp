/*
 * Turns the JSON description of emulated devices into Device_settings, and flow bytes back into
 * names. settings_from_json checks that every key is known, then parses each field with a helper
 * that keeps the caller's default when the key is absent and fills error with a message naming the
 * key when the value is bad. load_config_file applies it to each entry of a top-level "devices"
 * array and stops at the first failure. generated_settings builds numbered devices without any
 * file.
 */
#include "device_settings.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <limits>

namespace {

// The largest UDP payload over IPv4 (65535 less 8 UDP and 20 IP header bytes), so a discovery
// reply never has to exceed one datagram.
constexpr int max_datagram_bytes = 65507;
constexpr int max_discovery_replies = 1000;
constexpr int name_field_width = 16;

struct Flow_entry
{
    const char *name;
    quint8 value;
};

constexpr Flow_entry flow_table[] = { { "None", 0x01 }, { "Hardware", 0x03 }, { "RS485", 0x05 } };

// Must name every key read below; a key missing here makes keys_known reject a file that uses it.
const QStringList known_keys { "ip", "mac", "name", "name_hex", "username", "password", "dhcp",
    "mask", "gateway", "baud", "flow", "work_mode", "discovery_reply_bytes", "discovery_replies",
    "read_delay_ms", "silent", "ignores_commands", "ignores_writes", "restart_ms",
    "settings_restart_ms", "receive_queue", "handle_ms", "fence" };

quint32 default_gateway(quint32 address)
{
    // Keeps the first three bytes and sets the last to 1, so a device whose address ends in .77
    // gets a gateway ending in .1 on the same /24.
    return (address & 0xffffff00) | 1;
}

// A misspelt key would otherwise leave a fault knob silently at its default.
bool keys_known(const QJsonObject &object, QString *error)
{
    for (const QString &key : object.keys()) {
        if (!known_keys.contains(key)) {
            *error = QStringLiteral("unknown key \"%1\"").arg(key);
            return false;
        }
    }
    return true;
}

bool parse_ipv4(const QJsonObject &object, const char *key, quint32 *value, QString *error)
{
    // An absent key leaves *value at whatever default the caller set.
    if (!object.contains(QLatin1String(key)))
        return true;
    const QString text = object.value(QLatin1String(key)).toString();
    bool ok = false;
    const quint32 address = QHostAddress(text).toIPv4Address(&ok);
    // QHostAddress also takes shortened forms such as "10.1"; a device address has four parts.
    if (!ok || text.count(QLatin1Char('.')) != 3) {
        *error = QStringLiteral("\"%1\" is not an IPv4 address: \"%2\"").arg(key, text);
        return false;
    }
    *value = address;
    return true;
}

bool parse_mac(const QJsonObject &object, QByteArray *mac, QString *error)
{
    // A missing "mac" reads as empty text and fails the length test, so every device must give
    // one.
    QString text = object.value(QLatin1String("mac")).toString();
    text.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex skips characters that are not hex digits, so comparing the round trip with the
    // lowercased text is what rejects them, while upper- and lowercase digits both pass.
    if (text.size() != 12 || bytes.size() != 6 || bytes.toHex() != text.toLower().toLatin1()) {
        *error = QStringLiteral("\"mac\" must be 12 hex digits: \"%1\"").arg(text);
        return false;
    }
    *mac = bytes;
    return true;
}

// The name field byte for byte, so that a device can carry a name that is not UTF-8.
bool parse_name_hex(const QJsonObject &object, QByteArray *field, QString *error)
{
    if (!object.contains(QLatin1String("name_hex")))
        return true;
    if (object.contains(QLatin1String("name"))) {
        *error = QStringLiteral("give \"name\" or \"name_hex\", not both");
        return false;
    }
    const QString text = object.value(QLatin1String("name_hex")).toString();
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // Exactly 32 hex digits, two per byte of the fixed-width name field, with no separators
    // allowed.
    if (text.size() != 2 * name_field_width || bytes.size() != name_field_width
        || bytes.toHex() != text.toLower().toLatin1()) {
        *error = QStringLiteral("\"name_hex\" must be %1 hex digits: \"%2\"")
                     .arg(2 * name_field_width)
                     .arg(text);
        return false;
    }
    *field = bytes;
    return true;
}

bool parse_int(
    const QJsonObject &object, const char *key, int low, int high, int *value, QString *error)
{
    const QJsonValue json = object.value(QLatin1String(key));
    if (json.isUndefined())
        return true;
    // isDouble rejects strings, booleans and null even when they look numeric, and comparing with
    // int(number) rejects fractions: 2.5 fails, while 3 and 3.0 pass.
    const double number = json.toDouble(-1.0);
    if (!json.isDouble() || number < low || number > high || number != int(number)) {
        *error
            = QStringLiteral("\"%1\" must be an integer from %2 to %3").arg(key).arg(low).arg(high);
        return false;
    }
    *value = int(number);
    return true;
}

bool parse_flow(const QJsonObject &object, quint8 *flow, QString *error)
{
    if (!object.contains(QLatin1String("flow")))
        return true;
    const QString text = object.value(QLatin1String("flow")).toString();
    for (const Flow_entry &entry : flow_table) {
        // Names match case-sensitively, so "none" is refused.
        if (text == QLatin1String(entry.name)) {
            *flow = entry.value;
            return true;
        }
    }
    *error = QStringLiteral("\"flow\" must be None, Hardware or RS485: \"%1\"").arg(text);
    return false;
}

bool parse_faults(const QJsonObject &object, Device_faults *faults, QString *error)
{
    // A missing key, or one holding a non-boolean value, reads as false.
    faults->silent = object.value(QLatin1String("silent")).toBool(false);
    faults->ignores_commands = object.value(QLatin1String("ignores_commands")).toBool(false);
    faults->ignores_writes = object.value(QLatin1String("ignores_writes")).toBool(false);
    // The && chain stops at the first bad value, leaving later fields at their defaults;
    // settings_from_json then discards the whole result.
    return parse_int(object, "discovery_reply_bytes", 0, max_datagram_bytes,
               &faults->discovery_reply_bytes, error)
        && parse_int(object, "discovery_replies", 0, max_discovery_replies,
            &faults->discovery_replies, error)
        && parse_int(object, "read_delay_ms", 0, 3600000, &faults->read_delay_ms, error)
        && parse_int(object, "restart_ms", 0, 3600000, &faults->restart_ms, error)
        && parse_int(
            object, "settings_restart_ms", 0, 3600000, &faults->settings_restart_ms, error);
}

bool parse_pace(const QJsonObject &object, Device_pace *pace, QString *error)
{
    pace->fence = object.value(QLatin1String("fence")).toBool(false);
    return parse_int(object, "receive_queue", 0, max_receive_queue, &pace->receive_queue, error)
        && parse_int(object, "handle_ms", 0, max_handle_ms, &pace->handle_ms, error);
}

bool parse_serial(const QJsonObject &object, Device_settings *settings, QString *error)
{
    // Parsing goes through int locals seeded with the current values, so an absent key writes the
    // default back unchanged and only a checked value is narrowed to the field's type.
    int baud = int(settings->baud);
    int work_mode = settings->work_mode;
    // Any 32-bit rate and any mode byte are let through so that odd values can be tried.
    if (!parse_int(object, "baud", 1, std::numeric_limits<int>::max(), &baud, error)
        || !parse_int(object, "work_mode", 0, 255, &work_mode, error)
        || !parse_flow(object, &settings->flow, error))
        return false;
    settings->baud = quint32(baud);
    settings->work_mode = quint8(work_mode);
    return true;
}

} // namespace

bool settings_from_json(const QJsonObject &object, Device_settings *settings, QString *error)
{
    // Built in a local and copied out only at the end, so a failure leaves *settings as the caller
    // had it.
    Device_settings result;
    if (!keys_known(object, error))
        return false;
    // parse_ipv4 accepts an absent key, so "ip" has to be demanded here.
    if (!object.contains(QLatin1String("ip"))) {
        *error = QStringLiteral("a device needs \"ip\"");
        return false;
    }
    if (!parse_ipv4(object, "ip", &result.address, error) || !parse_mac(object, &result.mac, error)
        || !parse_name_hex(object, &result.name_field, error))
        return false;
    // Set before "gateway" is parsed, so a given gateway overrides this derived one and an absent
    // one keeps it.
    result.gateway = default_gateway(result.address);
    result.name = object.value(QLatin1String("name")).toString();
    // toString with a fallback keeps Device_settings' own username and password when the keys are
    // absent or not strings.
    result.username = object.value(QLatin1String("username")).toString(result.username);
    result.password = object.value(QLatin1String("password")).toString(result.password);
    result.dhcp = object.value(QLatin1String("dhcp")).toBool(false);
    if (!parse_ipv4(object, "mask", &result.mask, error)
        || !parse_ipv4(object, "gateway", &result.gateway, error)
        || !parse_serial(object, &result, error) || !parse_faults(object, &result.faults, error)
        || !parse_pace(object, &result.pace, error))
        return false;
    *settings = result;
    return true;
}

bool load_config_file(const QString &path, QList<Device_settings> *devices, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse_error);
    // A syntax error also leaves the document not an object, so parse_error's text is added; for
    // valid JSON of the wrong shape it reports no error.
    if (!document.isObject() || !document.object().value(QLatin1String("devices")).isArray()) {
        *error = QStringLiteral("%1 must hold {\"devices\": [...]} (%2)")
                     .arg(path, parse_error.errorString());
        return false;
    }
    const QJsonArray list = document.object().value(QLatin1String("devices")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        Device_settings settings;
        if (!settings_from_json(list.at(i).toObject(), &settings, error)) {
            *error = QStringLiteral("%1, device %2: %3").arg(path).arg(i).arg(*error);
            return false;
        }
        devices->append(settings);
    }
    return true;
}

Device_settings generated_settings(int index)
{
    const int number = index + 1;
    Device_settings settings;
    settings.address
        = (127u << 24) | (10u << 16) | quint32(index / 250) << 8 | quint32(index % 250 + 1);
    settings.gateway = default_gateway(settings.address);
    // Locally administered addresses, numbered from 1.
    settings.mac = QByteArray(6, '\0');
    settings.mac[0] = char(0x02);
    // The device number fills the last three bytes high byte first, so number 1 becomes
    // 02:00:00:00:00:01 and 300 becomes 02:00:00:00:01:2c.
    settings.mac[3] = char((number >> 16) & 0xff);
    settings.mac[4] = char((number >> 8) & 0xff);
    settings.mac[5] = char(number & 0xff);
    // Zero-padded to at least four digits: number 7 gives Device-0007, 12345 gives Device-12345.
    settings.name = QStringLiteral("Device-%1").arg(number, 4, 10, QLatin1Char('0'));
    return settings;
}

QString flow_name(quint8 flow)
{
    for (const Flow_entry &entry : flow_table) {
        if (entry.value == flow)
            return QLatin1String(entry.name);
    }
    // A value outside the table is shown as two lowercase hex digits, so 10 prints as 0x0a.
    return QStringLiteral("0x%1").arg(flow, 2, 16, QLatin1Char('0'));
}
