#include "command_line.h"

#include "cli_error.h"
#include "command_support.h"
#include "command_table.h"
#include "help_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

const QString help_word = QStringLiteral("help");

bool asks_for_help(const QString &argument)
{
    return argument == help_word || argument == QLatin1String("--help")
        || argument == QLatin1String("-h");
}

QCommandLineOption help_option()
{
    return QCommandLineOption(
        { QStringLiteral("h"), help_word }, QStringLiteral("Show this help."));
}

QString argument_count_text(int count)
{
    return count == 1 ? QStringLiteral("1 argument") : QStringLiteral("%1 arguments").arg(count);
}

void check_argument_count(const Command &command, qsizetype given)
{
    const bool too_few = given < command.min_arguments;
    const bool too_many = command.max_arguments >= 0 && given > command.max_arguments;
    if (!too_few && !too_many)
        return;
    throw Cli_error(exit_bad_input,
        QStringLiteral("%1 takes %2 (%3); %4 given")
            .arg(command.name,
                too_few ? argument_count_text(command.min_arguments)
                        : argument_count_text(command.max_arguments),
                command.synopsis, QString::number(given)));
}

} // namespace

Command_line::Command_line(const QStringList &arguments)
    : m_arguments(arguments)
    , m_commands(all_commands())
{
}

int Command_line::run() const
{
    try {
        return dispatch(m_arguments.mid(1));
    } catch (const Cli_error &error) {
        print_error(error.message());
        return error.code();
    } catch (const std::exception &error) {
        // Only a device that answers outside the protocol gets here.
        print_error(QStringLiteral("the device exchange failed: %1")
                        .arg(QString::fromLocal8Bit(error.what())));
        return exit_not_found;
    }
}

int Command_line::dispatch(const QStringList &arguments) const
{
    if (arguments.isEmpty())
        throw Cli_error(exit_bad_input, QStringLiteral("no command given. ") + usage_hint());
    const QString first = arguments.first();
    if (asks_for_help(first))
        return show_help(arguments.mid(1));
    if (first == QLatin1String("--version")) {
        print_line(
            QStringLiteral("vesk-finder-cli %1").arg(QCoreApplication::applicationVersion()));
        return exit_done;
    }
    return run_command(command_named(first), arguments.mid(1));
}

const Command &Command_line::command_named(const QString &name) const
{
    for (const Command &command : m_commands) {
        if (command.name == name)
            return command;
    }
    throw Cli_error(
        exit_bad_input, QStringLiteral("unknown command \"%1\". ").arg(name) + usage_hint());
}

QList<QCommandLineOption> Command_line::options_of(const Command &command) const
{
    QList<QCommandLineOption> options = command.options;
    if (command.logs_in)
        options.append(user_option());
    if (command.writes)
        options.append(wait_option());
    options.append(help_option());
    return options;
}

int Command_line::show_help(const QStringList &topics) const
{
    if (topics.size() > 1)
        throw Cli_error(exit_bad_input, QStringLiteral("help takes at most one command"));
    if (topics.isEmpty())
        print_out(tool_help(m_commands));
    else
        print_out(
            command_help(command_named(topics.first()), options_of(command_named(topics.first()))));
    return exit_done;
}

int Command_line::run_command(const Command &command, const QStringList &arguments) const
{
    const QList<QCommandLineOption> options = options_of(command);
    QCommandLineParser parser;
    parser.addOptions(options);
    if (!parser.parse(QStringList { command.name } + arguments))
        throw Cli_error(
            exit_bad_input, QStringLiteral("%1: %2").arg(command.name, parser.errorText()));
    if (parser.isSet(help_word)) {
        print_out(command_help(command, options));
        return exit_done;
    }
    const QStringList positional = parser.positionalArguments();
    check_argument_count(command, positional.size());
    return command.run({ parser, positional });
}
