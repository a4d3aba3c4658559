#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;

// What a command is given: its parsed options and its arguments after the command name.
struct Command_input
{
    const QCommandLineParser &parser;
    QStringList arguments;
};

// One command of the tool: its help and how to run it. Running returns the exit status or
// throws Cli_error (or the device layer's Device_failure, which the tool maps to a status).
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
    // Takes --all, --name and --in (see cli_options.h); then its arguments are these instead.
    bool fleet = false;
    QString fleet_synopsis;
    int fleet_min_arguments = 0;
    int fleet_max_arguments = -1;
    std::function<int(const Command_input &)> run;
};
