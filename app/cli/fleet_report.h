#pragma once

#include "command.h"
#include "fleet_engine.h"

#include <QList>
#include <QString>

#include <memory>

// The command-line side of the fleet engine: an engine set up from the options (the pair,
// --wait, a progress line, Ctrl-C), and the results as lines or JSON with an exit status.

// Takes the credentials and, for a command that writes, --wait. Ctrl-C from here on stops
// the run between phases.
std::unique_ptr<Fleet_engine> engine_for(const Command_input &input, bool writes);

// The progress line and Ctrl-C, for an engine (or a plan's run) the command sets up itself.
// Ctrl-C from here on stops the run between phases.
Fleet_hooks command_hooks();

// Throws Cli_error(exit_bad_input) unless --yes is given for a write to several devices.
void check_confirmed_by_user(const Command_input &input, int devices, const QString &what);

// Prints a line per device (done ones to stdout, the others to stderr) or, with json, one
// JSON array; returns the worst exit status among them. With show_settings the records read
// stand in for the lines of the done devices (printed by the caller as text, or in the JSON
// objects).
int report_fleet(const QList<Fleet_result> &results, bool json, bool show_settings = false);

// The result of a command on one named device: "192.168.1.50 (0A-...): applied" on stdout,
// or what went wrong on stderr; returns its exit status.
int report_single(const Fleet_result &result);

// The record of the one device read, or a Cli_error that says why there is none.
Settings_record record_of_single(const Fleet_result &result, const QString &user);

int exit_status_of(Fleet_result::Outcome outcome);
