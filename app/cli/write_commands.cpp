#include "cli_error.h"
#include "command_line.h"
#include "commands.h"
#include "credentials.h"
#include "device_session.h"
#include "fleet.h"
#include "input_checks.h"
#include "output_formats.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <memory>
#include <vector>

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
        addresses.append(
            checked_device_address(address, QStringLiteral("--from %1: address").arg(first)));
    }
    return addresses;
}

// The network and broadcast address of a subnet cannot be given to a device.
void check_host_address(const Settings_record &wanted)
{
    const quint32 host_bits = ~address_value(wanted.subnet_mask);
    const quint32 host = address_value(wanted.address) & host_bits;
    if (host_bits != 0 && (host == 0 || host == host_bits))
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1 is not a host address with subnet mask %2; nothing "
                           "was written")
                .arg(wanted.address, wanted.subnet_mask));
}

Settings_record backup_from_file(const QString &path)
{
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
    if (object.value(QStringLiteral("format")).toString() != backup_format_marker())
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1: not a backup written by "
                           "vesk-finder-cli backup")
                .arg(path));
    return record_from_json(object, path);
}

namespace {

int run_set(const Command_input &input)
{
    const Device_selector selector = Device_selector::parse(input.arguments.at(0));
    const Settings_changes changes = settings_changes(input);
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    Device_session session(find_device(selector), credentials);
    const Settings_record wanted = changes.applied_to(session.read());
    session.write_settings(wanted);
    const Check_outcome outcome = Write_check(credentials, wait)
                                      .confirm({ wanted.hardware_hex, wanted, ip_and_name_parts });
    return report_outcome(session.device(), outcome, QStringLiteral("applied"));
}

int run_serial(const Command_input &input)
{
    if (picks_a_fleet(input))
        return serial_fleet(input);
    const Device_selector selector = Device_selector::parse(input.arguments.at(0));
    const Serial_changes changes = serial_changes(input);
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    Device_session session(find_device(selector), credentials);
    const Settings_record wanted = changes.applied_to(session.read());
    session.write_serial(wanted);
    const Check_outcome outcome
        = Write_check(credentials, wait).confirm({ wanted.hardware_hex, wanted, serial_parts });
    return report_outcome(session.device(), outcome, QStringLiteral("applied"));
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

using Device_action = void (Device_session::*)();

// A restarted or reset device is only asked to answer a search again: a reset may have
// given it other credentials and another address, so its settings are not compared.
int act_and_wait_for_answer(
    const Command_input &input, Device_action action, const QString &done_text)
{
    const Device_selector selector = Device_selector::parse(input.arguments.at(0));
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    Device_session session(find_device(selector), credentials);
    (session.*action)();
    const Check_outcome outcome
        = Write_check(credentials, wait).confirm({ session.device().hardware_hex, {}, no_parts });
    return report_outcome(
        session.device(), outcome, done_text + QStringLiteral("; it answers again"));
}

int run_restart(const Command_input &input)
{
    if (picks_a_fleet(input))
        return restart_fleet(input);
    return act_and_wait_for_answer(input, &Device_session::restart, QStringLiteral("restarted"));
}

int run_factory_reset(const Command_input &input)
{
    if (!input.parser.isSet(QStringLiteral("yes")))
        throw Cli_error(exit_bad_input,
            QStringLiteral("factory-reset erases every setting of %1; add --yes "
                           "to go ahead")
                .arg(input.arguments.at(0)));
    return act_and_wait_for_answer(
        input, &Device_session::factory_reset, QStringLiteral("reset to factory settings"));
}

int run_credentials(const Command_input &input)
{
    const Device_selector selector = Device_selector::parse(input.arguments.at(0));
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    const Credentials new_pair = Credentials::new_pair();
    Device_session session(find_device(selector), credentials);
    const Settings_record current = session.read();
    session.store_credentials(new_pair);
    // Confirmed when the device gives its settings, unchanged, to the new pair.
    const Check_outcome outcome
        = Write_check(new_pair, wait).confirm({ current.hardware_hex, current, ip_and_name_parts });
    return report_outcome(session.device(), outcome,
        QStringLiteral("credentials changed; user is now \"%1\"").arg(new_pair.user()));
}

} // namespace

Command restart_command()
{
    Command command;
    command.name = QStringLiteral("restart");
    command.synopsis = QStringLiteral("DEVICE");
    command.summary = QStringLiteral("Restart a device.");
    command.description = QStringLiteral(
        "Sends the restart command, then searches until the device answers again or the "
        "wait runs out (a device is silent while it restarts). With --all, --name or --in, "
        "every device they pick (and any DEVICE named) that gives its settings to the pair "
        "is restarted; more than one device needs --yes.");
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
        "device answers again, found by its hardware address.");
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

struct Assignment
{
    std::unique_ptr<Device_session> session;
    Settings_record wanted;
};

QList<Device_selector> distinct_selectors(const QStringList &arguments)
{
    QList<Device_selector> selectors;
    QSet<QString> seen;
    for (const QString &argument : arguments) {
        const Device_selector selector = Device_selector::parse(argument);
        const QString key
            = selector.by_hardware_address() ? selector.hardware_hex() : selector.address();
        if (seen.contains(key))
            throw Cli_error(
                exit_bad_input, QStringLiteral("device \"%1\" is listed twice").arg(argument));
        seen.insert(key);
        selectors.append(selector);
    }
    return selectors;
}

// One search for all of them; the same device named twice (by address and by hardware
// address) would be given two addresses.
QList<Discovered_device> find_each(const QList<Device_selector> &selectors)
{
    Device_search search;
    search.run();
    QList<Discovered_device> devices;
    for (const Device_selector &selector : selectors) {
        const Discovered_device device = search.find(selector);
        for (const Discovered_device &other : devices) {
            if (other.hardware_hex == device.hardware_hex)
                throw Cli_error(exit_bad_input,
                    QStringLiteral("\"%1\" names %2 a second time")
                        .arg(selector.text(), device_label(device)));
        }
        devices.append(device);
    }
    return devices;
}

std::vector<Assignment> plan_assignments(const QList<Discovered_device> &devices,
    const QStringList &addresses, const Settings_changes &changes, const Credentials &credentials)
{
    std::vector<Assignment> assignments;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        Assignment assignment { std::make_unique<Device_session>(devices.at(i), credentials), {} };
        Settings_changes device_changes = changes;
        device_changes.address = addresses.at(i);
        assignment.wanted = device_changes.applied_to(assignment.session->read());
        check_host_address(assignment.wanted);
        assignments.push_back(std::move(assignment));
    }
    return assignments;
}

