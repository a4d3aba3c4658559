/*
 * Implements the fleet commands on top of the fleet engine, mostly in the same order: pick,
 * require --yes, read, plan writes, send, confirm, report. planned_writes turns each successfully
 * read record into the state the device should hold. Devices that failed to read keep their result
 * and get no write. backup saves records with a pool of writer threads, each taking the next index
 * from a shared counter. restore loads and checks every backup file before reading or sending,
 * then writes only the parts that differ.
 */
#include "backup_file.h"
#include "cli_error.h"
#include "cli_options.h"
#include "cli_output.h"
#include "commands.h"
#include "config_block.h"
#include "device_failure.h"
#include "device_filter.h"
#include "discovery_reply.h"
#include "fleet_report.h"
#include "input_checks.h"
#include "output_formats.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The writes that take the read devices from their record to what `change` makes of it.
template<typename Change>
QList<Fleet_write> planned_writes(const QList<Fleet_result> &results, Change change)
{
    // Only results with a record and the done outcome get a write, so refused or silent devices
    // are skipped. i is the result's index, passed to change so that assign can use the same index
    // into its address list.
    QList<Fleet_write> writes;
    for (int i = 0; i < int(results.size()); ++i) {
        if (results.at(i).record && results.at(i).outcome == Fleet_result::Outcome::done)
            writes.append({ i, change(i, *results.at(i).record) });
    }
    return writes;
}

QString backup_path(const QString &folder, const QString &hardware_hex)
{
    // Each backup is named by the device's hardware address with a .json suffix, so backup and
    // restore agree on the file without any index.
    return QDir(folder).filePath(hardware_hex + QStringLiteral(".json"));
}

QString only_folder(const Command_input &input, const QString &command, const QString &what)
{
    // The single argument must be the folder. Named devices cannot be given together with a fleet
    // backup or restore.
    if (input.arguments.size() != 1)
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1 with --all, --name or --in takes the folder %2").arg(command, what));
    return input.arguments.first();
}

void fail(Fleet_result &result, const QString &why)
{
    result.outcome = Fleet_result::Outcome::failed;
    result.detail = why;
    // Dropping the record stops later steps from planning a write for this device.
    result.record.reset();
}

// Each file is synced to disk as it is written: writers at once wait for the disk together
// (the file system commits their syncs in one go) rather than one after another. Measured
// on 1,000 files: about 0.5 s one at a time, 0.3 s with 4 writers, 0.1 to 0.3 s with 16.
constexpr int backup_writers = 16;

// Writes the backup of every device that was read; a file that cannot be written spoils
// only its own device's backup.
void save_backups(QList<Fleet_result> &results, const QString &folder)
{
    // Each thread takes indices from this counter. The post-increment hands every index to exactly
    // one thread, so no two threads touch the same result.
    std::atomic<qsizetype> next { 0 };
    const auto save_next = [&results, &folder, &next] {
        // A thread stops at the first index past the end. Extra increments beyond the size do no
        // harm.
        for (qsizetype i = next++; i < results.size(); i = next++) {
            Fleet_result &result = results[i];
            if (!result.record)
                continue;
            const QString path = backup_path(folder, result.device.hardware_hex);
            try {
                write_backup_file(path, *result.record);
                result.detail = QStringLiteral("saved to %1").arg(path);
            } catch (const Device_failure &failure) {
                fail(result, failure.message());
            } catch (const std::exception &error) {
                fail(result, QString::fromUtf8(error.what()));
            }
        }
    };
    // Once the list is unshared, results[i] in the threads no longer has to detach, so no thread
    // triggers a copy of the whole list.
    results.detach(); // no copy shared with another thread's reads
    std::vector<std::thread> writers;
    // All 16 threads start whatever the fleet size. With fewer devices the spare threads find the
    // counter past the end and return at once.
    for (int k = 0; k < backup_writers; ++k)
        writers.emplace_back(save_next);
    for (std::thread &writer : writers)
        writer.join();
}

} // namespace

