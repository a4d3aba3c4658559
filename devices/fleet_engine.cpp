#include "fleet_engine.h"

#include "batch_exchange.h"
#include "config_block.h"
#include "device_failure.h"
#include "device_filter.h"
#include "frame_builders.h"
#include "shared_texts.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {

Batch_device batch_device(const Discovered_device &device)
{
    return { device.address, device.hardware_hex, device.interface_index };
}

// The name as the device sent it when unchanged, so that bytes which are not UTF-8 survive.
QString name_field(const Settings_record &wanted, const Discovered_device &device)
{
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
    const bool address_taken = !parts.ip || wanted.dhcp || device.address == wanted.address;
    const bool name_taken = !parts.name || device.name == wanted.name;
    return address_taken && name_taken;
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
    return {};
}

Fleet_engine::Fleet_engine(
    const QString &user, const QString &password, int wait_seconds, const Fleet_hooks &hooks)
    : m_user(user)
    , m_password(password)
    , m_stored_user(user)
    , m_stored_password(password)
    , m_wait_seconds(wait_seconds)
    , m_hooks(hooks)
{
    put_pair_in_force();
}

void Fleet_engine::put_pair_in_force() const
{
    set_current_username(m_user);
    set_current_password(m_password);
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
    return m_hooks.cancelled && m_hooks.cancelled();
}

QList<Discovered_device> Fleet_engine::pick(
    const QList<Device_selector> &selectors, const Device_filter &filter, bool by_hardware_address)
{
    tell(QStringLiteral("searching"));
    m_search.run();
    QList<Discovered_device> picked;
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
        if (const auto refusal = m_search.clone_refusal(device.hardware_hex)) {
            result.outcome = Fleet_result::Outcome::shared_hardware;
            result.detail = *refusal;
        } else {
            read_results.append(int(results.size()));
            targets.append(batch_device(device));
        }
        results.append(result);
    }
    put_pair_in_force();
    const QList<Batch_read> reads
        = Batch_exchange().read_blocks(targets, [this](int answered, int total) {
              tell(QStringLiteral("reading %1/%2").arg(answered).arg(total));
          });
    tell(QString());
    for (qsizetype i = 0; i < reads.size(); ++i) {
        Fleet_result &result = results[read_results.at(i)];
        const Batch_read &read = reads.at(i);
        if (read.outcome == Batch_read::Outcome::block) {
            result.record = record_from_block(read.block, result.device);
        } else if (read.outcome == Batch_read::Outcome::refused) {
            result.outcome = Fleet_result::Outcome::refused;
            result.detail = QStringLiteral("refused user \"%1\"").arg(m_user);
        } else {
            result.outcome = Fleet_result::Outcome::no_answer;
            result.detail = QStringLiteral("answered the search but not the read");
        }
    }
    if (cancelled())
        throw Device_failure(
            Device_failure::Kind::cancelled, QStringLiteral("interrupted; nothing was written"));
    return results;
}

void Fleet_engine::send_settings(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    // The frames authenticate with the pair in force when they are built: another engine
    // may have put its own in force since.
    put_pair_in_force();
    QStringList frames;
    for (const Fleet_write &write : writes) {
        const Discovered_device &device = results.at(write.result).device;
        const Settings_record &wanted = write.wanted;
        if (!wanted.dhcp) {
            if (const auto refusal = ip_settings_refusal_of(wanted))
                refuse_frame(device, *refusal);
        }
        try {
            const Settings_frame_values values { wanted.dhcp ? dhcp_allocation : static_allocation,
                wanted.address, wanted.default_gateway, wanted.subnet_mask,
                name_field(wanted, device), m_stored_user, m_stored_password };
            frames.append(build_settings_frame(device.hardware_hex, values));
        } catch (const std::exception &error) {
            refuse_frame(device,
                QStringLiteral("a settings frame cannot be built (%1)")
                    .arg(QString::fromUtf8(error.what())));
        }
    }
    tell(QStringLiteral("writing %1 devices").arg(writes.size()));
    Batch_exchange().send_settings(batch_devices_of(results, writes), frames);
}

void Fleet_engine::send_serial(const QList<Fleet_result> &results, const QList<Fleet_write> &writes)
{
    put_pair_in_force();
    QStringList frames;
    for (const Fleet_write &write : writes) {
        const Settings_record &wanted = write.wanted;
        if (const auto refusal = serial_refusal(wanted))
            refuse_frame(results.at(write.result).device, *refusal);
        frames.append(build_serial_frame(results.at(write.result).device.hardware_hex,
            wanted.baud_index, wanted.mode_index, wanted.flow_index));
    }
    tell(QStringLiteral("writing %1 devices").arg(writes.size()));
    Batch_exchange().send(batch_devices_of(results, writes), frames);
}

void Fleet_engine::send_command(
    const QList<Fleet_result> &results, const QList<Fleet_write> &writes, Command_code code)
{
    put_pair_in_force();
    QStringList frames;
    for (const Fleet_write &write : writes)
        frames.append(build_command_frame(results.at(write.result).device.hardware_hex, code));
    tell(QStringLiteral("sending to %1 devices").arg(writes.size()));
    Batch_exchange().send(batch_devices_of(results, writes), frames);
}

void Fleet_engine::confirm(QList<Fleet_result> &results, const QList<Fleet_write> &writes,
    const Record_parts &parts, const QString &done_text)
{
    for (const Fleet_write &write : writes) {
        results[write.result].outcome = Fleet_result::Outcome::not_confirmed;
        results[write.result].detail
            = QStringLiteral("it did not answer a search within %1 s").arg(m_wait_seconds);
    }
    QList<Fleet_write> unlisted = writes;
    QList<QPair<Fleet_write, Discovered_device>> found;
    const QDeadlineTimer deadline { std::chrono::seconds(m_wait_seconds) };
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
        Device_search search;
        search.run();
        for (qsizetype i = unlisted.size() - 1; i >= 0; --i) {
            const auto device = listed(search, unlisted.at(i));
            if (device && listed_as_written(*device, unlisted.at(i).wanted, parts)) {
                found.append({ unlisted.at(i), *device });
                unlisted.removeAt(i);
            }
        }
    } while (!unlisted.isEmpty() && !deadline.hasExpired());
    read_back(results, found, parts, done_text);
    tell(QString());
}

void Fleet_engine::read_back(QList<Fleet_result> &results,
    const QList<QPair<Fleet_write, Discovered_device>> &found, const Record_parts &parts,
    const QString &done_text)
{
    QList<Batch_device> targets;
    for (const auto &[write, device] : found)
        targets.append(batch_device(device));
    // The device keeps the stored pair from now on: the read back proves it.
    set_current_username(m_stored_user);
    set_current_password(m_stored_password);
    const QList<Batch_read> reads
        = parts.any() ? Batch_exchange().read_blocks(targets) : QList<Batch_read>(found.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto &[write, device] = found.at(i);
        Fleet_result &result = results[write.result];
        if (device.address != result.device.address)
            result.now_at = device.address;
        if (parts.any() && reads.at(i).outcome != Batch_read::Outcome::block) {
            result.detail
                = QStringLiteral("it did not answer a read as user \"%1\"").arg(m_stored_user);
            continue;
        }
        const QStringList differences = parts.any()
            ? record_differences(write.wanted, record_from_block(reads.at(i).block, device), parts)
            : QStringList {};
        result.outcome = differences.isEmpty() ? Fleet_result::Outcome::done
                                               : Fleet_result::Outcome::not_confirmed;
        result.detail = differences.isEmpty() ? done_text : differences.join(QStringLiteral("; "));
    }
}