int run_assign(const Command_input &input)
{
    const auto from = address_option(input, QStringLiteral("from"));
    if (!from)
        throw Cli_error(exit_bad_input, QStringLiteral("assign needs --from ADDRESS"));
    Settings_changes changes;
    changes.dhcp = false;
    changes.subnet_mask = mask_option(input);
    changes.default_gateway = gateway_option(input);
    if (picks_a_fleet(input))
        return assign_fleet(input, *from, changes);
    const QList<Device_selector> selectors = distinct_selectors(input.arguments);
    const QStringList addresses = consecutive_addresses(*from, int(selectors.size()));
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);

    // Every device is found and read before the first write: a missing or ambiguous one
    // stops the command while nothing has changed yet.
    const std::vector<Assignment> assignments
        = plan_assignments(find_each(selectors), addresses, changes, credentials);
    QList<Expected_state> expected;
    for (const Assignment &assignment : assignments) {
        assignment.session->write_settings(assignment.wanted);
        expected.append({ assignment.wanted.hardware_hex, assignment.wanted, ip_and_name_parts });
    }
    const QList<Check_outcome> outcomes = Write_check(credentials, wait).confirm(expected);
    int status = exit_done;
    for (size_t i = 0; i < assignments.size(); ++i) {
        const int device_status = report_outcome(
            assignments[i].session->device(), outcomes.at(qsizetype(i)), QStringLiteral("applied"));
        status = qMax(status, device_status);
    }
    return status;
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
    const Device_selector selector = Device_selector::parse(input.arguments.at(0));
    const Settings_record backup = backup_from_file(input.arguments.at(1));
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    Device_session session(find_device(selector), credentials);
    Settings_record wanted = backup;
    wanted.hardware_hex = session.read().hardware_hex;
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
        "sent. The write is checked by reading the settings back. With --all, --name or "
        "--in, every device they pick is written from FOLDER/HARDWARE.json, the file "
        "that backup saved for it (a device without one is left alone); more than one "
        "device needs --yes.");
    command.min_arguments = command.max_arguments = 2;
    command.fleet = true;
    command.fleet_synopsis
        = QStringLiteral("--all | --name PATTERN | --in NETWORK/PREFIX FOLDER --yes");
    command.fleet_min_arguments = command.fleet_max_arguments = 1;
    command.logs_in = command.writes = true;
    command.run = run_restore;
    return command;
}
