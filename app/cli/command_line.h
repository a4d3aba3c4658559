#pragma once

#include "device_session.h"
#include "write_check.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCommandLineParser;

// What a command is given: its parsed options and its arguments after the command name.
struct Command_input
{
    const QCommandLineParser &parser;
    QStringList arguments;
};

// One command of the tool: its help and how to run it. Running returns the exit status or
// throws Cli_error.
struct Command
{
    QString name;
    QString synopsis; // what follows the command name in the usage line
    QString summary; // one line for the tool's help
    QString description; // the command's own help, before its options
    QList<QCommandLineOption> options;
    int min_arguments = 0;
    int max_arguments = 0; // -1: no limit
    bool logs_in = false; // takes --user
    bool writes = false; // takes --wait
    // Takes --all, --name and --in (see fleet.h); then its arguments are these instead.
    bool fleet = false;
    QString fleet_synopsis;
    int fleet_min_arguments = 0;
    int fleet_max_arguments = -1;
    std::function<int(const Command_input &)> run;
};

// Reads the command line, runs the command it names and turns every failure into a
// one-line message on stderr and the exit status that goes with it.
class Command_line
{
public:
    // The arguments as the program got them, its own name first.
    explicit Command_line(const QStringList &arguments);

    int run() const;

private:
    int dispatch() const;
    int run_command(const Command &command, const QStringList &arguments) const;
    int show_help(const QStringList &topics) const;
    const Command &command_named(const QString &name) const;
    QList<QCommandLineOption> options_of(const Command &command) const;

    QStringList m_arguments;
    QList<Command> m_commands;
};

// Every command of the tool, in the order the help lists them.
QList<Command> all_commands();

// The help texts: the tool's own, listing the commands, and each command's.
QString tool_help(const QList<Command> &commands);
QString command_help(const Command &command, const QList<QCommandLineOption> &options);
QString usage_hint();

// Helpers that the commands share: reading options, finding the device, printing.

QCommandLineOption user_option();
QCommandLineOption wait_option();

// The option's value, or nothing when it is not given. Throws Cli_error(exit_bad_input)
// when it is given twice, which would leave one of the two silently ignored.
std::optional<QString> option_value(const Command_input &input, const QString &name);
int wait_seconds(const Command_input &input);
// Throws Cli_error(exit_bad_input) when both options are given.
void check_exclusive(const Command_input &input, const QString &first, const QString &second);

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
