/*
 * Builds the write commands (set, serial, restart, factory-reset, credentials, assign and restore)
 * as Command descriptors, each with a run function for the devices named on the command line.
 * Serial, restart, assign and restore hand a run that picks a fleet to their *_fleet functions.
 * Otherwise Named_run finds and reads every named device through one engine. Only then are the
 * writes built as pairs of a result index and a wanted record, sent, confirmed by the engine and
 * reported. Every refusal in this file throws Cli_error before the first send, so the devices are
 * left as they were.
 */
#include "backup_file.h"
#include "cli_error.h"
#include "cli_options.h"
#include "cli_output.h"
#include "commands.h"
#include "config_block.h"
#include "credentials.h"
#include "device_filter.h"
#include "discovery_reply.h"
#include "fleet_report.h"
#include "input_checks.h"
#include "value_checks.h"

#include <QCommandLineParser>
#include <QSet>

#include <algorithm>

// The addresses from the first on, one per device; they must all stay device addresses.
QStringList consecutive_addresses(const QString &first, int count)
{
    const quint32 start = address_value(first);
    QStringList addresses;
    for (int i = 0; i < count; ++i) {
        const QString address = address_text(start + quint32(i));
        if (address_value(address) < start)
            throw Cli_error(exit_bad_input,
                QStringLiteral("--from %1: %2 devices run past "
                               "255.255.255.255")
                    .arg(first)
                    .arg(count));
        // Every returned entry has also passed checked_device_address, which may throw with a
        // message naming --from.
        addresses.append(
            checked_device_address(address, QStringLiteral("--from %1: address").arg(first)));
    }
    return addresses;
}

void check_assigned(
    const Settings_record &wanted, const QString &device, const Settings_changes &changes)
{
    // An empty refusal means the wanted IP settings are acceptable as they stand, and nothing is
    // thrown.
    const auto refusal = ip_settings_refusal_of(wanted);
    if (!refusal)
        return;
    // The message starts with the device's label so that, in an assign of several devices, the
    // refused one is named.
    QString text = QStringLiteral("%1: %2").arg(device, *refusal);
    // A device moved to another subnet keeps its gateway unless told otherwise.
    if (!changes.default_gateway && refusal->startsWith(QStringLiteral("default gateway")))
        text += QStringLiteral("; give --gateway (0.0.0.0 for none)");
    // The claim that nothing was written holds because run_assign calls this for every device
    // before its single send_settings.
    throw Cli_error(exit_bad_input, text + QStringLiteral("; nothing was written"));
}

void check_range_free(
    const Device_search &search, const QList<Fleet_result> &results, const QStringList &addresses)
{
    for (const Discovered_device &device : search.devices()) {
        const bool assigned
            = std::any_of(results.cbegin(), results.cend(), [&device](const Fleet_result &result) {
                  // Matching is by hardware address, since a named device's address is the one
                  // about to change.
                  return result.device.hardware_hex == device.hardware_hex;
              });
        if (!assigned && addresses.contains(device.address))
            throw Cli_error(exit_bad_input,
                QStringLiteral("%1 is held by %2, which is not among the devices to assign; "
                               "choose another --from; nothing was written")
                    .arg(device.address, device_label(device)));
    }
}

namespace {

// The devices the arguments name, found by one search and read together: a command on
// named devices is the fleet engine's run on those alone. Throws when one cannot be read,
// before anything is written.
struct Named_run
{
    std::unique_ptr<Fleet_engine> engine;
    QList<Fleet_result> results;

    // engine_for builds the engine that every later send, confirm and report of the run goes
    // through; the unique_ptr keeps it as long as the Named_run lives.
    Named_run(const Command_input &input, const QStringList &arguments)
        : engine(engine_for(input, true))
    {
        // pick takes the named devices with an empty filter, and read reads them all in one go, so
        // every device has been read before any caller writes.
        results = engine->read(engine->pick(named_devices(arguments), Device_filter(), false));
        // record_of_single runs over every result before the constructor returns, so no caller can
        // write until each named device has passed it.
        for (const Fleet_result &result : std::as_const(results))
            record_of_single(result, engine->user());
    }

    // i indexes results, the same index that the first member of each Fleet_write carries.
    const Settings_record &record(int i) const { return *results.at(i).record; }

