#pragma once

#include "device_search.h"
#include "write_check.h"

#include <QString>

#include <optional>

struct Command_input;
class QCommandLineOption;
class Device_selector;

// Helpers that the commands share: reading options, finding the device, printing.

QCommandLineOption user_option();
QCommandLineOption wait_option();

// The option's value, or nothing when it is not given. Throws Cli_error(exit_bad_input)
// when it is given twice, which would leave one of the two silently ignored.
std::optional<QString> option_value(const Command_input &input, const QString &name);
int wait_seconds(const Command_input &input);

// One search, and the device the selector names in it (see Device_search::find).
Discovered_device find_device(const Device_selector &selector);

// "192.168.1.50 (0A-1B-2C-3D-4E-5F)"
QString device_label(const Discovered_device &device);

void print_out(const QString &text); // to stdout, as it is
void print_line(const QString &text); // to stdout, with a newline
void print_error(const QString &text); // to stderr, after the tool's name

// Prints what the check of a write found and returns the exit status: "applied" (with the
// new address when the device moved), or what differs.
int report_outcome(
    const Discovered_device &device, const Check_outcome &outcome, const QString &done_text);
