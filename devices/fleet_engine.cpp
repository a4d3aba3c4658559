/*
 * Runs one operation over many devices: pick finds them by a discovery search, read fetches their
 * settings in one batch, send_settings, send_serial or send_command transmit frames, and confirm
 * or confirm_command watch later searches until each answers as expected. Outcomes live in a list
 * of Fleet_result that each Fleet_write names by index. read needs the search run by pick for its
 * shared-hardware check. The send methods record what they sent so that confirm can resend it, and
 * confirm clears that record at its end. Every Batch_exchange and every search request draws on
 * the one m_pacer.
 */
#include "fleet_engine.h"

#include "batch_exchange.h"
#include "config_block.h"
#include "device_failure.h"
#include "device_filter.h"
#include "discovery_reply.h"
#include "frame_builders.h"

#include <QDeadlineTimer>
#include <QSet>

#include <algorithm>

namespace {

Batch_device batch_device(const Discovered_device &device)
{
    return { device.address, device.hardware_hex, device.interface_index };
}

// The name as the device sent it when unchanged, so that bytes which are not UTF-8 survive.
QString name_field(const Settings_record &wanted, const Discovered_device &device)
{
    // The device's own bytes are sent back only when the wanted record holds no full raw name
    // field, the name is unchanged and the device sent a full-length field; otherwise the field is
    // built from the wanted record.
    if (wanted.name_field_hex.size() == 2 * name_field_bytes || wanted.name != device.name
        || device.name_field_hex.size() != 2 * name_field_bytes)
        return name_field_of(wanted);
    return device.name_field_hex;
}

// The device as this search lists it: at the wanted address when it answers from several.
std::optional<Discovered_device> listed(const Device_search &search, const Fleet_write &write)
{
    std::optional<Discovered_device> found;
    for (const Discovered_device &device : search.devices()) {
        if (device.hardware_hex != write.wanted.hardware_hex)
            continue;
        // An entry at the wanted address wins; with none there, the first one listed, which is the
        // lowest address since a search sorts its list.
        if (!found || device.address == write.wanted.address)
            found = device;
    }
    return found;
}

bool listed_as_written(
    const Discovered_device &device, const Settings_record &wanted, const Record_parts &parts)
{
    // A DHCP device's new address cannot be known beforehand, so any address counts; a part that
    // was not written always counts as taken.
    const bool address_taken = !parts.ip || wanted.dhcp || device.address == wanted.address;
    const bool name_taken = !parts.name || device.name == wanted.name;
    return address_taken && name_taken;
}

// Seen in the listing as it was before the write: it did not take it.
bool listed_as_before(
    const Discovered_device &device, const Fleet_result &result, const Record_parts &parts)
{
    // Without a record read before the write there is nothing to compare, so the device is never
    // taken as unchanged.
    return result.record && listed_as_written(device, *result.record, parts);
}

QString old_settings_text(const QString &address)
{
    return QStringLiteral("answers at %1 with the old settings: it did not take the write")
        .arg(address);
}

QList<Fleet_write> writes_of(const QList<Fleet_write> &sent, const QList<Fleet_write> &chosen)
{
    QList<Fleet_write> writes;
    for (const Fleet_write &write : sent) {
        // The entry comes from the sent list, not from chosen, so a resend repeats the settings
        // first sent; chosen only picks which results.
        if (std::any_of(chosen.cbegin(), chosen.cend(),
                [&write](const Fleet_write &other) { return other.result == write.result; }))
            writes.append(write);
    }
    return writes;
}

// What is known of a device that answers again after a restart or a reset.
QString answer_after_command(const Discovered_device &before, const Discovered_device &now,
    bool seen_silent, Command_code code)
{
    const bool reset = code == Command_code::factory_reset;
    const QString sent
        = reset ? QStringLiteral("factory reset sent") : QStringLiteral("restart sent");
    if (seen_silent)
        return sent + QStringLiteral("; it went silent and answers again");
    // Without a silent gap, a changed address or name is the only sign that the command acted.
    if (now.address != before.address || now.name != before.name)
        return sent + QStringLiteral("; it answers with other settings");
    return sent
        + (reset ? QStringLiteral("; it answers as before, so whether it was reset is not known")
                 : QStringLiteral("; it was not seen silent, so whether it restarted is not "
                                  "known"));
}

QList<Batch_device> batch_devices_of(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    QList<Batch_device> targets;
    for (const Fleet_write &write : writes)
        targets.append(batch_device(results.at(write.result).device));
    return targets;
}

[[noreturn]] void refuse_frame(const Discovered_device &device, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value,
        QStringLiteral("%1: %2; nothing was written").arg(device_label(device), why));
}

} // namespace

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
    case Fleet_result::Outcome::shared_hardware:
        return QStringLiteral("not written");
    case Fleet_result::Outcome::failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// Until set_stored_pair is called, the pair to store equals the pair in force, so a settings frame
