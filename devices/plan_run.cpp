/*
 * Carries out a plan in two steps that share m_results, which holds one Plan_result per plan row
 * in plan order. read_plant groups the rows by credential pair and reads each group on a worker
 * thread while a device search runs on the calling thread. It then keeps only the devices the
 * search found and works out each one's change. apply writes the devices whose outcome is changes
 * and confirms them group by group. Each group's members and fleet run index for index.
 * set_pace_us must come before read_plant, and apply relies on read_plant having settled every
 * group.
 */
#include "plan_run.h"

#include "device_failure.h"
#include "device_search.h"

#include <QThread>

#include <algorithm>
#include <exception>

namespace {

// The frames a device needs: the confirmation compares the parts they write.
enum class Frames { settings, serial, both };

// Sorts a change by which frames it carries, so that confirm is called once for each combination.
Frames frames_of(const Device_change &change)
{
    if (change.settings_frame && change.serial_frame)
        return Frames::both;
    return change.settings_frame ? Frames::settings : Frames::serial;
}

} // namespace

// The devices read and written with one pair: one engine, one batch read.
struct Plan_run::Pair_group
{
    // Rows share a group only when both user and password are equal.
    Device_pair pair;
    QList<int> members; // into the results, in the order of fleet
    std::unique_ptr<Fleet_engine> engine;
    // Index for index with members: the read fills it in the order planned_devices lists them, and
    // settle_group shrinks both lists together.
    QList<Fleet_result> fleet;
};

QString plan_outcome_word(Plan_result::Outcome outcome)
{
    switch (outcome) {
    case Plan_result::Outcome::unchanged:
        return QStringLiteral("unchanged");
    case Plan_result::Outcome::changes:
        return QStringLiteral("changes");
    case Plan_result::Outcome::changed:
        return QStringLiteral("changed");
    case Plan_result::Outcome::not_found:
        return QStringLiteral("not found");
    case Plan_result::Outcome::refused:
        return QStringLiteral("refused");
    case Plan_result::Outcome::no_answer:
        return QStringLiteral("did not answer");
    case Plan_result::Outcome::not_confirmed:
        return QStringLiteral("not confirmed");
    case Plan_result::Outcome::not_written:
        return QStringLiteral("not written");
    }
    // Reached only for a value outside the enumerators, and gives an empty word.
    return {};
}

Plan_run::Plan_run(
    const Plan &plan, const Pair_source &pairs, int wait_seconds, const Fleet_hooks &hooks)
    : m_plan(plan)
    , m_pairs(pairs)
    , m_wait_seconds(wait_seconds)
    , m_hooks(hooks)
{
}

Plan_run::~Plan_run() = default;

void Plan_run::tell(const QString &text) const
{
    // The progress hook is optional; with none set, the text is dropped.
    if (m_hooks.progress)
        m_hooks.progress(text);
}

void Plan_run::read_plant()
{
    make_groups();
    // Every frame names its device by hardware address, which the plan gives: the reads go
    // out while the search listens, so that a plan takes about as long as the search alone.
    // The search still decides which devices are there.
    std::exception_ptr read_failure;
    // The lambda holds this and read_failure by reference, so the thread is waited on along every
    // path below before either goes away.
    const std::unique_ptr<QThread> reader(QThread::create([this, &read_failure] {
        try {
            for (const auto &group : m_groups)
                group->fleet = group->engine->read(planned_devices(*group));
        } catch (...) {
            // An exception cannot cross the thread boundary, so it is kept here and rethrown on
            // the calling thread after wait.
            read_failure = std::current_exception();
        }
    }));
    reader->start();
    Device_search search;
    try {
        tell(QStringLiteral("searching"));
        search.run();
        tell(QString());
    } catch (...) {
        // Waits for the reads before rethrowing the search's own failure, which then takes the
        // place of any read failure.
        reader->wait();
        throw;
    }
    reader->wait();
    if (read_failure)
        std::rethrow_exception(read_failure);
    // Runs only after both the reads and the search have ended, since settling needs the search's
    // list and each group's reads.
    for (const auto &group : m_groups)
        settle_group(*group, search);
    check_changes(search);
}

