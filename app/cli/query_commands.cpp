/*
 * Defines the read-only commands list, show and backup. Each factory fills a Command with its
 * name, help text, options, argument counts and the function that runs it. list broadcasts one
 * Device_search and prints the devices that answered in the chosen format. show and backup hand a
 * fleet selection to show_fleet or backup_fleet when picks_a_fleet says so. Otherwise they log in
 * to the single device named by the first argument, read it through the engine, and print the
 * resulting Settings_record.
 */
#include "backup_file.h"
#include "cli_error.h"
#include "cli_options.h"
#include "cli_output.h"
#include "commands.h"
#include "device_filter.h"
#include "device_search.h"
#include "fleet_report.h"
#include "output_formats.h"

#include <QCommandLineParser>
#include <QJsonDocument>

namespace {

// Indented output, for people and for backup files, unlike the compact value text used in plan
// reports.
QString json_text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// The one device the argument names, read with the pair the options give.
Settings_record read_device(const Command_input &input)
{
    // Only the first argument is taken; in single-device mode these commands accept exactly one.
    // The pick uses an empty Device_filter, and the engine's user goes into the record.
    const QList<Device_selector> selectors = named_devices(input.arguments.mid(0, 1));
    const auto engine = engine_for(input, false);
    const QList<Fleet_result> results
        = engine->read(engine->pick(selectors, Device_filter(), false));
    return record_of_single(results.first(), engine->user());
}

int run_list(const Command_input &input)
{
    // --json and --csv cannot both be given; check_exclusive rejects the pair before any search is
    // sent.
    check_exclusive(input, QStringLiteral("json"), QStringLiteral("csv"));
    const bool json = input.parser.isSet(QStringLiteral("json"));
    const bool csv = input.parser.isSet(QStringLiteral("csv"));
    Device_search search;
    // The search finishes before devices() is read.
    search.run();
    const QList<Discovered_device> &devices = search.devices();
    print_out(json ? devices_as_json(devices)
            : csv  ? devices_as_csv(devices)
                   : devices_as_text(devices));
    // The listing is printed even when it is empty. Only after that is the lack of answers
    // reported on stderr, with exit_not_found.
    if (!devices.isEmpty())
        return exit_done;
    print_error(QStringLiteral("no device answered"));
    return exit_not_found;
}

int run_show(const Command_input &input)
{
    // Fleet options are checked before any single-device read, so --all and the like never reach
    // read_device.
    if (picks_a_fleet(input))
        return show_fleet(input);
    const Settings_record record = read_device(input);
    print_out(input.parser.isSet(QStringLiteral("json")) ? json_text(record_to_json(record))
                                                         : record_to_text(record));
    return exit_done;
}

int run_backup(const Command_input &input)
{
    if (picks_a_fleet(input))
        return backup_fleet(input);
    // backup has no format option and always prints indented JSON.
    print_out(json_text(backup_to_json(read_device(input))));
    return exit_done;
}

} // namespace

Command list_command()
{
    Command command;
    command.name = QStringLiteral("list");
    command.synopsis = QStringLiteral("[--json | --csv]");
    command.summary = QStringLiteral("Search the local network and list every device.");
    command.description = QStringLiteral(
        "Broadcasts one search (about 1.5 s) and prints one line per device that "
        "answered: its address, its name and its hardware address. A device that "
        "answered more than once is listed once; the list is in address order. With no "
        "device answering, the list is empty and the exit status is 1.");
    // The two option words match the names tested in run_list.
    command.options = {
        { QStringLiteral("json"),
            QStringLiteral("Print a JSON array of objects with the keys "
                           "address, name and hardware_address.") },
        { QStringLiteral("csv"),
            QStringLiteral("Print CSV with the header line "
                           "address,name,hardware_address.") },
    };
    // list sets no logs_in, since it only searches and never reads a device's block.
    command.run = run_list;
    return command;
}

Command show_command()
{
    Command command;
    command.name = QStringLiteral("show");
    command.synopsis = QStringLiteral("DEVICE [--json]");
    command.summary = QStringLiteral("Print a device's settings.");
    command.description = QStringLiteral(
        "Reads the device's settings and prints its address, hardware address, name, IP "
        "allocation (DHCP or Static), subnet mask, default gateway, baud rate, flow "
        "control and work mode. With --all, --name or --in (and any DEVICE named beside "
        "them) every device they pick is read at once and printed in address order; a "
        "device that cannot be read is reported on stderr and the others are printed.");
    command.options = { { QStringLiteral("json"),
        QStringLiteral("Print a JSON object, with the words that the "
                       "options of set and serial take (with --all, --name or --in: an "
                       "array, one object per device, with its result).") } };
    // Exactly one DEVICE when no fleet option is given.
    command.min_arguments = command.max_arguments = 1;
    // fleet lets --all, --name and --in replace the single DEVICE, as fleet_synopsis shows.
    command.fleet = true;
    command.fleet_synopsis
        = QStringLiteral("--all | --name PATTERN | --in NETWORK/PREFIX [DEVICE...] [--json]");
    // Reading settings needs the login pair, unlike list.
    command.logs_in = true;
    command.run = run_show;
    return command;
}

Command backup_command()
{
    Command command;
    command.name = QStringLiteral("backup");
    command.synopsis = QStringLiteral("DEVICE > FILE.json");
    command.summary = QStringLiteral("Print a device's settings as JSON, for restore.");
    command.description = QStringLiteral(
        "Reads the device's settings and prints them as JSON on stdout: what show --json "
        "prints, marked as a backup. The credentials stored in the device are not part "
        "of it. With --all, --name or --in, every device they pick is read at once and "
        "saved to FOLDER/HARDWARE.json (e.g. 0a1b2c3d4e5f.json), one file per device, "
        "which restore reads back.");
    command.min_arguments = command.max_arguments = 1;
    command.fleet = true;
    command.fleet_synopsis = QStringLiteral("--all | --name PATTERN | --in NETWORK/PREFIX FOLDER");
    // In fleet mode the one argument is the folder, not a device.
    command.fleet_min_arguments = command.fleet_max_arguments = 1;
    command.logs_in = true;
    command.run = run_backup;
    return command;
}
