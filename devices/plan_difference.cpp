/*
 * Turns one plan row and the record read from a device into the record to write, the fields that
 * differ, and which of the two frames (settings, serial) those differences need. When a needed
 * frame could not carry the wanted values, it throws a bad_value Device_failure before anything is
 * sent. A second check runs across all planned devices. It refuses a static address that two of
 * them would end at, or that a listed device the plan writes nothing to still holds. Every refusal
 * goes through refuse, which puts the plan's location text before the reason.
 */
#include "plan_difference.h"

#include "device_failure.h"
#include "device_search.h"
#include "discovery_reply.h"
#include "serial_choices.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

namespace {

// A changed field named here needs the settings frame, and one in serial_fields needs the serial
// frame; plan_change sorts each change by these lists.
const QStringList settings_fields { QStringLiteral("name"), QStringLiteral("ip_allocation"),
    QStringLiteral("address"), QStringLiteral("subnet_mask"), QStringLiteral("default_gateway") };
const QStringList serial_fields { QStringLiteral("baud_rate"), QStringLiteral("flow_control"),
    QStringLiteral("work_mode") };
// The fields DHCP hands to the network, which field_changes skips when the wanted record uses
// DHCP.
const QStringList network_fields { QStringLiteral("address"), QStringLiteral("subnet_mask"),
    QStringLiteral("default_gateway") };

[[noreturn]] void refuse(const QString &where, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(where, why));
}

// Each value the row gives overwrites the read record, and an absent one leaves the device's
// value. dhcp is set first, so a row that turns DHCP on, or a device already on DHCP that the row
// leaves on, keeps the device's address, mask and gateway.
Settings_record applied(const Planned_device &row, Settings_record record)
{
    if (row.name)
        record.name = *row.name;
    if (row.dhcp)
        record.dhcp = *row.dhcp;
    // With DHCP the network gives the address, mask and gateway: the device's stay as they are.
    if (row.address && !record.dhcp)
        record.address = *row.address;
    if (row.subnet_mask && !record.dhcp)
        record.subnet_mask = *row.subnet_mask;
    if (row.default_gateway && !record.dhcp)
        record.default_gateway = *row.default_gateway;
    if (row.baud_rate) {
        record.baud_rate = *row.baud_rate;
        // The index is negative when the rate is not in the list, which check_serial_values
        // refuses later only if the baud rate is to be written.
        record.baud_index = baud_index_of_rate(*row.baud_rate);
    }
    if (row.flow_index)
        record.flow_index = *row.flow_index;
    if (row.mode_index)
        record.mode_index = *row.mode_index;
    return record;
}

QList<Field_change> field_changes(const Settings_record &found, const Settings_record &wanted)
{
    const QJsonObject before = record_to_json(found);
    const QJsonObject after = record_to_json(wanted);
    QList<Field_change> changes;
    for (const QString &field : plan_field_names()) {
        if (wanted.dhcp && network_fields.contains(field))
            continue;
        if (before.value(field) != after.value(field))
            changes.append({ field, before.value(field), after.value(field) });
    }
    return changes;
}

// A planned serial value that the serial frame cannot carry, when it is to be written.
void check_serial_values(
    const QString &where, const Planned_device &row, const Settings_record &wanted)
{
    if (row.baud_rate && wanted.baud_index < 0)
        refuse(where,
            QStringLiteral("baud_rate \"%1\": not one the tool can write (%2)")
                .arg(*row.baud_rate)
                .arg(baud_rate_words().join(QStringLiteral(" or "))));
    // Only the upper bound is checked against the word lists.
    if (row.flow_index && *row.flow_index >= flow_control_words().size())
        refuse(where,
            QStringLiteral("flow_control \"%1\": not one the tool can write (%2)")
                .arg(*row.flow_index)
                .arg(flow_control_words().join(u'|')));
    if (row.mode_index && *row.mode_index >= work_mode_words().size())
        refuse(where,
            QStringLiteral("work_mode \"%1\": not one the tool can write (%2)")
                .arg(*row.mode_index)
                .arg(work_mode_words().join(u'|')));
    // This runs after the single values pass and judges the whole wanted record.
    if (const auto refusal = serial_refusal(wanted))
        refuse(where, *refusal);
}

} // namespace

Device_change plan_change(const Plan &plan, const Planned_device &row, const Settings_record &found)
{
    Device_change change;
    change.wanted = applied(row, found);
    change.changes = field_changes(found, change.wanted);
    // Each flag stays set once any change sets it; with no changes, neither frame is needed.
    for (const Field_change &field : std::as_const(change.changes)) {
        change.settings_frame = change.settings_frame || settings_fields.contains(field.field);
        change.serial_frame = change.serial_frame || serial_fields.contains(field.field);
    }
    // The IP check runs only when the settings frame is needed, so a serial-only change is not
    // refused for the device's IP settings.
    if (change.settings_frame) {
        if (const auto refusal = ip_settings_refusal_of(change.wanted))
            refuse(plan.where(row), *refusal);
    }
    if (change.serial_frame)
        check_serial_values(plan.where(row), row, change.wanted);
    return change;
}

void check_planned_addresses(
    const Plan &plan, const QList<Planned_change> &changes, const QList<Discovered_device> &listed)
{
    // The devices this plan writes nothing to stay where they are: those outside it, and
    // those of it that could not be read.
    QSet<QString> read_hardware;
    // Only devices that were read have a change, so a listed device missing from this set is
    // either outside the plan or unread, and is kept as a holder of its address.
    for (const Planned_change &change : changes)
        read_hardware.insert(change.row->hardware_hex);
    QHash<QString, const Discovered_device *> staying;
    for (const Discovered_device &device : listed) {
        if (!read_hardware.contains(device.hardware_hex))
            staying.insert(device.address, &device);
    }
    // Where each device of the plan ends, static ones only: with DHCP the network decides.
    QHash<QString, QList<const Planned_change *>> ends_at;
    for (const Planned_change &change : changes) {
        if (!change.change->wanted.dhcp)
            ends_at[change.change->wanted.address].append(&change);
    }
    for (const Planned_change &change : changes) {
        const Settings_record &wanted = change.change->wanted;
        const bool moves
            = !wanted.dhcp && (wanted.address != change.found->address || change.found->dhcp);
        if (!moves)
            continue;
        if (const Discovered_device *holder = staying.value(wanted.address))
            refuse(plan.where(*change.row),
                QStringLiteral("address %1 is planned for %2, but %3 holds it, and the plan "
                               "writes nothing to it")
                    .arg(wanted.address, hardware_address_display(change.row->hardware_hex),
                        device_label(*holder)));
        // Any other planned device ending at the same static address refuses the plan, even one
        // that does not move; the first one in the list is reported with its line.
        for (const Planned_change *other : ends_at.value(wanted.address)) {
            if (other != &change)
                refuse(plan.where(*change.row),
                    QStringLiteral("address %1 is planned for two devices: %2 and %3 (line %4)")
                        .arg(wanted.address, hardware_address_display(change.row->hardware_hex),
                            hardware_address_display(other->row->hardware_hex))
                        .arg(other->row->line));
        }
    }
}
