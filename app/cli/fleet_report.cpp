/*
 * Turns fleet engine results into terminal lines or JSON with an exit status, and sets up engines
 * that show progress and stop on Ctrl-C. engine_for takes wait, pace and credentials from the
 * options and hands the engine the hooks of command_hooks, which clears a file-level flag and
 * installs a SIGINT handler that sets it; the engine polls the flag through the hook's lambda.
 * report_fleet walks the results, keeps the worst exit status and prints or collects each one.
 * report_single and record_of_single serve the one-device commands: one gives a printed line and a
 * status, the other the record read or a thrown Cli_error.
 */
#include "fleet_report.h"

#include "cli_error.h"
#include "cli_options.h"
#include "cli_output.h"
#include "credentials.h"
#include "discovery_reply.h"
#include "output_formats.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>

namespace {

// Written only by note_interrupt and cleared by command_hooks; volatile sig_atomic_t is the type a
// signal handler may write and ordinary code may then read.
volatile std::sig_atomic_t interrupted = 0;

// C linkage so that std::signal can take it as a handler; it only sets the flag, and the run sees
// it when it next asks the hook.
extern "C" void note_interrupt(int)
{
    interrupted = 1;
}

// Every device has the same keys whatever its result: a setting that was not read is null.
QJsonObject result_to_json(const Fleet_result &result, bool with_settings)
{
    QJsonObject object {
        { "address", result.device.address },
        { "name", result.device.name },
        { "hardware_address", hardware_address_display(result.device.hardware_hex) },
    };
    if (with_settings) {
        // With no record, a default Settings_record still gives the full set of setting keys, and
        // each value is then replaced with null, so every device has the same keys whatever its
        // outcome; name_hex is never copied.
        const QJsonObject settings = record_to_json(result.record.value_or(Settings_record()));
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
            if (it.key() != QLatin1String("name_hex"))
                object.insert(it.key(), result.record ? it.value() : QJsonValue());
        }
        // If the record's JSON uses any of these three key names, the loop above has set them to
        // null; putting the device's own values back keeps them. When a record exists, its values
        // replace the device's, since insert overwrites a key.
        if (!result.record) {
            object.insert(QStringLiteral("address"), result.device.address);
            object.insert(QStringLiteral("name"), result.device.name);
            object.insert(QStringLiteral("hardware_address"),
                hardware_address_display(result.device.hardware_hex));
        }
    }
    // Inserted last, so these three keys win over any setting with the same name.
    object.insert(QStringLiteral("result"), outcome_word(result.outcome));
    object.insert(QStringLiteral("detail"), result.detail);
    // An empty now_at becomes null rather than an empty string.
    object.insert(QStringLiteral("now_at"),
        result.now_at.isEmpty() ? QJsonValue() : QJsonValue(result.now_at));
    return object;
}

// "192.168.1.50 (0A-1B-2C-3D-4E-5F) Line 3: applied; now at 10.0.0.7", with the outcome
// named unless the detail says it.
QString result_line(const Fleet_result &result)
{
    // The label and the printable name are filled in by one arg() call, so a name holding "%1"
    // stays literal text.
    QString line = QStringLiteral("%1 %2: ").arg(
        device_label(result.device), printable_text(result.device.name));
    if (result.outcome == Fleet_result::Outcome::done && !result.detail.isEmpty())
        line += result.detail;
    else if (result.detail.isEmpty())
        line += outcome_word(result.outcome);
    else
        line += outcome_word(result.outcome) + QStringLiteral(": ") + result.detail;
    if (!result.now_at.isEmpty())
        line += QStringLiteral("; now at ") + result.now_at;
    return line;
}

// left_alone counts as done both here and in exit_status_of, so it is printed on stdout and gives
// exit_done.
bool reported_as_done(Fleet_result::Outcome outcome)
{
    return outcome == Fleet_result::Outcome::done || outcome == Fleet_result::Outcome::left_alone;
}

} // namespace

// The flag is cleared on every call, so a Ctrl-C that stopped an earlier run does not stop a new
// one; the handler stays installed afterwards.
Fleet_hooks command_hooks()
{
    interrupted = 0;
    std::signal(SIGINT, note_interrupt);
    return Fleet_hooks { show_progress, [] { return interrupted != 0; } };
}

