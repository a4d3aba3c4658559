#pragma once

#include "command.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

class Device_filter;
class Device_selector;

// The options that several commands share, and reading them.

QCommandLineOption user_option();
QCommandLineOption wait_option();
// --pace-us: the least time between two frames, for every command that reads or writes.
QCommandLineOption pace_option();
// --all, --name, --in; --yes too for a command that writes.
QList<QCommandLineOption> fleet_options(bool writes);

// The option's value, or nothing when it is not given. Throws Cli_error(exit_bad_input)
// when it is given twice, which would leave one of the two silently ignored.
std::optional<QString> option_value(const Command_input &input, const QString &name);
int wait_seconds(const Command_input &input);
// --pace-us, or the default pace. Throws Cli_error(exit_bad_input) on a value out of range.
int pace_us(const Command_input &input);
// Throws Cli_error(exit_bad_input) when both options are given.
void check_exclusive(const Command_input &input, const QString &first, const QString &second);

// True when the command line picks devices by --all, --name or --in.
bool picks_a_fleet(const Command_input &input);
bool wants_json(const Command_input &input);
bool confirmed_by_yes(const Command_input &input);
// The devices --all, --name and --in pick. Throws Cli_error(exit_bad_input) on a pattern or
// network that is not one.
Device_filter fleet_filter(const Command_input &input);
// The devices named as arguments. Throws Device_failure (bad_value) on one that is not a
// device name.
QList<Device_selector> named_devices(const QStringList &arguments);
