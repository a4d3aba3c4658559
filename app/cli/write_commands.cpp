#include "write_commands.h"

#include "command_support.h"
#include "credentials.h"
#include "device_selector.h"
#include "device_session.h"
#include "settings_changes.h"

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
        "is checked by reading the settings back.");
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