// keeps the device's current credentials.
Fleet_engine::Fleet_engine(
    const QString &user, const QString &password, int wait_seconds, const Fleet_hooks &hooks)
    : m_user(user)
    , m_password(password)
    , m_stored_user(user)
    , m_stored_password(password)
    , m_wait_seconds(wait_seconds)
    , m_hooks(hooks)
{
}

Credential_pair Fleet_engine::pair() const
{
    return { m_user, m_password };
}

Credential_pair Fleet_engine::stored_pair() const
{
    return { m_stored_user, m_stored_password };
}

void Fleet_engine::set_stored_pair(const QString &user, const QString &password)
{
    m_stored_user = user;
    m_stored_password = password;
}

void Fleet_engine::tell(const QString &text) const
{
    if (m_hooks.progress)
        m_hooks.progress(text);
}

bool Fleet_engine::cancelled() const
{
    // With no hook there is no progress text and the run is never cancelled.
    return m_hooks.cancelled && m_hooks.cancelled();
}

QList<Discovered_device> Fleet_engine::pick(
    const QList<Device_selector> &selectors, const Device_filter &filter, bool by_hardware_address)
{
    tell(QStringLiteral("searching"));
    pace_search_request();
    m_search.run();
    QList<Discovered_device> picked;
    // A device named twice, or named and also matched by the filter, is kept once at its first
    // place: selector order first, then search order.
    const auto pick_once = [&picked](const Discovered_device &device) {
        for (const Discovered_device &other : std::as_const(picked)) {
            if (other.hardware_hex == device.hardware_hex)
                return;
        }
        picked.append(device);
    };
    for (const Device_selector &selector : selectors)
        pick_once(m_search.find(selector));
    for (const Discovered_device &device : m_search.devices()) {
        if (filter.matches(device.address, device.name))
            pick_once(device);
    }
    tell(QString());
    if (picked.isEmpty())
        throw Device_failure(
            Device_failure::Kind::not_found, QStringLiteral("no device that answered matches"));
    // Otherwise the order is the one pick_once built.
    if (by_hardware_address)
        std::sort(picked.begin(), picked.end(),
            [](const Discovered_device &a, const Discovered_device &b) {
                return a.hardware_hex < b.hardware_hex;
            });
    return picked;
}

