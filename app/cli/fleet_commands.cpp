#include "cli_error.h"
#include "commands.h"
#include "fleet.h"
#include "input_checks.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

const QString json_word = QStringLiteral("json");

bool wants_json(const Command_input &input)
{
    return input.parser.optionNames().contains(json_word);
}

// The writes that take the read devices from their record to what `change` makes of it.
template<typename Change>
QList<Fleet_write> planned_writes(const QList<Fleet_result> &results, Change change)
{
    QList<Fleet_write> writes;
    for (int i = 0; i < int(results.size()); ++i) {
        if (results.at(i).record)
            writes.append({ i, change(i, *results.at(i).record) });
    }
    return writes;
}

QString backup_path(const QString &folder, const QString &hardware_hex)
{
    return QDir(folder).filePath(hardware_hex + QStringLiteral(".json"));
}

void save_backup(const QString &path, const Settings_record &record)
{
    QJsonObject backup = record_to_json(record);
    backup.insert(QStringLiteral("format"), backup_format_marker());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(backup).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: cannot write it (%2)").arg(path, file.errorString()));
}

} // namespace

int show_fleet(const Command_input &input)
{
    Fleet_run run(input, false);
    QList<Fleet_result> results = run.read(run.pick(input.arguments, false));
    if (!wants_json(input)) {
        QStringList records;
        for (const Fleet_result &result : std::as_const(results)) {
            if (result.record)
                records.append(record_to_text(*result.record));
        }
        print_out(records.join(QLatin1Char('\n')));
    }
    return Fleet_run::report(results, wants_json(input), true);
}

int backup_fleet(const Command_input &input)
{
    if (input.arguments.size() != 1)
        throw Cli_error(exit_bad_input,
            QStringLiteral("backup with --all, --name or --in takes the folder to write to"));
    const QString folder = input.arguments.first();
    if (!QDir().mkpath(folder))
        throw Cli_error(exit_bad_input, QStringLiteral("%1: cannot make the folder").arg(folder));
    Fleet_run run(input, false);
    QList<Fleet_result> results = run.read(run.pick({}, false));
    for (Fleet_result &result : results) {
        if (!result.record)
            continue;
        const QString path = backup_path(folder, result.device.hardware_hex);
        save_backup(path, *result.record);
        result.detail = QStringLiteral("saved to %1").arg(path);
    }
    return Fleet_run::report(results, wants_json(input));
}

int restore_fleet(const Command_input &input)
{
    if (input.arguments.size() != 1)
        throw Cli_error(exit_bad_input,
            QStringLiteral("restore with --all, --name or --in takes the folder of the backups"));
    const QString folder = input.arguments.first();
    Fleet_run run(input, true);
    const QList<Discovered_device> picked = run.pick({}, false);
    // Every file is read and checked before anything is sent.
    QList<Discovered_device> with_backup;
    QList<Settings_record> backups;
    QList<Fleet_result> left_alone;
    for (const Discovered_device &device : picked) {
        const QString path = backup_path(folder, device.hardware_hex);
        if (!QFile::exists(path)) {
            left_alone.append({ device, Fleet_result::Outcome::left_alone,
                QStringLiteral("no backup %1").arg(path), {}, {} });
            continue;
        }
        with_backup.append(device);
        backups.append(backup_from_file(path));
    }
    run.check_confirmed_by_user(int(with_backup.size()), QStringLiteral("restore"));
    QList<Fleet_result> results = run.read(with_backup);
    const QList<Fleet_write> writes
        = planned_writes(results, [&backups](int i, const Settings_record &current) {
              Settings_record wanted = backups.at(i);
              wanted.hardware_hex = current.hardware_hex;
              return wanted;
          });
    // The serial settings first: the settings frame may move a device to another address.
    run.send_serial(results, writes);
    run.send_settings(results, writes);
    run.confirm(results, writes, every_parts, QStringLiteral("restored"));
    return Fleet_run::report(left_alone + results, wants_json(input));
}

int serial_fleet(const Command_input &input)
{
    const Serial_changes changes = serial_changes(input);
    Fleet_run run(input, true);
    const QList<Discovered_device> picked = run.pick(input.arguments, false);
    run.check_confirmed_by_user(int(picked.size()), QStringLiteral("serial"));
    QList<Fleet_result> results = run.read(picked);
    const QList<Fleet_write> writes = planned_writes(results,
        [&changes](int, const Settings_record &current) { return changes.applied_to(current); });
    run.send_serial(results, writes);
    run.confirm(results, writes, serial_parts, QStringLiteral("applied"));
    return Fleet_run::report(results, wants_json(input));
}

int restart_fleet(const Command_input &input)
{
    Fleet_run run(input, true);
    const QList<Discovered_device> picked = run.pick(input.arguments, false);
    run.check_confirmed_by_user(int(picked.size()), QStringLiteral("restart"));
    // The read is the permission check: a device that refuses the pair is not restarted.
    QList<Fleet_result> results = run.read(picked);
    const QList<Fleet_write> writes
        = planned_writes(results, [](int, const Settings_record &current) { return current; });
    run.send_restart(results, writes);
    run.confirm(results, writes, no_parts, QStringLiteral("restarted; it answers again"));
    return Fleet_run::report(results, wants_json(input));
}

int assign_fleet(const Command_input &input, const QString &first, const Settings_changes &changes)
{
    Fleet_run run(input, true);
    // By hardware address, so that a rerun gives each device the same address.
    const QList<Discovered_device> picked = run.pick(input.arguments, true);
    const QStringList addresses = consecutive_addresses(first, int(picked.size()));
    run.check_confirmed_by_user(int(picked.size()), QStringLiteral("assign"));
    QList<Fleet_result> results = run.read(picked);
    // A device that could not be read keeps its place: its address is left unused.
    const QList<Fleet_write> writes
        = planned_writes(results, [&](int i, const Settings_record &current) {
              Settings_changes device_changes = changes;
              device_changes.address = addresses.at(i);
              const Settings_record wanted = device_changes.applied_to(current);
              check_host_address(wanted);
              return wanted;
          });
    run.send_settings(results, writes);
    run.confirm(results, writes, ip_and_name_parts, QStringLiteral("applied"));
    return Fleet_run::report(results, wants_json(input));
}
