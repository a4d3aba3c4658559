// vesk-finder-cli: the command-line companion of VESK Finder. It finds the devices by the
// same broadcast search and reads and writes them through the same protocol library, for
// scripts and for setting up many devices at once.
//
//   command_line      parses the command line and runs a command
//   *_commands        the commands: list/show/backup, writes, restart/reset/credentials
//   device_search     one discovery run and the devices it found
//   device_session    a Device_connection tied to one device by its hardware address
//   write_check       confirms a write by searching again and reading back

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
