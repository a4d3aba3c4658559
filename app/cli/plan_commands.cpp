/*
 * Defines the export, plan and apply commands. export reads devices through a fleet engine and
 * prints their records as a plan in CSV or JSON. plan and apply read a plan file and build a
 * Plan_run that takes each device's pair from pair_source and uses the shared hooks; they read the
 * plan's devices and report the differences. apply also writes the devices that differ, once --yes
 * allows it. Each factory fills in a Command with its help text, argument counts and run function.
 */
#include "cli_error.h"
#include "cli_options.h"
#include "cli_output.h"
#include "commands.h"
#include "credentials.h"
#include "credentials_file.h"
#include "device_filter.h"
#include "fleet_report.h"
#include "plan_file.h"
#include "plan_report.h"
#include "plan_run.h"

#include <QCommandLineParser>

#include <memory>

namespace {

// Used both to define the options and to look them up, so the two names cannot drift apart.
const QString credentials_word = QStringLiteral("credentials");
const QString json_word = QStringLiteral("json");

QCommandLineOption credentials_option()
{
    return QCommandLineOption(credentials_word,
        QStringLiteral("Read the devices with the pairs of CREDFILE, a CSV file "
                       "hardware_address,user,password that only its owner can read (a row "
                       "without a hardware address: the pair of the devices not listed)."),
        QStringLiteral("CREDFILE"));
}

// The pair of each device: its own in the credentials file, the file's default, or the pair
// the options give, which is asked for only when a device needs it.
Plan_run::Pair_source pair_source(const Command_input &input)
{
    // The credentials file is read once, here, before the source is returned and before any device
    // is read.
    std::shared_ptr<const Credentials_file> file;
    if (const auto path = option_value(input, credentials_word))
        file = std::make_shared<const Credentials_file>(Credentials_file::read(*path));
    // --user is refused only when the file has a default row; without one, --user supplies the
    // pair for devices the file does not list.
    if (file && file->has_default() && input.parser.isSet(QStringLiteral("user")))
        throw Cli_error(exit_bad_input,
            QStringLiteral("--user and the default row of --credentials exclude each other"));
    // Shared so every copy of the returned function uses one cache: the options' pair, from the
    // environment or a prompt, is fetched at most once, the first time a device is not covered by
    // the file. The parser is held by pointer, so the source must not be called after input is
    // gone.
    auto options_pair = std::make_shared<std::optional<Device_pair>>();
    const QCommandLineParser *parser = &input.parser;
    // Lookup order: the device's own row in the file, then whatever pair_for gives for devices not
    // listed, then the pair from the options.
    return [file, options_pair, parser](const QString &hardware_hex) {
        if (file) {
            if (const auto pair = file->pair_for(hardware_hex))
                return *pair;
        }
        if (!*options_pair) {
            const Credentials credentials = Credentials::from_options(*parser);
            *options_pair = Device_pair { credentials.user(), credentials.password() };
        }
        return **options_pair;
    };
}

Plan plan_of(const Command_input &input)
{
    // The first argument is the plan file; plan and apply both require exactly one argument.
    const Plan plan = read_plan_file(input.arguments.first());
    // An empty plan stops the command with exit_bad_input before any search.
    if (plan.devices.isEmpty())
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: no device in it; nothing was sent").arg(plan.source));
    return plan;
}

int run_export(const Command_input &input)
{
    Device_filter filter = fleet_filter(input);
    // With no selection option and no device named, export reads every device found.
    if (filter.is_empty() && input.arguments.isEmpty())
        filter.match_all();
    // false: nothing is written, so no wait is read.
    const auto engine = engine_for(input, false);
    const QList<Fleet_result> results
        = engine->read(engine->pick(named_devices(input.arguments), filter, true));
    QList<Settings_record> records;
    QList<Fleet_result> failures;
    for (const Fleet_result &result : results) {
        if (result.record)
            records.append(*result.record);
        else
            failures.append(result);
    }
    // Only records read make it into the plan; devices without a record are kept apart for the
    // report.
    print_out(wants_json(input) ? records_as_plan_json(records) : records_as_plan_csv(records));
    // The devices that could not be read go to stderr, as show prints them.
    return report_fleet(failures, false, true);
}

int run_plan(const Command_input &input)
{
    const Plan plan = plan_of(input);
    // The wait is 0 because plan writes nothing.
    Plan_run run(plan, pair_source(input), 0, command_hooks());
    run.set_pace_us(pace_us(input));
    run.read_plant();
    return report_plan(plan.source, run.results(), wants_json(input), false);
}

int run_apply(const Command_input &input)
{
    // --wait is checked before the plan file is read, so a bad value fails first.
    const int wait = wait_seconds(input);
    const Plan plan = plan_of(input);
    Plan_run run(plan, pair_source(input), wait, command_hooks());
    run.set_pace_us(pace_us(input));
    run.read_plant();
    // The count is known only once the devices are read, so the --yes check comes after
    // read_plant; a single device needs no --yes.
    check_confirmed_by_user(input, run.devices_to_write(), QStringLiteral("apply"));
    // With nothing to write, apply is skipped, so applying the same plan a second time writes
    // nothing.
    if (run.devices_to_write() > 0)
        run.apply();
    return report_plan(plan.source, run.results(), wants_json(input), true);
}

// A flag with no value; each command gives its own description.
QCommandLineOption json_option(const QString &text)
{
    return QCommandLineOption(json_word, text);
}

} // namespace

