/*
 * Runs one command across many devices in a fixed order of phases: pick, read, send, confirm,
 * report. The constructor puts the credentials in force process-wide and installs a Ctrl-C
 * handler. pick does one search and collects each device once, whether it was named or matched by
 * the filter. read and the send methods each use one batch exchange for the whole fleet. confirm
 * repeats searches until every written device lists as written or the wait ends, then read_back
 * checks the written parts. report turns every Fleet_result into output and returns the worst exit
 * status.
 */
#include "fleet.h"

#include "batch_exchange.h"
#include "cli_error.h"
#include "config_block.h"
#include "credentials.h"
#include "device_filter.h"
#include "frame_builders.h"
#include "shared_texts.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Set only by the signal handler and reset by the constructor. read checks it before any write and
// confirm checks it between search rounds. A volatile sig_atomic_t is the type a handler may
// portably write.
volatile std::sig_atomic_t interrupted = 0;

// C linkage, as std::signal expects of a handler. It only sets the flag, so Ctrl-C stops the run
// at its next check and never in the middle of a batch exchange.
extern "C" void note_interrupt(int)
{
    interrupted = 1;
}

// Uses the Windows CRT or the POSIX call for the same test.
bool stderr_is_a_terminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

// One line on stderr, rewritten in place, while the tool works; nothing when stderr is not
// a terminal, so that logs and pipes stay clean.
void show_progress(const QString &text)
{
    // Static, so the terminal test runs once per process and not on every progress update.
    static const bool on_terminal = stderr_is_a_terminal();
    if (!on_terminal)
        return;
    // "\r" returns to the start of the line and ESC[K erases to its end, so each call overwrites
    // the previous progress text instead of appending to it.
    std::fprintf(stderr, "\r\033[K%s", qPrintable(text));
    // An empty text only clears the line. Callers do this before printing results or errors, so no
    // progress text is left mixed in with them.
    if (text.isEmpty())
        std::fprintf(stderr, "\r");
    // The line has no newline, so it is flushed to make it show at once.
    std::fflush(stderr);
}

// These names are used when the options are declared, when picks_a_fleet tests them and when pick
// reads them, so all three must stay the same.
const QString all_word = QStringLiteral("all");
const QString name_word = QStringLiteral("name");
const QString in_word = QStringLiteral("in");
const QString yes_word = QStringLiteral("yes");

Batch_device batch_device(const Discovered_device &device)
{
    // The batch exchange needs only the address, the hardware address and the interface index to
    // reach a device.
    return { device.address, device.hardware_hex, device.interface_index };
}

// The name as the device sent it when unchanged, so that bytes which are not UTF-8 survive.
QString name_field(const Settings_record &wanted, const Discovered_device &device)
{
    // The raw hex is reused only when it has the full field length, two hex digits per byte.
    // Otherwise, or when the name changed, the text is encoded into a field of name_field_bytes.
    if (wanted.name == device.name && device.name_field_hex.size() == 2 * name_field_bytes)
        return device.name_field_hex;
    return text_to_hex_field(wanted.name, name_field_bytes);
}

// The device as this search lists it: at the wanted address when it answers from several.
std::optional<Discovered_device> listed(const Device_search &search, const Fleet_write &write)
{
    std::optional<Discovered_device> found;
    for (const Discovered_device &device : search.devices()) {
        if (device.hardware_hex != write.wanted.hardware_hex)
            continue;
        if (!found || device.address == write.wanted.address)
            found = device;
    }
    return found;
}

bool listed_as_written(
    const Discovered_device &device, const Settings_record &wanted, const Record_parts &parts)
{
    // The address counts as taken when no IP part was written, or when DHCP is wanted, since its
    // address cannot be foreseen, or when the listed address is the wanted one.
    const bool address_taken = !parts.ip || wanted.dhcp || device.address == wanted.address;
    const bool name_taken = !parts.name || device.name == wanted.name;
    return address_taken && name_taken;
}

