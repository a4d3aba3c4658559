#pragma once

#include "command_line.h"
#include "device_session.h"
#include "output_formats.h"
#include "write_check.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Commands on many devices at once: the devices are picked by --all, --name PATTERN and
// --in NETWORK/PREFIX (and any named beside them) from one search, read together, written
// together and confirmed by one round of searches, so that a fleet costs a fixed number of
// search windows whatever its size. Each device ends with a result of its own.

struct Settings_changes;

// The commands' runs on many devices: show prints every record, backup saves one file per
// device named by its hardware address, restore writes each device from its own file,
// serial and restart act on each, assign gives consecutive addresses in hardware-address
// order.
int show_fleet(const Command_input &input);
int backup_fleet(const Command_input &input);
int restore_fleet(const Command_input &input);
int serial_fleet(const Command_input &input);
int restart_fleet(const Command_input &input);
int assign_fleet(const Command_input &input, const QString &first, const Settings_changes &changes);

// --all, --name, --in; --yes too for a command that writes.
QList<QCommandLineOption> fleet_options(bool writes);
// True when the command line picks devices by --all, --name or --in.
bool picks_a_fleet(const Command_input &input);

struct Fleet_result
{
    enum class Outcome { done, no_answer, refused, not_confirmed, left_alone };

    Discovered_device device;
    Outcome outcome = Outcome::done;
    QString detail; // what was done, or why not
    QString now_at; // where a written device answered when that is a new address
    std::optional<Settings_record> record; // what a read found
};

// One write planned for a device that was read: what it is to hold afterwards.
struct Fleet_write
{
    int result = 0; // index into the results
    Settings_record wanted;
};

class Fleet_run
{
public:
    // Takes the credentials (and puts them in force for every frame), and for a command
    // that writes, --wait and --yes. Ctrl-C from here on stops the run between phases.
    Fleet_run(const Command_input &input, bool writes);

    // One search; the devices that the options and the named ones pick, each once, in
    // address order (or by hardware address, for a predictable assign). Throws
    // Cli_error(exit_not_found) when none is picked.
    QList<Discovered_device> pick(const QStringList &named, bool by_hardware_address);
    // Throws Cli_error(exit_bad_input) unless --yes is given for a write to several devices.
    void check_confirmed_by_user(int devices, const QString &what) const;

    // Reads every device; the results of the devices that gave a block hold its record.
    QList<Fleet_result> read(const QList<Discovered_device> &devices);

    // The writes, each in one burst. Throws Cli_error(exit_bad_input) before sending when
    // a frame cannot be built.
    void send_settings(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    void send_serial(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    void send_restart(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);

    // Searches until every written device answers as written (or --wait runs out, or Ctrl-C
    // is pressed), reads back only those and compares the parts given: the results of the
    // written devices say what was found.
    void confirm(QList<Fleet_result> &results, const QList<Fleet_write> &writes,
        const Record_parts &parts, const QString &done_text);

    // Prints a line per device (done ones to stdout, the others to stderr) or, with json,
    // one JSON array; returns the worst exit status among them. With show_settings the
    // records read stand in for the lines of the done devices (printed by the caller as
    // text, or in the JSON objects).
    static int report(const QList<Fleet_result> &results, bool json, bool show_settings = false);

private:
    using Frame_maker
        = std::function<QString(const Discovered_device &device, const Settings_record &wanted)>;
    void send_each(const QList<Fleet_result> &results, const QList<Fleet_write> &writes,
        const QString &doing, const Frame_maker &frame_of);
    void read_back(QList<Fleet_result> &results,
        const QList<QPair<Fleet_write, Discovered_device>> &found, const Record_parts &parts,
        const QString &done_text);

    QString m_user;
    int m_wait_seconds;
    bool m_yes;
    const Command_input &m_input;
};