// Reads with the fleet selection options and any DEVICE named, and logs in to read the settings.
Command export_command()
{
    Command command;
    command.name = QStringLiteral("export");
    command.synopsis = QStringLiteral("[DEVICE...] [--json]");
    command.summary = QStringLiteral("Print the plant as a plan: CSV, one row per device.");
    command.description = QStringLiteral(
        "Reads every device found (or those picked by --all, --name, --in and any DEVICE "
        "named) at once and prints a plan of them as they are: CSV with the header line "
        "hardware_address,name,ip_allocation,address,subnet_mask,default_gateway,baud_rate,"
        "flow_control,work_mode and one row per device, in hardware-address order. Edit it "
        "in a spreadsheet, then give it to plan and apply. A device that cannot be read is "
        "reported on stderr.");
    command.options = { json_option(
        QStringLiteral("Print a JSON array of objects with the same nine keys instead.")) };
    command.max_arguments = -1;
    command.fleet = true;
    command.fleet_synopsis
        = QStringLiteral("--all | --name PATTERN | --in NETWORK/PREFIX [DEVICE...] [--json]");
    command.logs_in = true;
    command.run = run_export;
    return command;
}

// Exactly one argument, the plan file; logs in to read the devices, writes nothing.
Command plan_command()
{
    Command command;
    command.name = QStringLiteral("plan");
    command.synopsis = QStringLiteral("FILE [--credentials CREDFILE] [--json]");
    command.summary = QStringLiteral("Show what a plan would change; write nothing.");
    command.description = QStringLiteral(
        "Reads the plan FILE (CSV as export prints it or a spreadsheet saves it, or a JSON "
        "array of objects), checks it whole, searches once, reads the plan's devices at "
        "once and prints for each one \"unchanged\" or each field that would change, with "
        "its old and new value; then the devices of the plan that were not found. A blank "
        "cell, a missing column, a missing key or null keeps what the device has; with "
        "dhcp, the address, mask and gateway are the network's and not compared. A bad row "
        "stops it with FILE:LINE and the reason. Nothing is written.");
    command.options = { credentials_option(),
        json_option(QStringLiteral("Print one JSON object: \"pending\" and the devices, each "
                                   "with its result and its changes.")) };
    command.min_arguments = command.max_arguments = 1;
    command.logs_in = true;
    command.run = run_plan;
    return command;
}

// Exactly one argument, the plan file; marked as both logging in and writing.
Command apply_command()
{
    Command command;
    command.name = QStringLiteral("apply");
    command.synopsis = QStringLiteral("FILE [--yes] [--credentials CREDFILE] [--json]");
    command.summary = QStringLiteral("Write what a plan changes, and only that.");
    command.description = QStringLiteral(
        "Does what plan shows and nothing more: only the devices that differ from the plan "
        "are written, each with only the frames its differences need (the settings frame "
        "for the name and the IP settings, the serial frame for baud rate, flow control and "
        "work mode), and each write is confirmed by reading it back. The whole plan is "
        "checked before anything is sent. Applying the same plan again writes nothing. "
        "Results: changed, unchanged, not found, refused, did not answer, not confirmed, not "
        "written. Writing more than one device needs --yes.");
    command.options = { credentials_option(),
        { QStringLiteral("yes"), QStringLiteral("Confirm a write to more than one device.") },
        json_option(QStringLiteral("Print one JSON object: \"changed\" and the devices, each "
                                   "with its result and what was written.")) };
    command.min_arguments = command.max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_apply;
    return command;
}