std::unique_ptr<Fleet_engine> engine_for(const Command_input &input, bool writes)
{
    // Only a writing command waits for devices after a write; reads get 0.
    const int wait = writes ? wait_seconds(input) : 0;
    const int pace = pace_us(input);
    const Credentials credentials = Credentials::from_options(input.parser);
    auto engine = std::make_unique<Fleet_engine>(
        credentials.user(), credentials.password(), wait, command_hooks());
    engine->set_pace_us(pace);
    return engine;
}

// Zero or one device needs no --yes. Example: 3 devices to write with no --yes throws
// exit_bad_input with "apply would write to 3 devices; add --yes to go ahead" when what is
// "apply".
void check_confirmed_by_user(const Command_input &input, int devices, const QString &what)
{
    if (devices > 1 && !confirmed_by_yes(input))
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1 would write to %2 devices; add --yes to go ahead")
                .arg(what)
                .arg(devices));
}

// Every outcome except done and left_alone maps to a non-zero status; shared_hardware and failed
// both count as bad input.
int exit_status_of(Fleet_result::Outcome outcome)
{
    switch (outcome) {
    case Fleet_result::Outcome::no_answer:
        return exit_not_found;
    case Fleet_result::Outcome::refused:
        return exit_credentials_refused;
    case Fleet_result::Outcome::not_confirmed:
        return exit_not_confirmed;
    case Fleet_result::Outcome::shared_hardware:
    case Fleet_result::Outcome::failed:
        return exit_bad_input;
    case Fleet_result::Outcome::done:
    case Fleet_result::Outcome::left_alone:
        break;
    }
    return exit_done;
}

// The status is the largest code met, so the codes' numeric order ranks how bad they are. With the
// numbers the help text lists, one refused device (2) and one not confirmed (4) give 4; an empty
// list gives exit_done.
int report_fleet(const QList<Fleet_result> &results, bool json, bool show_settings)
{
    int status = exit_done;
    QJsonArray array;
    for (const Fleet_result &result : results) {
        status = qMax(status, exit_status_of(result.outcome));
        // In text mode a failure always goes to stderr; a done device is printed only without
        // show_settings, because then the caller prints its settings instead.
        if (json)
            array.append(result_to_json(result, show_settings));
        else if (!reported_as_done(result.outcome))
            print_error(result_line(result));
        else if (!show_settings)
            print_line(result_line(result));
    }
    // The array is printed once after the loop, so an empty result list still prints an empty JSON
    // array.
    if (json)
        print_out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    return status;
}

// Failure: "DEVICE: word: detail" on stderr with that outcome's status. Success: "DEVICE: detail",
// plus "; now at ADDRESS" when the device moved, on stdout.
int report_single(const Fleet_result &result)
{
    const QString device = device_label(result.device);
    if (!reported_as_done(result.outcome)) {
        print_error(
            QStringLiteral("%1: %2: %3").arg(device, outcome_word(result.outcome), result.detail));
        return exit_status_of(result.outcome);
    }
    QString line = QStringLiteral("%1: %2").arg(device, result.detail);
    if (!result.now_at.isEmpty())
        line += QStringLiteral("; now at %1").arg(result.now_at);
    print_line(line);
    return exit_done;
}

// A record is returned whenever one exists, whatever the outcome; only its absence is turned into
// an error.
Settings_record record_of_single(const Fleet_result &result, const QString &user)
{
    if (result.record)
        return *result.record;
    const QString device = device_label(result.device);
    switch (result.outcome) {
    // The message names the user that was refused, so the caller passes the user name it logged in
    // with.
    case Fleet_result::Outcome::refused:
        throw Cli_error(exit_credentials_refused,
            QStringLiteral("%1 refused user \"%2\"; log in with --user NAME and the password in "
                           "VESK_PASSWORD")
                .arg(device, user));
    case Fleet_result::Outcome::no_answer:
        // Silence is no verdict on the credentials: the right ones would meet it too.
        throw Cli_error(exit_not_found,
            QStringLiteral("%1 did not answer the read: it may be restarting or have a new "
                           "address, or a firewall may drop its replies; search again (see NOTES "
                           "in vesk-finder-cli(1))")
                .arg(device));
    // A done or left_alone outcome with no record would map to exit_done, so it becomes
    // exit_not_found: the command never ends with 0 when it has no record to show.
    default:
        throw Cli_error(exit_status_of(result.outcome) == exit_done
                ? exit_not_found
                : Exit_code(exit_status_of(result.outcome)),
            QStringLiteral("%1: %2").arg(device, result.detail));
    }
}