void restore_each(
    Fleet_engine &engine, QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    QList<Fleet_write> serial;
    QList<Fleet_write> settings;
    QList<Fleet_write> written;
    for (const Fleet_write &write : writes) {
        Fleet_result &result = results[write.result];
        const Settings_record &current = *result.record;
        // Serial and IP/name settings are compared apart, so only the frames that would change
        // something are sent.
        const bool serial_differs
            = !record_differences(write.wanted, current, serial_parts).isEmpty();
        const bool settings_differ
            = !record_differences(write.wanted, current, ip_and_name_parts).isEmpty();
        if (serial_differs) {
            // A device whose serial settings cannot be written fails as a whole. Its IP and name
            // settings are not written either.
            if (const auto refusal = serial_refusal(write.wanted)) {
                fail(result, *refusal);
                continue;
            }
            serial.append(write);
        }
        if (settings_differ)
            settings.append(write);
        if (serial_differs || settings_differ)
            written.append(write);
        else
            result.detail = QStringLiteral("restored: it held these settings already; nothing "
                                           "was written");
    }
    // When every device already held its backup, no frame is sent and no confirming search is
    // made.
    if (written.isEmpty())
        return;
    // The serial settings first: the settings frame may move a device to another address.
    engine.send_serial(results, serial);
    engine.send_settings(results, settings);
    // Every part is checked on read-back, so a device counts as restored only when it matches its
    // backup completely.
    engine.confirm(results, written, every_parts, QStringLiteral("restored"));
}

int show_fleet(const Command_input &input)
{
    const auto engine = engine_for(input, false);
    // Nothing is written, so the engine is made without --wait and --yes.
    const QList<Fleet_result> results
        = engine->read(engine->pick(named_devices(input.arguments), fleet_filter(input), false));
    if (!wants_json(input)) {
        QStringList records;
        for (const Fleet_result &result : results) {
            if (result.record)
                records.append(record_to_text(*result.record));
        }
        // Text records are printed first. report_fleet with show_settings then prints only the
        // devices that did not give a record.
        print_out(records.join(QLatin1Char('\n')));
    }
    return report_fleet(results, wants_json(input), true);
}

int backup_fleet(const Command_input &input)
{
    const QString folder
        = only_folder(input, QStringLiteral("backup"), QStringLiteral("to write to"));
    const Device_filter filter = fleet_filter(input);
    // mkpath also creates missing parent folders and succeeds when the folder already exists. It
    // runs before the search so a bad path costs no network time.
    if (!QDir().mkpath(folder))
        throw Cli_error(exit_bad_input, QStringLiteral("%1: cannot make the folder").arg(folder));
    const auto engine = engine_for(input, false);
    QList<Fleet_result> results = engine->read(engine->pick({}, filter, false));
    save_backups(results, folder);
    return report_fleet(results, wants_json(input));
}

int restore_fleet(const Command_input &input)
{
    const QString folder
        = only_folder(input, QStringLiteral("restore"), QStringLiteral("of the backups"));
    const Device_filter filter = fleet_filter(input);
    if (!QFileInfo(folder).isDir())
        throw Cli_error(
            exit_bad_input, QStringLiteral("%1: no such folder; nothing was written").arg(folder));
    const auto engine = engine_for(input, true);
    const QList<Discovered_device> picked = engine->pick({}, filter, false);
    // Every file is read and checked before anything is sent; a bad one spoils only its own
    // device's restore.
    QList<Discovered_device> with_backup;
    QList<Fleet_result> others;
    QHash<QString, Settings_record> backups;
    for (const Discovered_device &device : picked) {
        const QString path = backup_path(folder, device.hardware_hex);
        // A missing file leaves the device alone. A dangling symlink does not exist but is still a
        // symlink, so it is read and fails like any unreadable file instead of being treated as
        // absent.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
            others.append({ device, Fleet_result::Outcome::left_alone,
                QStringLiteral("no backup %1").arg(path), {}, {} });
            continue;
        }
        try {
            const Settings_record backup = read_backup_file(path);
            // A backup without a hardware address is accepted. One that names another device fails
            // only this device.
            if (!backup.hardware_hex.isEmpty() && backup.hardware_hex != device.hardware_hex)
                throw Device_failure(Device_failure::Kind::bad_value,
                    QStringLiteral("%1: the backup of %2, not of this device")
                        .arg(path, hardware_address_display(backup.hardware_hex)));
            backups.insert(device.hardware_hex, backup);
            with_backup.append(device);
        } catch (const Device_failure &failure) {
            others.append({ device, Fleet_result::Outcome::failed, failure.message(), {}, {} });
        }
    }
    // Only devices with a usable backup count toward the --yes threshold.
    check_confirmed_by_user(input, int(with_backup.size()), QStringLiteral("restore"));
    QList<Fleet_result> results
        = with_backup.isEmpty() ? QList<Fleet_result>() : engine->read(with_backup);
    const QList<Fleet_write> writes
        = planned_writes(results, [&backups](int, const Settings_record &current) {
              // The wanted record is the backup, carrying the device's own hardware address so the
              // frames go to this device.
              Settings_record wanted = backups.value(current.hardware_hex);
              wanted.hardware_hex = current.hardware_hex;
              return wanted;
          });
    restore_each(*engine, results, writes);
    // Devices without a usable backup come first in the report, then the ones read.
    return report_fleet(others + results, wants_json(input));
}

