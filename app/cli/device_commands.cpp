/*
 * Runs the restart, factory-reset and credentials commands and builds their Command descriptions.
 * Each run parses the single DEVICE argument into a selector and reads the wait time and login
 * credentials from the input. It then finds the device and opens a Device_session on it. After
 * acting, it uses Write_check to search until the device answers again, and passes the outcome to
 * report_outcome with a success text.
 */
#include "device_commands.h"

#include "cli_error.h"
#include "command_support.h"
#include "credentials.h"
#include "device_selector.h"
#include "device_session.h"

#include <QCommandLineParser>

namespace {

using Device_action = void (Device_session::*)();

// A restarted or reset device is only asked to answer a search again: a reset may have
// given it other credentials and another address, so its settings are not compared.
int act_and_wait_for_answer(
    const Command_input &input, Device_action action, const QString &done_text)
{
    // The selector is parsed before the credentials are read, so a malformed device name is
    // reported before any password prompt.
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
    return act_and_wait_for_answer(input, &Device_session::restart, QStringLiteral("restarted"));
}

int run_factory_reset(const Command_input &input)
{
    // Without --yes the command stops before credentials are asked for or any search is made.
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
    // Both pairs are gathered before the device is searched, so a mismatched or refused new pair
    // ends the run with the device untouched.
    const Credentials new_pair = Credentials::new_pair();
    Device_session session(find_device(selector), credentials);
    // This read fills the session's cached record, which store_credentials writes back. It also
    // supplies the settings the later check expects to find unchanged.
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
        "wait runs out (a device is silent while it restarts).");
    // Each of these commands takes exactly one argument, the device.
    command.min_arguments = command.max_arguments = 1;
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
    // Declaring --yes lets the parser accept it; run_factory_reset tests it with isSet.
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
