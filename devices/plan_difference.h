#pragma once

#include "plan_file.h"
#include "settings_record.h"

#include <QJsonValue>
#include <QList>
#include <QString>

struct Discovered_device;

// What a plan changes on a device that was read: the record to write, each field that
// differs, and the frames those differences need.

// One field a plan changes: its name as a plan writes it, and its old and new values typed
// as show --json types them.
struct Field_change
{
    QString field;
    QJsonValue old_value;
    QJsonValue new_value;
};

struct Device_change
{
    Settings_record wanted; // the device's record with the plan's values in it
    QList<Field_change> changes; // empty when the device already matches
    bool settings_frame = false; // name, allocation, address, mask or gateway differ
    bool serial_frame = false; // baud rate, flow control or work mode differ

    // The parts the frames write, and so the parts their confirmation compares.
    Record_parts parts() const { return { settings_frame, settings_frame, serial_frame }; }
};

// The change the row makes to the device's record. With DHCP (planned, or kept) the device
// takes its address, mask and gateway from the network, so those are not compared. Throws
// Device_failure (bad_value) "FILE:LINE: why" when a frame it needs cannot be written:
// static IP settings that ip_settings_refusal refuses as a whole, a serial value outside
// the lists that is to be written, or a serial write that would lose what the device holds
// (serial_refusal).
Device_change plan_change(
    const Plan &plan, const Planned_device &row, const Settings_record &found);

// A device of the plan with its change, for the checks across devices.
struct Planned_change
{
    const Planned_device *row = nullptr;
    const Settings_record *found = nullptr;
    const Device_change *change = nullptr;
};

// Throws Device_failure (bad_value) "FILE:LINE: why" when a device of the plan is to move
// to an address that another device of the plan is to hold too, or that a device the search
// listed holds and the plan writes nothing to (one outside the plan, or one that could not
// be read).
void check_planned_addresses(
    const Plan &plan, const QList<Planned_change> &changes, const QList<Discovered_device> &listed);
