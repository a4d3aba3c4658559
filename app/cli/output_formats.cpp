#include "output_formats.h"

#include "device_session.h"

#include "cli_error.h"
#include "config_block.h"
#include "input_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <functional>

QString printable_text(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return result;
}

namespace {

constexpr int address_column_width = 15; // 255.255.255.255

QString csv_field(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QString devices_as_text(const QList<Discovered_device> &devices)
{
    qsizetype name_width = 0;
    for (const Discovered_device &device : devices)
        name_width = std::max(name_width, printable_text(device.name).size());
    QString text;
    for (const Discovered_device &device : devices) {
        // One arg() call: a name holding "%1" must not be taken for a place holder.
        text += QStringLiteral("%1  %2  %3\n")
                    .arg(device.address.leftJustified(address_column_width),
                        printable_text(device.name).leftJustified(name_width),
                        hardware_address_display(device.hardware_hex));
    }
    return text;
}

QString devices_as_json(const QList<Discovered_device> &devices)
{
    QJsonArray array;
    for (const Discovered_device &device : devices) {
        array.append(QJsonObject { { "address", device.address }, { "name", device.name },
            { "hardware_address", hardware_address_display(device.hardware_hex) } });
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString devices_as_csv(const QList<Discovered_device> &devices)
{
    QString text = QStringLiteral("address,name,hardware_address\n");
    for (const Discovered_device &device : devices) {
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(device.address, csv_field(device.name),
                        hardware_address_display(device.hardware_hex));
    }
    return text;
}

namespace {

const QString dhcp_word = QStringLiteral("dhcp");
const QString static_word = QStringLiteral("static");

struct Compared_setting
{
    const char *label;
    std::function<QString(const Settings_record &)> text;
};

QString allocation_display(const Settings_record &record)
{
    return record.dhcp ? QStringLiteral("DHCP") : QStringLiteral("Static");
}

QString quoted_name(const Settings_record &record)
{
    return QStringLiteral("\"%1\"").arg(record.name);
}

QString baud_text(const Settings_record &record)
{
    return QString::number(baud_rate_of_index(record.baud_index));
}

QString flow_text(const Settings_record &record)
{
    return flow_control_display_name(record.flow_index);
}

QString mode_text(const Settings_record &record)
{
    return work_mode_display_name(record.mode_index);
}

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
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 10);
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: \"%2\" is missing or not a text")
                .arg(m_source, QLatin1String(key)));
    }

    QString label(const char *key) const
    {
        return QStringLiteral("%1: \"%2\"").arg(m_source, QLatin1String(key));
    }

private:
    QJsonObject m_object;
    QString m_source;
};

bool checked_allocation(const Json_reader &reader)
{
    const QString allocation = reader.text("ip_allocation");
    if (allocation != dhcp_word && allocation != static_word)
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1 \"%2\": not dhcp or static")
                .arg(reader.label("ip_allocation"), allocation));
    return allocation == dhcp_word;
}

} // namespace

QJsonObject record_to_json(const Settings_record &record)
{
    return QJsonObject {
        { "address", record.address },
        { "hardware_address", hardware_address_display(record.hardware_hex) },
        { "name", record.name },
        { "ip_allocation", record.dhcp ? dhcp_word : static_word },
        { "subnet_mask", record.subnet_mask },
        { "default_gateway", record.default_gateway },
        { "baud_rate", baud_rate_of_index(record.baud_index) },
        { "flow_control", word_of_index(flow_control_words(), record.flow_index) },
        { "work_mode", word_of_index(work_mode_words(), record.mode_index) },
    };
}

QString record_to_text(const Settings_record &record)
{
    const QList<QPair<QString, QString>> lines {
        { QStringLiteral("Address"), record.address },
        { QStringLiteral("Hardware address"), hardware_address_display(record.hardware_hex) },
        { QStringLiteral("Name"), printable_text(record.name) },
        { QStringLiteral("IP allocation"), allocation_display(record) },
        { QStringLiteral("Subnet mask"), record.subnet_mask },
        { QStringLiteral("Default gateway"), record.default_gateway },
        { QStringLiteral("Baud rate"), baud_text(record) },
        { QStringLiteral("Flow control"), flow_text(record) },
        { QStringLiteral("Work mode"), mode_text(record) },
    };
    QString text;
    for (const auto &line : lines)
        text += QStringLiteral("%1 %2\n").arg(line.first + u':', -18).arg(line.second);
    return text;
}

Settings_record record_from_block(const QString &block, const Discovered_device &device)
{
    Settings_record record;
    record.address = decode_ip_address(block);
    record.hardware_hex = device.hardware_hex;
    record.name = device.name;
    record.dhcp = decode_ip_allocation(block) == dhcp_allocation;
    record.subnet_mask = decode_subnet_mask(block);
    record.default_gateway = decode_default_gateway(block);
    record.baud_index = decode_baud_rate_index(block);
    record.flow_index = decode_flow_control_index(block);
    record.mode_index = decode_work_mode_index(block);
    return record;
}

Settings_record record_from_json(const QJsonObject &object, const QString &source)
{
    const Json_reader reader(object, source);
    Settings_record record;
    record.dhcp = checked_allocation(reader);
    record.address = checked_device_address(reader.text("address"), reader.label("address"));
    record.subnet_mask
        = checked_subnet_mask(reader.text("subnet_mask"), reader.label("subnet_mask"));
    record.default_gateway
        = checked_gateway(reader.text("default_gateway"), reader.label("default_gateway"));
    record.name = checked_device_name(reader.text("name"), reader.label("name"));
    record.baud_index
        = checked_choice(baud_rate_words(), reader.text("baud_rate"), reader.label("baud_rate"));
    record.flow_index = checked_choice(
        flow_control_words(), reader.text("flow_control"), reader.label("flow_control"));
    record.mode_index
        = checked_choice(work_mode_words(), reader.text("work_mode"), reader.label("work_mode"));
    const QString hardware = object.value(QLatin1String("hardware_address")).toString();
    record.hardware_hex = QString(hardware).remove(u'-').remove(u':').toLower();
    return record;
}

QStringList record_differences(
    const Settings_record &wanted, const Settings_record &found, const Record_parts &parts)
{
    QStringList differences;
    for (const Compared_setting &setting : compared_settings(wanted, parts)) {
        const QString expected = setting.text(wanted);
        const QString actual = setting.text(found);
        if (expected != actual)
            differences.append(QStringLiteral("%1 is %2, not %3")
                                   .arg(QLatin1String(setting.label), actual, expected));
    }
    return differences;
}