QString outcome_word(Fleet_result::Outcome outcome)
{
    switch (outcome) {
    case Fleet_result::Outcome::done:
        return QStringLiteral("done");
    case Fleet_result::Outcome::no_answer:
        return QStringLiteral("did not answer");
    case Fleet_result::Outcome::refused:
        return QStringLiteral("refused");
    case Fleet_result::Outcome::not_confirmed:
        return QStringLiteral("written but not confirmed");
    case Fleet_result::Outcome::left_alone:
        return QStringLiteral("left alone");
    }
    // Reached only for a value outside the five named outcomes.
    return {};
}

// report keeps the largest of these values, so the ranking is the numeric order of the codes. For
// example, a run with one refused device and one unconfirmed device exits with exit_not_confirmed
// (4) rather than exit_credentials_refused (2). done and left_alone both give exit_done.
int exit_status_of(Fleet_result::Outcome outcome)
{
    switch (outcome) {
    case Fleet_result::Outcome::no_answer:
        return exit_not_found;
    case Fleet_result::Outcome::refused:
        return exit_credentials_refused;
    case Fleet_result::Outcome::not_confirmed:
        return exit_not_confirmed;
    default:
        return exit_done;
    }
}

QJsonObject result_to_json(const Fleet_result &result, bool with_settings)
{
    // The full record is used when settings are wanted and a read gave one. Otherwise only the
    // three identifying fields are used. detail and now_at are added only when non-empty, so a
    // script must treat them as optional keys.
    QJsonObject object = with_settings && result.record
        ? record_to_json(*result.record)
        : QJsonObject {
              { "address", result.device.address },
              { "name", result.device.name },
              { "hardware_address", hardware_address_display(result.device.hardware_hex) },
          };
    object.insert(QStringLiteral("result"), outcome_word(result.outcome));
    if (!result.detail.isEmpty())
        object.insert(QStringLiteral("detail"), result.detail);
    if (!result.now_at.isEmpty())
        object.insert(QStringLiteral("now_at"), result.now_at);
    return object;
}

// "192.168.1.50 (0A-1B-2C-3D-4E-5F) Line 3: applied; now at 10.0.0.7", with the outcome
// named unless the detail says it.
QString result_line(const Fleet_result &result)
{
    // The device name goes through printable_text because it is whatever the device sent. A done
    // result with a detail shows the detail alone, for example "applied". Another result with no
    // detail shows just the outcome word. The rest show both, for example "refused: refused user
    // "admin"".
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

} // namespace

QList<QCommandLineOption> fleet_options(bool writes)
{
    // Every command gets the three picking options. Only commands that write get --yes, so a
    // read-only command rejects it.
    QList<QCommandLineOption> options {
        { all_word, QStringLiteral("Every device that answers the search.") },
        { name_word,
            QStringLiteral("The devices whose name matches PATTERN (shell-style: * ? [...])."),
            QStringLiteral("PATTERN") },
        { in_word,
            QStringLiteral("The devices whose address lies in NETWORK/PREFIX, e.g. "
                           "192.168.1.0/24."),
            QStringLiteral("NETWORK/PREFIX") },
    };
    if (writes)
        options.append({ yes_word,
            QStringLiteral("Confirm a write to more than one device (or the erasing "
                           "of a factory reset).") });
    return options;
}

bool picks_a_fleet(const Command_input &input)
{
    // optionNames lists only the options that appeared on the command line, so a pattern or
    // network that is given but empty still counts as picking a fleet.
    const QStringList given = input.parser.optionNames();
    return given.contains(all_word) || given.contains(name_word) || given.contains(in_word);
}

// The wait is read only for commands that write, since only they run confirm. m_yes is false for
// any read-only command.
Fleet_run::Fleet_run(const Command_input &input, bool writes)
    : m_wait_seconds(writes ? wait_seconds(input) : 0)
    , m_yes(writes && input.parser.isSet(yes_word))
    , m_input(input)
{
    // The credentials go into the process-wide current values, because the frame builders and
    // batch exchanges call current_credentials and current_username instead of receiving them.
    const Credentials credentials = Credentials::from_options(input.parser);
    m_user = credentials.user();
    set_current_username(credentials.user());
    set_current_password(credentials.password());
    // Clearing the flag stops an interrupt from an earlier run in the same process from stopping
    // this one. Ctrl-C is caught only from here on.
    interrupted = 0;
    std::signal(SIGINT, note_interrupt);
}