QList<Fleet_result> Fleet_engine::read(const QList<Discovered_device> &devices)
{
    QList<Fleet_result> results;
    QList<Batch_device> targets;
    QList<int> read_results;
    for (const Discovered_device &device : devices) {
        Fleet_result result { device, Fleet_result::Outcome::done, {}, {}, {} };
        // A device sharing its hardware address is reported and never becomes a read target;
        // read_results maps each read back to its result, since reads come back in target order
        // only.
        if (const auto refusal = m_search.clone_refusal(device.hardware_hex)) {
            result.outcome = Fleet_result::Outcome::shared_hardware;
            result.detail = *refusal;
        } else {
            read_results.append(int(results.size()));
            targets.append(batch_device(device));
        }
        results.append(result);
    }
    const QList<Batch_read> reads
        = Batch_exchange(&m_pacer).read_blocks(targets, pair(), [this](int answered, int total) {
              tell(QStringLiteral("reading %1/%2").arg(answered).arg(total));
          });
    tell(QString());
    for (qsizetype i = 0; i < reads.size(); ++i) {
        Fleet_result &result = results[read_results.at(i)];
        const Batch_read &read = reads.at(i);
        if (read.outcome == Batch_read::Outcome::block) {
            result.record = record_from_block(read.block, result.device);
        } else if (read.outcome == Batch_read::Outcome::two_devices) {
            // The search saw one address; the read met two blocks for the hardware address.
            result.outcome = Fleet_result::Outcome::shared_hardware;
            result.detail = QStringLiteral("two devices answered the read for hardware address "
                                           "%1: they share it, and a frame meant for one would "
                                           "change both; nothing is written to it")
                                .arg(hardware_address_display(result.device.hardware_hex));
        } else if (read.outcome == Batch_read::Outcome::refused) {
            result.outcome = Fleet_result::Outcome::refused;
            result.detail = QStringLiteral("refused user \"%1\"").arg(m_user);
        } else {
            result.outcome = Fleet_result::Outcome::no_answer;
            result.detail = QStringLiteral("answered the search but not the read");
        }
    }
    // Checked once the reads are over, when only reads have been sent; the cancelled kind lets
    // front ends tell a stop from a failure.
    if (cancelled())
        throw Device_failure(
            Device_failure::Kind::cancelled, QStringLiteral("interrupted; nothing was written"));
    return results;
}

void Fleet_engine::send_settings(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    transmit_settings(results, writes);
    // Remembered for resend; confirm clears these lists, so it must follow the send it confirms.
    m_settings_sent += writes;
}

void Fleet_engine::send_serial(const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    transmit_serial(results, writes);
    m_serial_sent += writes;
}

void Fleet_engine::transmit_settings(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    QStringList frames;
    for (const Fleet_write &write : writes) {
        const Discovered_device &device = results.at(write.result).device;
        const Settings_record &wanted = write.wanted;
        if (const auto refusal = ip_settings_refusal_of(wanted))
            refuse_frame(device, *refusal);
        // All frames are built before any is sent, so a refusal or a failing builder throws before
        // this batch sends a frame. Each frame is authorised with the pair in force and carries
        // the stored pair as the credentials to keep.
        try {
            const Settings_frame_values values { wanted.dhcp ? dhcp_allocation : static_allocation,
                wanted.address, wanted.default_gateway, wanted.subnet_mask,
                name_field(wanted, device), m_stored_user, m_stored_password };
            frames.append(build_settings_frame(device.hardware_hex, pair(), values));
        } catch (const std::exception &error) {
            refuse_frame(device,
                QStringLiteral("a settings frame cannot be built (%1)")
                    .arg(QString::fromUtf8(error.what())));
        }
    }
    tell(QStringLiteral("writing %1 devices").arg(writes.size()));
    Batch_exchange(&m_pacer).send_settings(batch_devices_of(results, writes), frames, pair());
}

void Fleet_engine::transmit_serial(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    QStringList frames;
    for (const Fleet_write &write : writes) {
        const Settings_record &wanted = write.wanted;
        if (const auto refusal = serial_refusal(wanted))
            refuse_frame(results.at(write.result).device, *refusal);
        frames.append(build_serial_frame(results.at(write.result).device.hardware_hex, pair(),
            wanted.baud_index, wanted.mode_index, wanted.flow_index));
    }
    tell(QStringLiteral("writing %1 devices").arg(writes.size()));
    Batch_exchange(&m_pacer).send(batch_devices_of(results, writes), frames);
}

void Fleet_engine::send_command(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes, Command_code code)
{
    QStringList frames;
    // Command frames are not remembered, so confirm_command never resends them.
    for (const Fleet_write &write : writes)
        frames.append(
            build_command_frame(results.at(write.result).device.hardware_hex, code, pair()));
    tell(QStringLiteral("sending to %1 devices").arg(writes.size()));
    Batch_exchange(&m_pacer).send(batch_devices_of(results, writes), frames);
}