    // done_text fills only the detail of a done result that has none, so a detail the engine set
    // wins; restart and factory-reset pass an empty text, which leaves it empty.
    int report(const QString &done_text)
    {
        int status = exit_done;
        for (Fleet_result &result : results) {
            if (result.outcome == Fleet_result::Outcome::done && result.detail.isEmpty())
                result.detail = done_text;
            // The run returns the largest code report_single gave, starting from exit_done; if one
            // device reports exit_done and another a larger code, the larger is returned.
            status = qMax(status, report_single(result));
        }
        return status;
    }
};

int run_set(const Command_input &input)
{
    const Settings_changes changes = settings_changes(input);
    Named_run run(input, input.arguments.mid(0, 1));
    // applied_to starts from the record just read, so every field the options leave out keeps the
    // device's value, and the whole record goes out in the one send.
    const Settings_record wanted = changes.applied_to(run.record(0));
    const QList<Fleet_write> writes { { 0, wanted } };
    run.engine->send_settings(run.results, writes);
    // Only the ip_and_name_parts of the record are compared with what the device gives back.
    run.engine->confirm(run.results, writes, ip_and_name_parts, QStringLiteral("applied"));
    return run.report(QStringLiteral("applied"));
}

int run_serial(const Command_input &input)
{
    // The fleet check comes first, so serial_changes and the single-device read run only for a
    // named DEVICE.
    if (picks_a_fleet(input))
        return serial_fleet(input);
    const Serial_changes changes = serial_changes(input);
    Named_run run(input, input.arguments.mid(0, 1));
    // Index 0 is the only result, because only the first argument is picked.
    const QList<Fleet_write> writes { { 0, changes.applied_to(run.record(0)) } };
    run.engine->send_serial(run.results, writes);
    run.engine->confirm(run.results, writes, serial_parts, QStringLiteral("applied"));
    return run.report(QStringLiteral("applied"));
}

} // namespace

Command set_command()
{
    Command command;
    command.name = QStringLiteral("set");
    command.synopsis
        = QStringLiteral("DEVICE [--dhcp | --static] [--ip A] [--mask M] [--gateway G] [--name N]");
    command.summary = QStringLiteral("Write a device's IP settings and name.");
    command.description = QStringLiteral(
        "Reads the device's settings, changes what the options give and writes them in "
        "one settings write; everything not given keeps the device's value. Giving "
        "--ip, --mask or --gateway chooses static allocation. The write is then checked "
        "by searching again (by hardware address, as the address may have changed) and "
        "reading the settings back.");
    command.options = {
        { QStringLiteral("dhcp"), QStringLiteral("Let the device take its address by DHCP.") },
        { QStringLiteral("static"), QStringLiteral("Use the static address settings.") },
        { QStringLiteral("ip"), QStringLiteral("Static IPv4 address."), QStringLiteral("A") },
    };
    // The shared mask and gateway options sit between --ip and --name, so help lists them in that
    // order.
    command.options += mask_and_gateway_options();
    command.options.append({ QStringLiteral("name"),
        QStringLiteral("Device name, at most 16 bytes of UTF-8."), QStringLiteral("N") });
    command.min_arguments = command.max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_set;
    return command;
}

Command serial_command()
{
    Command command;
    command.name = QStringLiteral("serial");
    command.synopsis = QStringLiteral("DEVICE [--baud RATE] [--flow FLOW] [--mode MODE]");
    command.summary = QStringLiteral("Write a device's serial-port settings.");
    command.description = QStringLiteral(
        "Reads the device's settings, changes what the options give and writes the serial "
        "settings in one write; everything not given keeps the device's value. The write "
        "is checked by reading the settings back. With --all, --name or --in, every device "
        "they pick (and any DEVICE named) is read at once, written at once and checked by "
        "one round of searches; more than one device needs --yes.");
    command.fleet = true;
    command.fleet_synopsis = QStringLiteral(
        "--all | --name PATTERN | --in NETWORK/PREFIX [DEVICE...] [--baud RATE] [--flow FLOW] "
        "[--mode MODE] --yes");
    command.options = {
        { QStringLiteral("baud"), QStringLiteral("Baud rate: 9600 or 115200."),
            QStringLiteral("RATE") },
        { QStringLiteral("flow"), QStringLiteral("Flow control: none, hardware or rs485."),
            QStringLiteral("FLOW") },
        { QStringLiteral("mode"),
            QStringLiteral("Work mode: udp, tcp-client, udp-server, tcp-server or httpd-client."),
            QStringLiteral("MODE") },
    };
    command.min_arguments = command.max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_serial;
    return command;
}

