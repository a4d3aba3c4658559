#pragma once

#include "command.h"

#include <QList>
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
    int dispatch(const QStringList &arguments) const;
    int run_command(const Command &command, const QStringList &arguments) const;
    int show_help(const QStringList &topics) const;
    const Command &command_named(const QString &name) const;
    QList<QCommandLineOption> options_of(const Command &command) const;

    QStringList m_arguments;
    QList<Command> m_commands;
};