// The serial settings first, as on the first send: the settings frame may move the device.
void Fleet_engine::resend(const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    const QList<Fleet_write> serial = writes_of(m_serial_sent, writes);
    const QList<Fleet_write> settings = writes_of(m_settings_sent, writes);
    if (!serial.isEmpty())
        transmit_serial(results, serial);
    if (!settings.isEmpty())
        transmit_settings(results, settings);
    // Counted for every write passed in, even one that neither list holds, so each call brings it
    // nearer resend_limit.
    for (const Fleet_write &write : writes)
        ++m_resends[write.result];
}

bool Fleet_engine::may_resend(int result) const
{
    // A result never resent reads as count 0 through value().
    return m_resends.value(result) < resend_limit;
}

void Fleet_engine::pace_search_request()
{
    // The request is a frame on the segment too.
    m_pacer.take();
}

void Fleet_engine::confirm(QList<Fleet_result> &results, const QList<Fleet_write> &writes,
    const Record_parts &parts, const QString &done_text)
{
    for (const Fleet_write &write : writes) {
        // The failure text is set first: a device that never shows up keeps it.
        results[write.result].outcome = Fleet_result::Outcome::not_confirmed;
        results[write.result].detail
            = QStringLiteral("it did not answer a search within %1 s").arg(m_wait_seconds);
    }
    const QDeadlineTimer deadline { std::chrono::seconds(m_wait_seconds) };
    QList<Fleet_write> pending = writes;
    // The loop ends because a write comes back pending only while may_resend allows, and each
    // resend raises its count; each pass searches at least once, even after the deadline.
    while (!pending.isEmpty()) {
        const auto found = search_until_listed(results, pending, parts, deadline);
        pending = read_back(results, found, parts, done_text);
        if (cancelled())
            break;
        resend(results, pending);
    }
    // Cleared so that a later confirm does not resend frames from this one.
    m_settings_sent.clear();
    m_serial_sent.clear();
    m_resends.clear();
    tell(QString());
}

void Fleet_engine::confirm_command(
    QList<Fleet_result> &results, const QList<Fleet_write> &writes, Command_code code)
{
    const QString sent = code == Command_code::factory_reset ? QStringLiteral("factory reset sent")
                                                             : QStringLiteral("restart sent");
    for (const Fleet_write &write : writes) {
        results[write.result].outcome = Fleet_result::Outcome::not_confirmed;
        results[write.result].detail = sent
            + QStringLiteral("; it went silent and did not answer a search within %1 s")
                  .arg(m_wait_seconds);
    }
    QList<Fleet_write> unlisted = writes;
    QSet<int> silent;
    const QDeadlineTimer deadline { std::chrono::seconds(m_wait_seconds) };
    // The first search follows the frames at once: a device missing from it was silent.
    bool first = true;
    do {
        if (cancelled()) {
            for (const Fleet_write &write : std::as_const(unlisted))
                results[write.result].detail
                    = sent + QStringLiteral("; interrupted before it answered again");
            break;
        }
        tell(QStringLiteral("confirming: %1/%2 answer again")
                 .arg(writes.size() - unlisted.size())
                 .arg(writes.size()));
        pace_search_request();
        Device_search search;
        search.run();
        // Walking backwards lets removeAt drop an entry without skipping the next.
        for (qsizetype i = unlisted.size() - 1; i >= 0; --i) {
            Fleet_result &result = results[unlisted.at(i).result];
            const auto device = listed(search, unlisted.at(i));
            if (!device) {
                // Only the first search, sent right after the frames, can show a device silent;
                // one missing from a later search is simply not answering yet.
                if (first)
                    silent.insert(unlisted.at(i).result);
                continue;
            }
            result.outcome = Fleet_result::Outcome::done;
            result.detail = answer_after_command(
                result.device, *device, silent.contains(unlisted.at(i).result), code);
            // now_at is set only when the device answers from another address.
            if (device->address != result.device.address)
                result.now_at = device->address;
            unlisted.removeAt(i);
        }
        first = false;
    } while (!unlisted.isEmpty() && !deadline.hasExpired());
    tell(QString());
}

