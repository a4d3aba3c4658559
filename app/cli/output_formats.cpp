/*
 * Formats devices for list and settings records for show: aligned columns for people, and JSON and
 * CSV for scripts. Each list function walks the devices once to build its output; the text form
 * walks them once more first to measure the widest name.
 */
#include "output_formats.h"

#include "csv_table.h"
#include "device_search.h"
#include "discovery_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace {

// The widest dotted IPv4 address; leftJustified only pads, so a longer address is not cut.
constexpr int address_column_width = 15; // 255.255.255.255

} // namespace

QString devices_as_text(const QList<Discovered_device> &devices)
{
    // The widest printable name, so the hardware-address column lines up on every row.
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
        // Only the name goes through csv_cell; the address and the hardware address are written as
        // they are.
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(device.address, csv_cell(device.name),
                        hardware_address_display(device.hardware_hex));
    }
    return text;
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
