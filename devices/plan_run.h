#pragma once

#include "credentials_file.h"
#include "fleet_engine.h"
#include "plan_difference.h"
#include "plan_file.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What became of one device of a plan.
struct Plan_result
{
    enum class Outcome {
        unchanged, // it already holds what the plan says
        changes, // read, and the plan would change it (nothing written yet)
        changed, // written and read back as planned
        not_found, // no device answered the search with its hardware address
        refused, // it refused the pair it was read with
        no_answer, // it answered the search but not the read
        not_confirmed, // written, but not seen as planned afterwards
        not_written, // its hardware address answers from two addresses
    };

    Planned_device row;
    std::optional<Discovered_device> device; // as the search found it
    Outcome outcome = Outcome::not_found;
    QString detail; // why, or what was found instead
    QString now_at; // the address it answered from after a write, when that is new
    Device_change change; // what the plan changes (or changed) on it
};

// "unchanged", "changes", "not found", ...: the outcome as a result's word.
QString plan_outcome_word(Plan_result::Outcome outcome);

// A plan carried out against the plant: the plan's devices are read together (one batch for
// each pair of credentials in use) while one search finds which of them are there, and each
// one's change is worked out and checked; apply then sends each device that differs only the frames
// its change needs, and confirms them by reading them back, as the fleet engine does for every
// write.
class Plan_run
{
public:
    // The pair to read and write a device with, by its hardware address.
    using Pair_source = std::function<Device_pair(const QString &hardware_hex)>;

    Plan_run(const Plan &plan, const Pair_source &pairs, int wait_seconds,
        const Fleet_hooks &hooks = {});
    ~Plan_run();
    Plan_run(const Plan_run &) = delete;
    Plan_run &operator=(const Plan_run &) = delete;

    // The gap between frames, as Fleet_engine::set_pace_us takes it; before read_plant().
    void set_pace_us(int gap_us) { m_pace_us = gap_us; }

    // The search and the reads; each device ends unchanged, with changes, or failed. Throws
    // Device_failure before anything is written: port_taken; cancelled; bad_value
    // "FILE:LINE: why" when a change cannot be written (plan_difference.h).
    void read_plant();
    // The devices that apply would write.
    int devices_to_write() const;
    // Writes the changes and confirms them: each device with changes ends changed or not
    // confirmed.
    void apply();

    const QList<Plan_result> &results() const { return m_results; }

private:
    struct Pair_group;

    void make_groups();
    QList<Discovered_device> planned_devices(const Pair_group &group) const;
    void settle_group(Pair_group &group, const Device_search &search);
    void take_read(Plan_result &result, const Fleet_result &read) const;
    void check_changes(const Device_search &search) const;
    void tell(const QString &text) const;

    Plan m_plan;
    Pair_source m_pairs;
    int m_wait_seconds;
    int m_pace_us = Frame_pacer::default_gap_us;
    Fleet_hooks m_hooks;
    QList<Plan_result> m_results;
    std::vector<std::unique_ptr<Pair_group>> m_groups;
};