QList<Discovered_device> Fleet_run::pick(const QStringList &named, bool by_hardware_address)
{
    // The filter is built and checked before the search. A malformed --in fails with
    // exit_bad_input without any network traffic.
    Device_filter filter;
    if (m_input.parser.optionNames().contains(all_word))
        filter.match_all();
    if (const auto pattern = option_value(m_input, name_word))
        filter.set_name_pattern(*pattern);
    if (const auto network = option_value(m_input, in_word);
        network && !filter.set_network(*network))
        throw Cli_error(exit_bad_input,
            QStringLiteral("--in %1: not a NETWORK/PREFIX such as 192.168.1.0/24").arg(*network));
    // Named devices are parsed before the search as well.
    QList<Device_selector> selectors;
    for (const QString &text : named)
        selectors.append(Device_selector::parse(text));

    show_progress(QStringLiteral("searching"));
    // A single search serves both the named devices and the filter, so picking costs one search
    // window however many selectors there are.
    Device_search search;
    search.run();
    QList<Discovered_device> picked;
    // Duplicates are dropped by hardware address, so a device that is both named and matched is
    // picked once. The order is the named devices as given, then the filter's matches in the order
    // the search lists them.
    const auto pick_once = [&picked](const Discovered_device &device) {
        for (const Discovered_device &other : std::as_const(picked)) {
            if (other.hardware_hex == device.hardware_hex)
                return;
        }
        picked.append(device);
    };
    for (const Device_selector &selector : std::as_const(selectors))
        pick_once(search.find(selector));
    for (const Discovered_device &device : search.devices()) {
        if (filter.matches(device.address, device.name))
            pick_once(device);
    }
    // The progress line is cleared before the not-found error can be printed.
    show_progress(QString());
    if (picked.isEmpty())
        throw Cli_error(exit_not_found, QStringLiteral("no device that answered matches"));
    // The sort compares the hex text, which gives the same order on every run over the same set of
    // devices. That lets assign hand out repeatable addresses.
    if (by_hardware_address)
        std::sort(picked.begin(), picked.end(),
            [](const Discovered_device &a, const Discovered_device &b) {
                return a.hardware_hex < b.hardware_hex;
            });
    return picked;
}

void Fleet_run::check_confirmed_by_user(int devices, const QString &what) const
{
    // A single device never needs --yes. For example, 3 picked devices without --yes gives "serial
    // would write to 3 devices; add --yes to go ahead".
    if (devices > 1 && !m_yes)
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1 would write to %2 devices; add --yes to go ahead")
                .arg(what)
                .arg(devices));
}

QList<Fleet_result> Fleet_run::read(const QList<Discovered_device> &devices)
{
    QList<Batch_device> targets;
    for (const Discovered_device &device : devices)
        targets.append(batch_device(device));
    // reads.at(i) is taken as the answer of devices.at(i), so the batch must return one entry per
    // target, in target order.
    const QList<Batch_read> reads
        = Batch_exchange().read_blocks(targets, current_credentials(), [](int answered, int total) {
              // Redrawn as answers arrive, for example "reading 12/40".
              show_progress(QStringLiteral("reading %1/%2").arg(answered).arg(total));
          });
    show_progress(QString());
    QList<Fleet_result> results;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // A device starts as done. Only one that answered with a block gets a record, which is
        // what later marks it for a write.
        Fleet_result result { devices.at(i), Fleet_result::Outcome::done, {}, {}, {} };
        const Batch_read &read = reads.at(i);
        if (read.outcome == Batch_read::Outcome::block) {
            result.record = record_from_block(read.block, devices.at(i));
        } else if (read.outcome == Batch_read::Outcome::refused) {
            result.outcome = Fleet_result::Outcome::refused;
            result.detail = QStringLiteral("refused user \"%1\"").arg(m_user);
        } else {
            result.outcome = Fleet_result::Outcome::no_answer;
            result.detail = QStringLiteral("answered the search but not the read");
        }
        results.append(result);
    }
    // Checked after the read but before any send, so Ctrl-C during picking or reading ends the run
    // with nothing written.
    if (interrupted)
        throw Cli_error(exit_interrupted, QStringLiteral("interrupted; nothing was written"));
    return results;
}