namespace {

// A restarted or reset device is only searched for: a reset may have given it other
// credentials and another address, so its settings are not compared. Its answer alone proves
// nothing (a device that never got the frame answers too); only silence right after the
// frame, then an answer, or an answer with other settings, tells that it acted.
int act_and_wait_for_answer(const Command_input &input, Command_code code)
{
    // The write pairs index 0 with the record just read, unchanged, so no setting is altered by
    // it.
    Named_run run(input, input.arguments.mid(0, 1));
    const QList<Fleet_write> writes { { 0, run.record(0) } };
    run.engine->send_command(run.results, writes, code);
    run.engine->confirm_command(run.results, writes, code);
    // An empty text leaves each done result with the detail that confirm_command gave it.
    return run.report(QString());
}

int run_restart(const Command_input &input)
{
    if (picks_a_fleet(input))
        return restart_fleet(input);
    return act_and_wait_for_answer(input, Command_code::restart);
}

int run_factory_reset(const Command_input &input)
{
    // The --yes check comes before Named_run, so a refused reset never searches for the device.
    if (!input.parser.isSet(QStringLiteral("yes")))
        throw Cli_error(exit_bad_input,
            QStringLiteral("factory-reset erases every setting of %1; add --yes "
                           "to go ahead")
                .arg(input.arguments.at(0)));
    return act_and_wait_for_answer(input, Command_code::factory_reset);
}

int run_credentials(const Command_input &input)
{
    // The new pair is obtained before the device is searched or read.
    const Credentials new_pair = Credentials::new_pair();
    Named_run run(input, input.arguments.mid(0, 1));
    // Name and IP settings go back as the device holds them; confirmed when the device
    // gives them, unchanged, to the new pair.
    const QList<Fleet_write> writes { { 0, run.record(0) } };
    // The engine holds the new pair before send_settings and confirm run.
    run.engine->set_stored_pair(new_pair.user(), new_pair.password());
    run.engine->send_settings(run.results, writes);
    // The report text names only the new user; this function puts the password into no output.
    const QString text
        = QStringLiteral("credentials changed; user is now \"%1\"").arg(new_pair.user());
    run.engine->confirm(run.results, writes, ip_and_name_parts, text);
    return run.report(text);
}

} // namespace

Command restart_command()
{
    Command command;
    command.name = QStringLiteral("restart");
    command.synopsis = QStringLiteral("DEVICE");
    command.summary = QStringLiteral("Restart a device.");
    command.description = QStringLiteral(
        "Sends the restart command, then searches right away and until the device answers "
        "again or the wait runs out. A device is silent while it restarts: only one that "
        "the first search missed and a later one found is reported as restarted; otherwise "
        "the restart is reported as sent, since a device that never got it answers too. "
        "With --all, --name or --in, "
        "every device they pick (and any DEVICE named) that gives its settings to the pair "
        "is sent the restart command; more than one device needs --yes.");
    command.min_arguments = command.max_arguments = 1;
    command.fleet = true;
    command.fleet_synopsis
        = QStringLiteral("--all | --name PATTERN | --in NETWORK/PREFIX [DEVICE...] --yes");
    command.logs_in = command.writes = true;
    command.run = run_restart;
    return command;
}

Command factory_reset_command()
{
    Command command;
    command.name = QStringLiteral("factory-reset");
    command.synopsis = QStringLiteral("DEVICE --yes");
    command.summary = QStringLiteral("Reset a device to its factory settings.");
    command.description = QStringLiteral(
        "Resets every setting of the device, its address and stored credentials "
        "included, to the factory values; refuses without --yes. Then searches until the "
        "device answers again, found by its hardware address, and reports what was seen: "
        "that it went silent, or answers with other settings, or neither.");
    command.options = { { QStringLiteral("yes"),
        QStringLiteral("Confirm that the device's settings are to be "
                       "erased.") } };
    command.min_arguments = command.max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_factory_reset;
    return command;
}

Command credentials_command()
{
    Command command;
    command.name = QStringLiteral("credentials");
    command.synopsis = QStringLiteral("DEVICE");
    command.summary = QStringLiteral("Change the user name and password a device accepts.");
    command.description = QStringLiteral(
        "Asks for the new user name and the new password (twice), or takes them from "
        "VESK_NEW_USER and VESK_NEW_PASSWORD, and has the device store them; its name and "
        "IP settings are written back unchanged. Each takes 1 to 6 bytes. The change is "
        "checked by reading the settings with the new pair.");
    command.min_arguments = command.max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_credentials;
    return command;
}

