#include "plan_run.h"

#include "device_failure.h"
#include "device_search.h"

#include <algorithm>

namespace {

// The frames a device needs: the confirmation compares the parts they write.
enum class Frames { settings, serial, both };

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
    Device_pair pair;
    QList<int> members; // into the results, in the order of fleet
    std::unique_ptr<Fleet_engine> engine;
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
    if (m_hooks.progress)
        m_hooks.progress(text);
}

void Plan_run::read_plant()
{
    tell(QStringLiteral("searching"));
    Device_search search;
    search.run();
    tell(QString());
    find_devices(search);
    for (const auto &group : std::as_const(m_groups))
        read_group(*group);
    check_changes(search);
}

void Plan_run::find_devices(const Device_search &search)
{
    m_results.clear();
    m_groups.clear();
    for (const Planned_device &row : std::as_const(m_plan.devices)) {
        Plan_result result;
        result.row = row;
        result.device = search.find_hardware(row.hardware_hex);
        if (const auto refusal = search.clone_refusal(row.hardware_hex)) {
            result.outcome = Plan_result::Outcome::not_written;
            result.detail = *refusal;
        } else if (!result.device) {
            result.outcome = Plan_result::Outcome::not_found;
            result.detail = QStringLiteral("no device answered the search with this hardware "
                                           "address");
        } else {
            const Device_pair pair = m_pairs(row.hardware_hex);
            auto group = std::find_if(m_groups.begin(), m_groups.end(), [&pair](const auto &g) {
                return g->pair.user == pair.user && g->pair.password == pair.password;
            });
            if (group == m_groups.end()) {
                m_groups.push_back(std::make_unique<Pair_group>());
                m_groups.back()->pair = pair;
                group = m_groups.end() - 1;
            }
            (*group)->members.append(int(m_results.size()));
        }
        m_results.append(result);
    }
}

void Plan_run::read_group(Pair_group &group)
{
    group.engine = std::make_unique<Fleet_engine>(
        group.pair.user, group.pair.password, m_wait_seconds, m_hooks);
    QList<Discovered_device> devices;
    for (int member : std::as_const(group.members))
        devices.append(*m_results.at(member).device);
    group.fleet = group.engine->read(devices);
    for (qsizetype i = 0; i < group.fleet.size(); ++i) {
        const Fleet_result &read = group.fleet.at(i);
        Plan_result &result = m_results[group.members.at(i)];
        result.detail = read.detail;
        if (read.outcome == Fleet_result::Outcome::refused) {
            result.outcome = Plan_result::Outcome::refused;
        } else if (!read.record) {
            result.outcome = Plan_result::Outcome::no_answer;
        } else {
            result.change = plan_change(m_plan, result.row, *read.record);
            result.outcome = result.change.changes.isEmpty() ? Plan_result::Outcome::unchanged
                                                             : Plan_result::Outcome::changes;
        }
    }
}

void Plan_run::check_changes(const Device_search &search) const
{
    QList<Planned_change> changes;
    for (const auto &group : m_groups) {
        for (qsizetype i = 0; i < group->fleet.size(); ++i) {
            const Plan_result &result = m_results.at(group->members.at(i));
            if (group->fleet.at(i).record)
                changes.append({ &result.row, &*group->fleet.at(i).record, &result.change });
        }
    }
    check_planned_addresses(m_plan, changes, search.devices());
}

int Plan_run::devices_to_write() const
{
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
        for (const Frames frames : { Frames::both, Frames::settings, Frames::serial }) {
            QList<Fleet_write> writes;
            Record_parts parts;
            for (const Fleet_write &write : std::as_const(written.at(qsizetype(g)))) {
                const Device_change &change = m_results.at(group.members.at(write.result)).change;
                if (frames_of(change) == frames) {
                    writes.append(write);
                    parts = change.parts();
                }
            }
            if (!writes.isEmpty())
                group.engine->confirm(group.fleet, writes, parts, QString());
        }
        for (const Fleet_write &write : std::as_const(written.at(qsizetype(g)))) {
            const Fleet_result &confirmed = group.fleet.at(write.result);
            Plan_result &result = m_results[group.members.at(write.result)];
            result.outcome = confirmed.outcome == Fleet_result::Outcome::done
                ? Plan_result::Outcome::changed
                : Plan_result::Outcome::not_confirmed;
            result.detail = confirmed.detail;
            result.now_at = confirmed.now_at;
        }
    }
}