void Fleet_run::send_settings(const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    QList<Batch_device> targets;
    QStringList frames;
    // Every frame is built before anything is sent. A frame that cannot be built aborts the whole
    // write with exit_bad_input, so no device in the fleet is half-written.
    try {
        for (const Fleet_write &write : writes) {
            const Discovered_device &device = results.at(write.result).device;
            const Settings_record &wanted = write.wanted;
            // The pair in force stays the one the device stores.
            const Settings_frame_values values { wanted.dhcp ? dhcp_allocation : static_allocation,
                wanted.address, wanted.default_gateway, wanted.subnet_mask,
                name_field(wanted, device), current_username(), current_password() };
            frames.append(build_settings_frame(device.hardware_hex, current_credentials(), values));
            targets.append(batch_device(device));
        }
    } catch (const std::exception &error) {
        throw Cli_error(exit_bad_input,
            QStringLiteral("a settings frame cannot be built (%1); nothing was written")
                .arg(QString::fromUtf8(error.what())));
    }
    show_progress(QStringLiteral("writing %1 devices").arg(writes.size()));
    // One burst for all the devices. Whether each took the write is found out only by confirm.
    Batch_exchange().send_settings(targets, frames, current_credentials());
}

void Fleet_run::send_serial(const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    // Every write is checked before any frame is built. An empty payload means the wanted mode has
    // no serial encoding, and one such device stops the whole serial write.
    for (const Fleet_write &write : writes) {
        const Settings_record &wanted = write.wanted;
        if (serial_payload(wanted.baud_index, wanted.mode_index, wanted.flow_index).isEmpty())
            throw Cli_error(exit_bad_input,
                QStringLiteral("%1: work mode %2 cannot be written; give --mode; nothing was "
                               "written")
                    .arg(device_label(results.at(write.result).device))
                    .arg(wanted.mode_index));
    }
    // The lambda captures nothing. The credentials are fetched as each frame is built, so they are
    // the ones the constructor put in force.
    send_each(results, writes, QStringLiteral("writing"),
        [](const Discovered_device &device, const Settings_record &wanted) {
            return build_serial_frame(device.hardware_hex, current_credentials(), wanted.baud_index,
                wanted.mode_index, wanted.flow_index);
        });
}

void Fleet_run::send_restart(const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    send_each(results, writes, QStringLiteral("restarting"),
        [](const Discovered_device &device, const Settings_record &) {
            return build_command_frame(
                device.hardware_hex, Command_code::restart, current_credentials());
        });
}

// frames.at(i) pairs with targets.at(i). Unlike send_settings, an exception from frame_of is not
// turned into a Cli_error here.
void Fleet_run::send_each(const QList<Fleet_result> &results, const QList<Fleet_write> &writes,
    const QString &doing, const Frame_maker &frame_of)
{
    QList<Batch_device> targets;
    QStringList frames;
    for (const Fleet_write &write : writes) {
        const Discovered_device &device = results.at(write.result).device;
        frames.append(frame_of(device, write.wanted));
        targets.append(batch_device(device));
    }
    show_progress(QStringLiteral("%1 %2 devices").arg(doing).arg(writes.size()));
    Batch_exchange().send(targets, frames);
}

