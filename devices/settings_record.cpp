#include "settings_record.h"

#include "config_block.h"
#include "device_failure.h"
#include "device_search.h"
#include "discovery_reply.h"
#include "serial_choices.h"
#include "value_checks.h"

#include <QJsonValue>
#include <QList>

#include <functional>

namespace {

const QString dhcp_word = QStringLiteral("dhcp");
const QString static_word = QStringLiteral("static");

// Block bytes 67-70: the rate in bits per second, little-endian.
constexpr int baud_rate_digit = 134;

quint32 block_baud_rate(const QString &block)
{
    bool ok = false;
    const quint32 value = reverse_hex_bytes(block.mid(baud_rate_digit, 8)).toUInt(&ok, 16);
    return ok ? value : 0;
}

struct Compared_setting
{
    const char *label;
    std::function<QString(const Settings_record &)> text;
};

QString quoted_name(const Settings_record &record)
{
    return QStringLiteral("\"%1\"").arg(record.name);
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
        throw Device_failure(Device_failure::Kind::bad_value,
            QStringLiteral("%1: \"%2\" is missing or not a text")
                .arg(m_source, QLatin1String(key)));
    }

    // The value when the check finds nothing wrong with it.
    QString checked(const char *key,
        const std::function<std::optional<QString>(const QString &)> &refusal_of) const
    {
        const QString value = text(key);
        if (const auto refusal = refusal_of(value))
            throw Device_failure(Device_failure::Kind::bad_value,
                QStringLiteral("%1: \"%2\" \"%3\": %4")
                    .arg(m_source, QLatin1String(key), value, *refusal));
        return value;
    }

    int choice(const char *key, const QStringList &words) const
    {
        const QString value = text(key);
        const int index = int(words.indexOf(value.toLower()));
        if (index < 0)
            throw Device_failure(Device_failure::Kind::bad_value,
                QStringLiteral("%1: \"%2\" \"%3\": not one of %4")
                    .arg(m_source, QLatin1String(key), value, words.join(u'|')));
        return index;
    }

private:
    QJsonObject m_object;
    QString m_source;
};

} // namespace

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

Settings_record record_from_block(const QString &block, const Discovered_device &device)
{
    Settings_record record;
    record.address = decode_ip_address(block);
    record.hardware_hex = device.hardware_hex;
    record.name = device.name;
    record.dhcp = decode_ip_allocation(block) == dhcp_allocation;
    record.subnet_mask = decode_subnet_mask(block);
    record.default_gateway = decode_default_gateway(block);
    record.baud_rate = block_baud_rate(block);
    record.baud_index = baud_index_of_rate(record.baud_rate);
    record.flow_index = decode_flow_control_index(block);
    record.mode_index = decode_work_mode_index(block);
    return record;
}

QJsonObject record_to_json(const Settings_record &record)
{
    return QJsonObject {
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
}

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
    record.name = reader.checked("name", name_refusal);
    record.set_baud_index(reader.choice("baud_rate", baud_rate_words()));
    record.flow_index = reader.choice("flow_control", flow_control_words());
    record.mode_index = reader.choice("work_mode", work_mode_words());
    if (!record.dhcp) {
        if (const auto refusal
            = ip_settings_refusal(record.address, record.subnet_mask, record.default_gateway))
            throw Device_failure(
                Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(source, *refusal));
    }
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

std::optional<QString> serial_refusal(const Settings_record &wanted)
{
    if (wanted.baud_index < 0)
        return QStringLiteral("the device's baud rate %1 is not one the tool can write, and "
                              "a serial write would replace it; give the rate to write")
            .arg(wanted.baud_rate);
    if (wanted.flow_index < 0 || wanted.flow_index >= flow_control_words().size())
        return QStringLiteral("the device's flow control is not one the tool can write; give "
                              "the flow control to write");
    if (wanted.mode_index < 0 || wanted.mode_index >= work_mode_words().size())
        return QStringLiteral("the device's work mode %1 is not one the tool can write, and "
                              "a serial write would replace it; give the work mode to write")
            .arg(wanted.mode_index);
    return std::nullopt;
}

std::optional<QString> ip_settings_refusal_of(const Settings_record &record)
{
    if (record.dhcp)
        return std::nullopt;
    return ip_settings_refusal(record.address, record.subnet_mask, record.default_gateway);
}
