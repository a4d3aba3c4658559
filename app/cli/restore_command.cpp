/*
 * Defines restore, which writes a backup file's settings to one device and checks the result. The
 * file is read and validated before the device is looked up or logged in to, so a bad file stops
 * the command before anything is sent. The target's own hardware address replaces the backup's,
 * the serial settings are written before the IP settings and name, and Write_check then searches
 * again and reads back every part. report_outcome turns that check into the exit status.
 */
#include "restore_command.h"

#include "cli_error.h"
#include "command_support.h"
#include "credentials.h"
#include "device_selector.h"
#include "device_session.h"
#include "display_text.h"
#include "query_commands.h"

#include <QFile>
#include <QJsonDocument>

namespace {

Settings_record backup_from_file(const QString &path)
{
    // Each of the three checks throws Cli_error with exit_bad_input, naming the path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: cannot read it (%2)").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: not a JSON object (%2)").arg(path, error.errorString()));
    const QJsonObject object = document.object();
    // A missing format key reads as an empty string, so a JSON object without the marker is
    // rejected here.
    if (object.value(QStringLiteral("format")).toString() != backup_format_marker())
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: not a backup written by "
                           "vesk-finder-cli backup")
                .arg(path));
    // record_from_json checks the remaining fields, using the path in its messages.
    return record_from_json(object, path);
}

int run_restore(const Command_input &input)
{
    const Device_selector selector = Device_selector::parse(input.arguments.at(0));
    // Both the selector and the backup are checked before the Device_session is opened.
    const Settings_record backup = backup_from_file(input.arguments.at(1));
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    Device_session session(find_device(selector), credentials);
    Settings_record wanted = backup;
    // Using the target's hardware address makes the check look for the device that was actually
    // written, so a backup from another device can still be restored.
    wanted.hardware_hex = session.read().hardware_hex;
    // A backup without a hardware address skips the note.
    if (!backup.hardware_hex.isEmpty() && backup.hardware_hex != wanted.hardware_hex)
        print_error(QStringLiteral("note: the backup was taken from %1; writing it to %2")
                        .arg(hardware_address_display(backup.hardware_hex),
                            device_label(session.device())));
    // The serial settings first: the settings frame may move the device to another address.
    session.write_serial(wanted);
    session.write_settings(wanted);
    const Check_outcome outcome
        = Write_check(credentials, wait).confirm({ wanted.hardware_hex, wanted, every_parts });
    return report_outcome(session.device(), outcome, QStringLiteral("restored"));
}

} // namespace

Command restore_command()
{
    Command command;
    command.name = QStringLiteral("restore");
    command.synopsis = QStringLiteral("DEVICE FILE.json");
    command.summary = QStringLiteral("Write the settings of a backup to a device.");
    command.description = QStringLiteral(
        "Writes the settings that backup saved: first the serial settings, then the IP "
        "settings and the name. The stored credentials are never written from a file; "
        "the device keeps the pair it has. FILE.json is checked whole before anything is "
        "sent. The write is checked by reading the settings back.");
    command.min_arguments = command.max_arguments = 2;
    command.logs_in = command.writes = true;
    command.run = run_restore;
    return command;
}
