#pragma once

#include "command_line.h"

// The commands that only read: list, show, backup.
Command list_command();
Command show_command();
Command backup_command();

// The marker that a backup file carries, and that restore looks for.
QString backup_format_marker();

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

// Shared by the commands on one device and on many.

// The addresses from the first on, one per device. Throws Cli_error(exit_bad_input) when
// one is no device address.
QStringList consecutive_addresses(const QString &first, int count);
// Throws Cli_error(exit_bad_input) when the address is the network or broadcast address of
// its subnet.
void check_host_address(const Settings_record &wanted);
// A file that backup wrote. Throws Cli_error(exit_bad_input) naming what is wrong with it.
Settings_record backup_from_file(const QString &path);
