/*
 * Parses the command line in two stages and runs the command it names. A first parser handles only
 * --help and --version and stops at the command name. A second parser, built from the options that
 * options_of derives from that command's flags, parses the rest. run catches every Cli_error,
 * Device_failure or other std::exception thrown on the way and turns it into a message on stderr,
 * an optional JSON error object on stdout and an exit status. The help texts are assembled here
 * too, from the commands' fields and shared text blocks.
 */
#include "command_line.h"

#include "cli_error.h"
#include "cli_options.h"
#include "cli_output.h"
#include "commands.h"
#include "config_block.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

const QString help_word = QStringLiteral("help");

QCommandLineOption help_option()
{
    return QCommandLineOption(
        { QStringLiteral("h"), help_word }, QStringLiteral("Show this help."));
}

// 1 gives "1 argument"; 2 gives "2 arguments".
QString argument_count_text(int count)
{
    return count == 1 ? QStringLiteral("1 argument") : QStringLiteral("%1 arguments").arg(count);
}

void check_argument_count(const Command &command, qsizetype given, bool fleet)
{
    const int min = fleet ? command.fleet_min_arguments : command.min_arguments;
    const int max = fleet ? command.fleet_max_arguments : command.max_arguments;
    const bool too_few = given < min;
    // A max of -1 means no upper limit, so only too_few can hold then.
    const bool too_many = max >= 0 && given > max;
    if (!too_few && !too_many)
        return;
    // Names the bound that was crossed: assign with no DEVICE gives "assign takes 1 argument
    // (--from A [--mask M] [--gateway G] DEVICE...); 0 given".
    throw Cli_error(exit_bad_input,
        QStringLiteral("%1 takes %2 (%3); %4 given")
            .arg(command.name, too_few ? argument_count_text(min) : argument_count_text(max),
                fleet ? command.fleet_synopsis : command.synopsis, QString::number(given)));
}

} // namespace

// The full command list is built once here; both dispatch and the help use it.
Command_line::Command_line(const QStringList &arguments)
    : m_arguments(arguments)
    , m_commands(all_commands())
{
}

int Command_line::run() const
{
    try {
        // Cli_error derives from std::runtime_error, so its handler must come before the
        // std::exception one for its own code and message to be used.
        return dispatch();
    } catch (const Cli_error &error) {
        return fail(error.message(), error.code());
    } catch (const Device_failure &failure) {
        // The device layer's failure kind picks the status through exit_code_of.
        return fail(failure.message(), exit_code_of(failure.kind()));
    } catch (const std::exception &error) {
        // Only a device that answers outside the protocol gets here.
        return fail(QStringLiteral("the device exchange failed: %1")
                        .arg(QString::fromLocal8Bit(error.what())),
            exit_not_found);
    }
}

// A script that asked for JSON gets JSON even when the whole command fails.
int Command_line::fail(const QString &message, int status) const
{
    print_error(message);
    // Looks at the raw arguments, not a parser, so the JSON reply still comes when parsing itself
    // failed; the object carries the message and the status.
    if (m_arguments.contains(QStringLiteral("--json")))
        print_out(QString::fromUtf8(
            QJsonDocument(QJsonObject { { "error", message }, { "exit_status", status } })
                .toJson(QJsonDocument::Indented)));
    return status;
}

int Command_line::dispatch() const
{
    QCommandLineParser parser;
    const QCommandLineOption help = help_option();
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // The tool's own options come before the command; what follows belongs to the command
    // and is parsed once the command is known.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // With the mode above, only an option that this parser does not know, placed before the
    // command name, can make parse fail.
    if (!parser.parse(m_arguments))
        throw Cli_error(exit_bad_input,
            QStringLiteral("unknown command \"%1\". ").arg(m_arguments.value(1)) + usage_hint());
    // The first positional argument is the command name; the rest, options included, is passed on
    // unparsed.
    const QStringList arguments = parser.positionalArguments();
    if (parser.isSet(help))
        return show_help(arguments);
    // showVersion prints the version and ends the process, so it does not return here.
    if (parser.isSet(version))
        parser.showVersion();
    if (arguments.isEmpty())
        throw Cli_error(exit_bad_input, QStringLiteral("no command given. ") + usage_hint());
    // help COMMAND does the same as --help COMMAND: both pass what follows to show_help.
    if (arguments.first() == help_word)
        return show_help(arguments.mid(1));
    return run_command(command_named(arguments.first()), arguments.mid(1));
}

const Command &Command_line::command_named(const QString &name) const
{
    // An exact-name linear search; an unknown name throws with the usage hint.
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
    // --pace-us goes with --user, so every command that logs in also gets the frame pace.
    if (command.logs_in)
        options += { user_option(), pace_option() };
    if (command.writes)
        options.append(wait_option());
    if (command.fleet) {
        options += fleet_options(command.writes);
        // A fleet command that declares its own --json keeps it, with its own help text; the
        // generic one is added only otherwise.
        const bool has_json = std::any_of(options.cbegin(), options.cend(),
            [](const QCommandLineOption &option) { return option.names().contains("json"); });
        if (!has_json)
            options.append({ QStringLiteral("json"),
                QStringLiteral("With --all, --name or --in: print the results as a JSON "
                               "array, one object per device.") });
    }
    // --help is added last to every command, so run_command can test for it by name.
    options.append(help_option());
    return options;
}