void Fleet_run::confirm(QList<Fleet_result> &results, const QList<Fleet_write> &writes,
    const Record_parts &parts, const QString &done_text)
{
    // Each written device is first marked unconfirmed with the timeout text. Only those that list
    // as written and pass read_back are overwritten, so the others keep this result.
    for (const Fleet_write &write : writes) {
        results[write.result].outcome = Fleet_result::Outcome::not_confirmed;
        results[write.result].detail
            = QStringLiteral("it did not answer a search within %1 s").arg(m_wait_seconds);
    }
    QList<Fleet_write> unlisted = writes;
    QList<QPair<Fleet_write, Discovered_device>> found;
    // One deadline spans all search rounds. Each Device_search::run adds its own window, so the
    // total time can pass --wait by up to one search.
    const QDeadlineTimer deadline { std::chrono::seconds(m_wait_seconds) };
    // At least one search, however short the wait.
    do {
        // On Ctrl-C, only devices not yet listed get the interrupted text. Devices already found
        // are still read back below.
        if (interrupted) {
            for (const Fleet_write &write : std::as_const(unlisted))
                results[write.result].detail
                    = QStringLiteral("interrupted before it was confirmed");
            break;
        }
        show_progress(QStringLiteral("confirming: %1/%2 answer as written")
                          .arg(found.size())
                          .arg(writes.size()));
        Device_search search;
        search.run();
        // Iterating backwards lets removeAt drop an entry without shifting the ones still to be
        // visited.
        for (qsizetype i = unlisted.size() - 1; i >= 0; --i) {
            const auto device = listed(search, unlisted.at(i));
            if (device && listed_as_written(*device, unlisted.at(i).wanted, parts)) {
                found.append({ unlisted.at(i), *device });
                unlisted.removeAt(i);
            }
        }
    } while (!unlisted.isEmpty() && !deadline.hasExpired());
    read_back(results, found, parts, done_text);
    show_progress(QString());
}

void Fleet_run::read_back(QList<Fleet_result> &results,
    const QList<QPair<Fleet_write, Discovered_device>> &found, const Record_parts &parts,
    const QString &done_text)
{
    // compare is false when no part was written, as for a command frame. In that case no read is
    // sent, default entries only keep the indices aligned, and every found device counts as done.
    const bool compare = parts.ip || parts.name || parts.serial;
    QList<Batch_device> targets;
    for (const auto &[write, device] : found)
        targets.append(batch_device(device));
    const QList<Batch_read> reads = compare
        ? Batch_exchange().read_blocks(targets, current_credentials())
        : QList<Batch_read>(found.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto &[write, device] = found.at(i);
        Fleet_result &result = results[write.result];
        if (device.address != result.device.address)
            result.now_at = device.address;
        // A device that listed as written but would not answer the read stays not_confirmed, now
        // with the read failure as its detail.
        if (compare && reads.at(i).outcome != Batch_read::Outcome::block) {
            result.detail = QStringLiteral("it did not answer a read as user \"%1\"").arg(m_user);
            continue;
        }
        // Only the given parts are compared, so fields a command does not write cannot make it
        // fail.
        const QStringList differences = compare
            ? record_differences(write.wanted, record_from_block(reads.at(i).block, device), parts)
            : QStringList {};
        result.outcome = differences.isEmpty() ? Fleet_result::Outcome::done
                                               : Fleet_result::Outcome::not_confirmed;
        result.detail = differences.isEmpty() ? done_text : differences.join(QStringLiteral("; "));
    }
}

int Fleet_run::report(const QList<Fleet_result> &results, bool json, bool show_settings)
{
    // status starts at exit_done and only rises, so an empty list exits 0.
    int status = exit_done;
    QJsonArray array;
    for (const Fleet_result &result : results) {
        status = qMax(status, exit_status_of(result.outcome));
        if (json) {
            array.append(result_to_json(result, show_settings));
        } else if (result.outcome == Fleet_result::Outcome::done
            || result.outcome == Fleet_result::Outcome::left_alone) {
            // With show_settings the caller has already printed the records, so done devices print
            // no line. Failures still go to stderr.
            if (!show_settings)
                print_line(result_line(result));
        } else {
            print_error(result_line(result));
        }
    }
    if (json)
        print_out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    return status;
}
