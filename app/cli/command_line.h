#pragma once

#include "command.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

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
    int fail(const QString &message, int status) const;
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