int Command_line::show_help(const QStringList &topics) const
{
    // Two or more topics are refused; an unknown topic throws from command_named.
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
    // QCommandLineParser takes the first element as the program name, so the command name fills
    // that place and every real argument is parsed.
    if (!parser.parse(QStringList { command.name } + arguments))
        throw Cli_error(
            exit_bad_input, QStringLiteral("%1: %2").arg(command.name, parser.errorText()));
    // --help comes before everything else, including a wrong argument count.
    if (parser.isSet(help_word)) {
        print_out(command_help(command, options));
        return exit_done;
    }
    const Command_input input { parser, parser.positionalArguments() };
    // The fleet bounds apply only when the command takes fleet options and one of --all, --name or
    // --in was given; otherwise the plain bounds do.
    check_argument_count(command, input.arguments.size(), command.fleet && picks_a_fleet(input));
    return command.run(input);
}

QList<Command> all_commands()
{
    // This order is the order of the command list in the tool's help.
    return { list_command(), show_command(), set_command(), serial_command(), restart_command(),
        factory_reset_command(), credentials_command(), assign_command(), backup_command(),
        restore_command(), export_command(), plan_command(), apply_command() };
}

namespace {

// Qt's help leaves paragraphs as given: these are broken to fit 80 columns.
const QString tool_description = QStringLiteral(
    "Finds VESK serial-device servers on the local network segment by UDP broadcast\n"
    "and reads and writes their settings. Every write is checked by reading it back.");

const QString device_text = QStringLiteral(
    "DEVICE is an IPv4 address or a hardware address, written 0a1b2c3d4e5f,\n"
    "0A-1B-2C-3D-4E-5F or 0a:1b:2c:3d:4e:5f. An address that several devices share\n"
    "is refused: name such a device by its hardware address.\n");

const QString credentials_text = QStringLiteral(
    "Devices are read and written with the user name and password \"%1\" unless\n"
    "--user NAME is given; the password then comes from VESK_PASSWORD or a prompt,\n"
    "never from the command line.\n");

const QString environment_text
    = QStringLiteral("Environment:\n"
                     "  VESK_PASSWORD           The password for --user NAME.\n"
                     "  VESK_NEW_USER, VESK_NEW_PASSWORD\n"
                     "                          The pair that credentials stores.\n");

// The numbers listed here must match the Exit_code values in cli_error.h.
const QString exit_status_text = QStringLiteral(
    "Exit status:\n"
    "  0  done (a write was read back as written)\n"
    "  1  device not found, or it did not answer\n"
    "  2  credentials refused\n"
    "  3  bad input; nothing was sent\n"
    "  4  written but not confirmed (no answer afterwards, or read back otherwise)\n"
    "  5  plan: changes are pending (the plant does not match the plan yet)\n"
    "  130  interrupted before anything was written (commands on many devices)\n"
    "On many devices (--all, --name, --in) the status is the worst of theirs.\n");

// Names are padded to this width so the summaries line up; leftJustified does not cut a longer
// name, which pushes its summary to the right.
constexpr int command_column = 22;

QString command_list(const QList<Command> &commands)
{
    QString text = QStringLiteral("Commands:");
    for (const Command &command : commands)
        text += QStringLiteral("\n  %1%2")
                    .arg(command.name.leftJustified(command_column), command.summary);
    // The help entry comes after the real commands and is padded the same way.
    return text
        + QStringLiteral("\n  %1%2")
              .arg(QStringLiteral("help [COMMAND]").leftJustified(command_column),
                  QStringLiteral("Show this help, or a command's."));
}

} // namespace

QString usage_hint()
{
    return QStringLiteral("Usage: vesk-finder-cli COMMAND [ARGUMENTS] [OPTIONS]; see "
                          "vesk-finder-cli --help.");
}

QString tool_help(const QList<Command> &commands)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tool_description + QStringLiteral("\n\n") + command_list(commands));
    parser.addOption(help_option());
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("COMMAND"),
        QStringLiteral("The command to run, then its arguments and options."),
        QStringLiteral("COMMAND [ARGUMENTS] [OPTIONS]"));
    // The shared texts follow Qt's help text, each after a blank line; the credentials text gets
    // factory_user in its placeholder.
    return parser.helpText() + u'\n' + device_text + u'\n' + credentials_text.arg(factory_user)
        + u'\n' + environment_text + u'\n' + exit_status_text;
}

QString command_help(const Command &command, const QList<QCommandLineOption> &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary);
    parser.addOptions(options);
    QString synopsis = (command.name + u' ' + command.synopsis).trimmed();
    // The second usage line starts with seven spaces, the width of "Usage: ", so the fleet form
    // lines up under the first.
    if (command.fleet)
        synopsis += QStringLiteral("\n       ") + command.name + u' ' + command.fleet_synopsis;
    parser.addPositionalArgument(command.name, command.description, synopsis);
    QString text = parser.helpText();
    // The DEVICE text is added only to commands that take at least one argument and whose synopsis
    // names DEVICE.
    if (command.min_arguments > 0 && command.synopsis.contains(QStringLiteral("DEVICE")))
        text += u'\n' + device_text;
    return text + u'\n' + exit_status_text;
}