namespace {

// The same device named twice would be given two addresses.
void check_distinct(const QStringList &arguments)
{
    QSet<QString> seen;
    for (const Device_selector &selector : named_devices(arguments)) {
        const QString key
            = selector.by_hardware_address() ? selector.hardware_hex() : selector.address();
        if (seen.contains(key))
            throw Cli_error(exit_bad_input,
                QStringLiteral("device \"%1\" is listed twice").arg(selector.text()));
        seen.insert(key);
    }
}

int run_assign(const Command_input &input)
{
    // --from is required in both forms, so it is checked before the fleet branch.
    const auto from = address_option(input, QStringLiteral("from"));
    if (!from)
        throw Cli_error(exit_bad_input, QStringLiteral("assign needs --from ADDRESS"));
    Settings_changes changes;
    // dhcp set to false makes every assigned device static; mask and gateway stay empty unless
    // given, so applied_to keeps each device's own.
    changes.dhcp = false;
    changes.subnet_mask = mask_option(input);
    changes.default_gateway = gateway_option(input);
    if (picks_a_fleet(input))
        return assign_fleet(input, *from, changes);
    check_distinct(input.arguments);
    const QStringList addresses = consecutive_addresses(*from, int(input.arguments.size()));

    // Every device is found and read before the first write: a missing or ambiguous one
    // stops the command while nothing has changed yet.
    Named_run run(input, input.arguments);
    // check_distinct compares selectors only in their own form; the message takes a count that
    // differs from the arguments to mean one device named both ways.
    if (run.results.size() != input.arguments.size())
        throw Cli_error(exit_bad_input,
            QStringLiteral("the devices named include one device twice (by its address and "
                           "by its hardware address)"));
    check_range_free(run.engine->search(), run.results, addresses);
    QList<Fleet_write> writes;
    for (int i = 0; i < int(run.results.size()); ++i) {
        // Each device gets a copy of the shared changes with only its address set, and
        // check_assigned gets the shared changes, so the gateway hint depends only on whether
        // --gateway was given.
        Settings_changes device_changes = changes;
        device_changes.address = addresses.at(i);
        const Settings_record wanted = device_changes.applied_to(run.record(i));
        check_assigned(wanted, device_label(run.results.at(i).device), changes);
        // The writes are gathered and sent in one send_settings after the loop, so a refusal of
        // any device stops all of them.
        writes.append({ i, wanted });
    }
    run.engine->send_settings(run.results, writes);
    run.engine->confirm(run.results, writes, ip_and_name_parts, QStringLiteral("applied"));
    return run.report(QStringLiteral("applied"));
}

} // namespace

Command assign_command()
{
    Command command;
    command.name = QStringLiteral("assign");
    command.synopsis = QStringLiteral("--from A [--mask M] [--gateway G] DEVICE...");
    command.summary = QStringLiteral("Give several devices consecutive static addresses.");
    command.description = QStringLiteral(
        "Gives each DEVICE, in the order given, the next static address from A on: the "
        "first gets A, the second A+1, and so on. Mask and gateway, when given, go to "
        "every device; otherwise each keeps its own. Every device is found and read "
        "before the first write, so a missing one stops the command with nothing "
        "changed. Then each is written once and all are checked under their new "
        "addresses. With --all, --name or --in, the devices they pick (and any DEVICE "
        "named) are given the addresses in the order of their hardware addresses, so that "
        "a rerun gives each the same one; all are read at once, written at once and "
        "checked by one round of searches. A device that cannot be read is reported and "
        "its address left unused. More than one device needs --yes.");
    command.fleet = true;
    command.fleet_synopsis = QStringLiteral(
        "--all | --name PATTERN | --in NETWORK/PREFIX --from A [--mask M] [--gateway G] "
        "[DEVICE...] --yes");
    // The fleet form needs no DEVICE, while the named form needs at least one.
    command.fleet_min_arguments = 0;
    command.options = { { QStringLiteral("from"),
        QStringLiteral("The address of the first device."), QStringLiteral("A") } };
    command.options += mask_and_gateway_options();
    command.min_arguments = 1;
    command.max_arguments = -1;
    command.logs_in = command.writes = true;
    command.run = run_assign;
    return command;
}

namespace {

int run_restore(const Command_input &input)
{
    if (picks_a_fleet(input))
        return restore_fleet(input);
    // The backup file is read before the device is searched, so a bad file stops the command
    // before any device is contacted.
    const Settings_record backup = read_backup_file(input.arguments.at(1));
    Named_run run(input, input.arguments.mid(0, 1));
    Settings_record wanted = backup;
    // The backup's hardware address is replaced by the target's, so the record written names the
    // device it goes to; a differing address only prints a note and does not stop the restore.
    wanted.hardware_hex = run.record(0).hardware_hex;
    if (!backup.hardware_hex.isEmpty() && backup.hardware_hex != wanted.hardware_hex)
        print_error(QStringLiteral("note: the backup was taken from %1; writing it to %2")
                        .arg(hardware_address_display(backup.hardware_hex),
                            device_label(run.results.first().device)));
    restore_each(*run.engine, run.results, { { 0, wanted } });
    return run.report(QStringLiteral("restored"));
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
        "sent. The write is checked by reading the settings back. With --all, --name or "
        "--in, every device they pick is written from FOLDER/HARDWARE.json, the file "
        "that backup saved for it (a device without one is left alone); more than one "
        "device needs --yes.");
    // The named form takes DEVICE and FILE.json; the fleet form takes the folder alone.
    command.min_arguments = command.max_arguments = 2;
    command.fleet = true;
    command.fleet_synopsis
        = QStringLiteral("--all | --name PATTERN | --in NETWORK/PREFIX FOLDER --yes");
    command.fleet_min_arguments = command.fleet_max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_restore;
    return command;
}