// Searches until every write is listed as written, the wait runs out or the user stops; a
// device listed as it was before gets its frames again while it may.
QList<QPair<Fleet_write, Discovered_device>> Fleet_engine::search_until_listed(
    QList<Fleet_result> &results, const QList<Fleet_write> &writes, const Record_parts &parts,
    const QDeadlineTimer &deadline)
{
    QList<Fleet_write> unlisted = writes;
    QList<QPair<Fleet_write, Discovered_device>> found;
    // At least one search, however short the wait.
    do {
        if (cancelled()) {
            for (const Fleet_write &write : std::as_const(unlisted))
                results[write.result].detail
                    = QStringLiteral("interrupted before it was confirmed");
            break;
        }
        tell(QStringLiteral("confirming: %1/%2 answer as written")
                 .arg(found.size())
                 .arg(writes.size()));
        pace_search_request();
        Device_search search;
        search.run();
        QList<Fleet_write> stale;
        int settled = 0; // seen as before, and sent their frames as often as they may be
        for (qsizetype i = unlisted.size() - 1; i >= 0; --i) {
            const Fleet_write write = unlisted.at(i);
            const auto device = listed(search, write);
            if (device && listed_as_written(*device, write.wanted, parts)) {
                found.append({ write, *device });
                unlisted.removeAt(i);
            } else if (device && listed_as_before(*device, results.at(write.result), parts)) {
                results[write.result].detail = old_settings_text(device->address);
                if (may_resend(write.result))
                    stale.append(write);
                else
                    ++settled;
            }
        }
        resend(results, stale);
        // Stops once every remaining device is settled, since more searches cannot change them.
        // Three unlisted with two settled and one not answering gives 2 against 3, so searching
        // goes on; an empty list gives 0 against 0 and stops.
        if (settled == unlisted.size())
            break;
    } while (!unlisted.isEmpty() && !deadline.hasExpired());
    return found;
}

QList<Fleet_write> Fleet_engine::read_back(QList<Fleet_result> &results,
    const QList<QPair<Fleet_write, Discovered_device>> &found, const Record_parts &parts,
    const QString &done_text)
{
    QList<Batch_device> targets;
    for (const auto &[write, device] : found)
        targets.append(batch_device(device));
    // The device keeps the stored pair from now on: the read back proves it.
    const QList<Batch_read> reads = parts.any()
        ? Batch_exchange(&m_pacer).read_blocks(targets, stored_pair())
        : QList<Batch_read>(found.size());
    QList<Fleet_write> stale;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto &[write, device] = found.at(i);
        Fleet_result &result = results[write.result];
        // Cleared when the device answers at its first address, so a now_at from an earlier pass
        // does not remain.
        result.now_at = device.address != result.device.address ? device.address : QString();
        // Without parts to check, nothing was read and the default-filled reads only keep the
        // indexes aligned. A failed read keeps the not_confirmed outcome set by confirm, with this
        // detail.
        if (parts.any() && reads.at(i).outcome != Batch_read::Outcome::block) {
            result.detail
                = QStringLiteral("it did not answer a read as user \"%1\"").arg(m_stored_user);
            continue;
        }
        const std::optional<Settings_record> read = parts.any()
            ? std::optional(record_from_block(reads.at(i).block, device))
            : std::nullopt;
        const QStringList differences
            = read ? record_differences(write.wanted, *read, parts) : QStringList {};
        result.outcome = differences.isEmpty() ? Fleet_result::Outcome::done
                                               : Fleet_result::Outcome::not_confirmed;
        result.detail = differences.isEmpty() ? done_text : differences.join(QStringLiteral("; "));
        // Only a read that differs from the wanted record but matches the record read before the
        // write counts as not taken and is resent; a read that differs from both keeps its list of
        // differences.
        if (differences.isEmpty() || !result.record
            || !record_differences(*result.record, *read, parts).isEmpty())
            continue;
        result.detail = old_settings_text(device.address);
        if (may_resend(write.result))
            stale.append(write);
    }
    return stale;
}
