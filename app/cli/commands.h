#pragma once

#include "command.h"
#include "settings_record.h"

#include <QString>
#include <QStringList>

// The commands that only read: list, show, backup.
Command list_command();
Command show_command();
Command backup_command();

// The commands that write settings: set and serial. Each reads the device first, writes
// once and confirms the write by reading it back.
Command set_command();
Command serial_command();

// The commands that act on the device as a whole: restart, factory-reset, credentials.
Command restart_command();
Command factory_reset_command();
Command credentials_command();

// assign: consecutive static addresses for several devices, each written once.
Command assign_command();

// restore: the settings of a backup file written to a device.
Command restore_command();

// Plans: export prints the plant as a plan, plan shows what a plan file would change, apply
// writes only that.
Command export_command();
Command plan_command();
Command apply_command();

// The runs on many devices (--all, --name, --in): show prints every record, backup saves
// one file per device named by its hardware address, restore writes each device from its
// own file, serial and restart act on each, assign gives consecutive addresses in
// hardware-address order.
int show_fleet(const Command_input &input);
int backup_fleet(const Command_input &input);
int restore_fleet(const Command_input &input);
int serial_fleet(const Command_input &input);
int restart_fleet(const Command_input &input);

struct Settings_changes;
int assign_fleet(const Command_input &input, const QString &first, const Settings_changes &changes);

// assign's check of one device's settings as a whole; throws Cli_error(exit_bad_input),
// with a hint when the gateway it keeps lies outside its new subnet.
void check_assigned(
    const Settings_record &wanted, const QString &device, const Settings_changes &changes);

// The addresses from the first on, one per device. Throws Cli_error(exit_bad_input) when
// one is no device address.
QStringList consecutive_addresses(const QString &first, int count);
