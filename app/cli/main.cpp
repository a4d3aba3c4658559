// vesk-finder-cli: the command-line companion of VESK Finder. It finds the devices by the
// same broadcast search and reads and writes them through the same device layer as the
// window, for scripts and for setting up many devices at once. Everything but this entry is
// the vesk_cli library, so that its pure parts can be tested in-process.
//
//   command_line      the command table, its help, parsing and dispatch; a failure as a
//                     line on stderr (and JSON with --json) and its exit status
//   command           what a command is and what it is given
//   cli_options       the options several commands share: --user, --wait, the selection
//   cli_output        printing: results, errors, the progress line
//   query_commands    list, show, backup
//   write_commands    set, serial, restart, factory-reset, credentials, assign, restore
//   fleet_commands    the same on many devices (--all, --name, --in)
//   fleet_report      the fleet engine set up from the options; results as lines or JSON
//   plan_commands     export, plan, apply: the plant as a plan, and a plan carried out
//   plan_report       plans and their results as CSV, lines or JSON
//   input_checks      what the user typed, checked before anything is sent
//   output_formats    the list and the settings record as text, JSON and CSV
//   credentials       the user name and password, from the environment or a prompt
//   cli_error         the exit statuses and the error that carries one
// The device knowledge itself (records, value checks, search, backups, the fleet engine)
// is the devices library, which the window uses too.

#include "command_line.h"
#include "credentials.h"

#include <QCoreApplication>

namespace {

QtMessageHandler qt_default_handler = nullptr;

// The protocol library reports a busy discovery port as a debug line; the tool reports it
// itself, so debug output stays off the user's terminal.
void drop_debug_output(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && qt_default_handler)
        qt_default_handler(type, context, text);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesk-finder-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    qt_default_handler = qInstallMessageHandler(drop_debug_output);
    print_credential_warnings();
    return Command_line(QCoreApplication::arguments()).run();
}