void Plan_run::make_groups()
{
    // Cleared so that a second read_plant starts over with new groups and engines.
    m_results.clear();
    m_groups.clear();
    for (const Planned_device &row : std::as_const(m_plan.devices)) {
        const Device_pair pair = m_pairs(row.hardware_hex);
        auto group = std::find_if(m_groups.begin(), m_groups.end(), [&pair](const auto &g) {
            return g->pair.user == pair.user && g->pair.password == pair.password;
        });
        if (group == m_groups.end()) {
            m_groups.push_back(std::make_unique<Pair_group>());
            m_groups.back()->pair = pair;
            m_groups.back()->engine
                = std::make_unique<Fleet_engine>(pair.user, pair.password, m_wait_seconds, m_hooks);
            // The pace is taken from m_pace_us when the engine is made, which is why set_pace_us
            // must come before read_plant.
            m_groups.back()->engine->set_pace_us(m_pace_us);
            group = m_groups.end() - 1;
        }
        (*group)->members.append(int(m_results.size()));
        Plan_result result;
        result.row = row;
        m_results.append(result);
    }
}

QList<Discovered_device> Plan_run::planned_devices(const Pair_group &group) const
{
    QList<Discovered_device> devices;
    for (int member : group.members) {
        Discovered_device device;
        // Only the hardware address is filled in: frames name devices by it, so the first read
        // needs nothing from the search.
        device.hardware_hex = m_results.at(member).row.hardware_hex;
        devices.append(device);
    }
    return devices;
}

// Keeps the devices the search listed, each with the search's view of it (its address, its
// name as the device sent it, the interface it answered on); reads again those that were
// silent, on the interface they answered the search on; and works out each one's change.
void Plan_run::settle_group(Pair_group &group, const Device_search &search)
{
    QList<int> members;
    QList<Fleet_result> fleet;
    QList<qsizetype> silent;
    for (qsizetype i = 0; i < group.members.size(); ++i) {
        Plan_result &result = m_results[group.members.at(i)];
        result.device = search.find_hardware(result.row.hardware_hex);
        // A device that clone_refusal reports is neither read further nor written, and it leaves
        // the group.
        if (const auto refusal = search.clone_refusal(result.row.hardware_hex)) {
            result.outcome = Plan_result::Outcome::not_written;
            result.detail = *refusal;
            continue;
        }
        if (!result.device) {
            result.outcome = Plan_result::Outcome::not_found;
            result.detail = QStringLiteral("no device answered the search with this hardware "
                                           "address");
            continue;
        }
        // group.fleet at i belongs to group.members at i, because planned_devices built the reads
        // in that order.
        Fleet_result read = group.fleet.at(i);
        read.device = *result.device;
        if (read.record)
            read.record->name = result.device->name; // the block holds no name: the search's
        else if (read.outcome == Fleet_result::Outcome::no_answer) {
            // Records the position in the new fleet list, not in group.fleet, since dropped
            // devices shift the indices.
            silent.append(fleet.size());
        }
        members.append(group.members.at(i));
        fleet.append(read);
    }
    if (!silent.isEmpty()) {
        QList<Discovered_device> devices;
        for (qsizetype index : std::as_const(silent))
            devices.append(fleet.at(index).device);
        // The second read carries the search's view of each device, which the first read lacked;
        // its results are taken back in the same order as devices.
        const QList<Fleet_result> again = group.engine->read(devices);
        for (qsizetype k = 0; k < silent.size(); ++k)
            fleet[silent.at(k)] = again.at(k);
    }
    // From here on, members and fleet hold only the devices that were kept, and check_changes and
    // apply index into both.
    group.members = members;
    group.fleet = fleet;
    for (qsizetype i = 0; i < fleet.size(); ++i)
        take_read(m_results[members.at(i)], fleet.at(i));
}