int serial_fleet(const Command_input &input)
{
    // The serial changes are parsed before the search, so bad options fail with no network
    // traffic.
    const Serial_changes changes = serial_changes(input);
    const auto engine = engine_for(input, true);
    const QList<Discovered_device> picked
        = engine->pick(named_devices(input.arguments), fleet_filter(input), false);
    check_confirmed_by_user(input, int(picked.size()), QStringLiteral("serial"));
    QList<Fleet_result> results = engine->read(picked);
    const QList<Fleet_write> writes = planned_writes(results,
        [&changes](int, const Settings_record &current) { return changes.applied_to(current); });
    engine->send_serial(results, writes);
    engine->confirm(results, writes, serial_parts, QStringLiteral("applied"));
    return report_fleet(results, wants_json(input));
}

int restart_fleet(const Command_input &input)
{
    const auto engine = engine_for(input, true);
    const QList<Discovered_device> picked
        = engine->pick(named_devices(input.arguments), fleet_filter(input), false);
    check_confirmed_by_user(input, int(picked.size()), QStringLiteral("restart"));
    // The read is the permission check: a device that refuses the pair is not restarted.
    QList<Fleet_result> results = engine->read(picked);
    const QList<Fleet_write> writes
        = planned_writes(results, [](int, const Settings_record &current) { return current; });
    engine->send_command(results, writes, Command_code::restart);
    engine->confirm_command(results, writes, Command_code::restart);
    return report_fleet(results, wants_json(input));
}

int assign_fleet(const Command_input &input, const QString &first, const Settings_changes &changes)
{
    const auto engine = engine_for(input, true);
    // By hardware address, so that a rerun gives each device the same address.
    const QList<Discovered_device> picked
        = engine->pick(named_devices(input.arguments), fleet_filter(input), true);
    const QStringList addresses = consecutive_addresses(first, int(picked.size()));
    check_confirmed_by_user(input, int(picked.size()), QStringLiteral("assign"));
    QList<Fleet_result> results = engine->read(picked);
    // The address range is checked against the search's devices before anything is sent.
    check_range_free(engine->search(), results, addresses);
    // A device that could not be read keeps its place: its address is left unused.
    const QList<Fleet_write> writes
        = planned_writes(results, [&](int i, const Settings_record &current) {
              // Each device gets a copy of the shared changes with only the address replaced by
              // its own.
              Settings_changes device_changes = changes;
              device_changes.address = addresses.at(i);
              const Settings_record wanted = device_changes.applied_to(current);
              check_assigned(wanted, device_label(results.at(i).device), changes);
              return wanted;
          });
    engine->send_settings(results, writes);
    engine->confirm(results, writes, ip_and_name_parts, QStringLiteral("applied"));
    return report_fleet(results, wants_json(input));
}
