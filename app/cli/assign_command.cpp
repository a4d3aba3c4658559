/*
 * Implements the assign command, which gives a list of devices consecutive static addresses
 * starting at --from. run_assign checks the options and selectors first. It then finds every
 * device in one search, reads each one's current settings and merges the requested changes into
 * them, all before anything is written. Only then does it write each device once and hand the
 * expected states to Write_check, reporting the outcomes in argument order. The exit status is the
 * largest of the per-device statuses.
 */
#include "assign_command.h"

#include "cli_error.h"
#include "command_support.h"
#include "credentials.h"
#include "device_selector.h"
#include "device_session.h"
#include "input_checks.h"
#include "settings_changes.h"

#include <QSet>

#include <memory>
#include <vector>

namespace {

// Holds a device's open session and the full settings record to write to it, which is built from
// its current settings; both are filled during planning and used by the write loop.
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
        // Keys on the hardware hex for a hardware-address selector and on the address otherwise,
        // so a device named once each way gets two different keys here and is caught only in
        // find_each, after the search.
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
        // Each address also goes through checked_device_address, which may refuse it with the
        // --from text in its message.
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

// One search for all of them; the same device named twice (by address and by hardware
// address) would be given two addresses.
QList<Discovered_device> find_each(const QList<Device_selector> &selectors)
{
    Device_search search;
    search.run();
    QList<Discovered_device> devices;
    for (const Device_selector &selector : selectors) {
        // Every selector is resolved against the answers of the one search, so no device is looked
        // for twice.
        const Discovered_device device = search.find(selector);
        for (const Discovered_device &other : devices) {
            // Compared by hardware hex because that field is the same however the device was
            // named, which catches one device given by address and by hardware address.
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
        // The session is opened with the credentials before the read and stays inside the
        // Assignment, so the later write goes through the same session.
        Assignment assignment { std::make_unique<Device_session>(devices.at(i), credentials), {} };
        Settings_changes device_changes = changes;
        // Each device gets its own copy of the shared changes, with only the address replaced.
        device_changes.address = addresses.at(i);
        // Merging onto the settings read from the device keeps its own mask and gateway when none
        // was given, so the host-address check below runs on the mask that will apply.
        assignment.wanted = device_changes.applied_to(assignment.session->read());
        // A refusal here throws before any device is written, even when earlier devices were
        // already planned.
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
    // Every assignment turns DHCP off, since the address it gives is static.
    changes.dhcp = false;
    changes.subnet_mask = mask_option(input);
    changes.default_gateway = gateway_option(input);
    const QList<Device_selector> selectors = distinct_selectors(input.arguments);
    // Addresses are computed and checked before the search, so a --from that runs past the top or
    // is not a device address fails before any device is looked for.
    const QStringList addresses = consecutive_addresses(*from, int(selectors.size()));
    const int wait = wait_seconds(input);
    const Credentials credentials = Credentials::from_options(input.parser);

    // Every device is found and read before the first write: a missing or ambiguous one
    // stops the command while nothing has changed yet.
    const std::vector<Assignment> assignments
        = plan_assignments(find_each(selectors), addresses, changes, credentials);
    QList<Expected_state> expected;
    for (const Assignment &assignment : assignments) {
        // Writes go in argument order, one per device; a throw here ends the loop and leaves the
        // later devices unwritten.
        assignment.session->write_settings(assignment.wanted);
        // The expected state is keyed by hardware hex because the device will answer under its new
        // address.
        expected.append({ assignment.wanted.hardware_hex, assignment.wanted, ip_and_name_parts });
    }
    // One confirmation pass covers all devices, searching for up to wait seconds.
    const QList<Check_outcome> outcomes = Write_check(credentials, wait).confirm(expected);
    int status = exit_done;
    for (size_t i = 0; i < assignments.size(); ++i) {
        // outcomes is read by the same index as assignments, so confirm must return one outcome
        // per expected entry, in the same order.
        const int device_status = report_outcome(
            assignments[i].session->device(), outcomes.at(qsizetype(i)), QStringLiteral("applied"));
        // The worst status wins: a single unconfirmed device makes the whole command end with
        // exit_not_confirmed (4).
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
        "addresses.");
    command.options = { { QStringLiteral("from"),
        QStringLiteral("The address of the first device."), QStringLiteral("A") } };
    command.options += mask_and_gateway_options();
    // At least one DEVICE and no upper limit. logs_in and writes make Command_line add --user,
    // --pace-us and --wait.
    command.min_arguments = 1;
    command.max_arguments = -1;
    command.logs_in = command.writes = true;
    command.run = run_assign;
    return command;
}