void Plan_run::take_read(Plan_result &result, const Fleet_result &read) const
{
    result.detail = read.detail;
    // A refused read counts as refused whether or not a record came with it; any other read
    // without a record counts as no answer.
    if (read.outcome == Fleet_result::Outcome::refused) {
        result.outcome = Plan_result::Outcome::refused;
    } else if (!read.record) {
        result.outcome = Plan_result::Outcome::no_answer;
    } else {
        result.change = plan_change(m_plan, result.row, *read.record);
        // An empty change list means the device already holds the plan.
        result.outcome = result.change.changes.isEmpty() ? Plan_result::Outcome::unchanged
                                                         : Plan_result::Outcome::changes;
    }
}

void Plan_run::check_changes(const Device_search &search) const
{
    QList<Planned_change> changes;
    for (const auto &group : m_groups) {
        for (qsizetype i = 0; i < group->fleet.size(); ++i) {
            const Plan_result &result = m_results.at(group->members.at(i));
            // Only devices with a record take part; the pointers point into m_results and the
            // groups' fleets, which this call does not modify.
            if (group->fleet.at(i).record)
                changes.append({ &result.row, &*group->fleet.at(i).record, &result.change });
        }
    }
    // Checks the planned addresses against the reads and against every device the search listed;
    // per its header it throws bad_value when a change cannot be written.
    check_planned_addresses(m_plan, changes, search.devices());
}

int Plan_run::devices_to_write() const
{
    // Meant for the time between read_plant and apply, since apply turns each changes outcome into
    // changed or not_confirmed.
    return int(std::count_if(m_results.cbegin(), m_results.cend(),
        [](const Plan_result &result) { return result.outcome == Plan_result::Outcome::changes; }));
}

void Plan_run::apply()
{
    // Every group is written before any is confirmed: the searches that confirm serve all.
    QList<QList<Fleet_write>> written;
    for (const auto &group : std::as_const(m_groups)) {
        QList<Fleet_write> serial;
        QList<Fleet_write> settings;
        QList<Fleet_write> writes;
        for (qsizetype i = 0; i < group->members.size(); ++i) {
            const Plan_result &result = m_results.at(group->members.at(i));
            if (result.outcome != Plan_result::Outcome::changes)
                continue;
            // write.result is the index within this group's members and fleet, not within
            // m_results.
            const Fleet_write write { int(i), result.change.wanted };
            writes.append(write);
            if (result.change.serial_frame)
                serial.append(write);
            if (result.change.settings_frame)
                settings.append(write);
        }
        // The serial settings first: the settings frame may move a device to another address.
        if (!serial.isEmpty())
            group->engine->send_serial(group->fleet, serial);
        if (!settings.isEmpty())
            group->engine->send_settings(group->fleet, settings);
        written.append(writes);
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        Pair_group &group = *m_groups.at(g);
        // Each combination of frames is confirmed with its own call, so the parts compared belong
        // to the frames those devices were sent.
        for (const Frames frames : { Frames::both, Frames::settings, Frames::serial }) {
            QList<Fleet_write> writes;
            Record_parts parts;
            for (const Fleet_write &write : std::as_const(written.at(qsizetype(g)))) {
                const Device_change &change = m_results.at(group.members.at(write.result)).change;
                if (frames_of(change) == frames) {
                    writes.append(write);
                    // parts is taken from the last change of this combination, and confirm gets
                    // that one value for all of the writes.
                    parts = change.parts();
                }
            }
            if (!writes.isEmpty())
                group.engine->confirm(group.fleet, writes, parts, QString());
        }
        for (const Fleet_write &write : std::as_const(written.at(qsizetype(g)))) {
            const Fleet_result &confirmed = group.fleet.at(write.result);
            Plan_result &result = m_results[group.members.at(write.result)];
            // Only a done confirmation becomes changed; any other outcome becomes not_confirmed,
            // with the engine's detail.
            result.outcome = confirmed.outcome == Fleet_result::Outcome::done
                ? Plan_result::Outcome::changed
                : Plan_result::Outcome::not_confirmed;
            result.detail = confirmed.detail;
            result.now_at = confirmed.now_at;
        }
    }
}
