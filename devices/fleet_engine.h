#pragma once

#include "credential_pair.h"
#include "device_search.h"
#include "frame_pacer.h"
#include "settings_record.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Device_filter;
class QDeadlineTimer;
enum class Command_code;

// The writes to devices, one or many at once: pick them from one search, read them
// together, send each its frames in one paced burst, and confirm by searching again and
// reading back only the written ones; a device seen with its old settings gets its frames
// again, a bounded number of times. A single device is a fleet of one, so both take one
// path and end with the same kind of result. Every frame of the run, the search requests
// included, waits its turn on one pacer, so that a device with a small receive queue gets
// its own frames although it receives everyone's.

struct Fleet_result
{
    enum class Outcome {
        done,
        no_answer, // answered the search but not the read
        refused, // refused the credentials in force
        not_confirmed, // written, but not seen as written afterwards
        left_alone, // nothing to do for it
        shared_hardware, // its hardware address answers from two addresses: never written
        failed, // the command could not be done for it (a bad file, say); nothing sent
    };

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

// What the engine tells while it works, and how it learns that the user wants it to stop.
struct Fleet_hooks
{
    std::function<void(const QString &)> progress; // one line; empty when done
    std::function<bool()> cancelled;
};

class Fleet_engine
{
public:
    // The times a device seen with its old settings after a write is sent its frames again
    // before it is reported not confirmed.
    static constexpr int resend_limit = 2;

    // Every frame authenticates with this pair, which a settings frame also asks the device
    // to keep. wait_seconds bounds the confirmation.
    Fleet_engine(const QString &user, const QString &password, int wait_seconds,
        const Fleet_hooks &hooks = {});

    // One search; the devices the selectors name and those the filter matches, each once,
    // in address order, or by hardware address (a predictable order for consecutive
    // addresses). Throws Device_failure: from Device_search::find for a selector, not_found
    // when nothing is picked.
    QList<Discovered_device> pick(const QList<Device_selector> &selectors,
        const Device_filter &filter, bool by_hardware_address);
    // The search pick() ran.
    const Device_search &search() const { return m_search; }

    // Reads every device; the results of the devices that gave a block hold its record. A
    // device whose hardware address the search saw from two addresses is not read: its
    // result says so. Throws Device_failure (cancelled) when the user stopped the run.
    QList<Fleet_result> read(const QList<Discovered_device> &devices);

    // The writes, each kind in one burst. Throw Device_failure (bad_value) before sending
    // when a frame cannot be built, and for a serial write that would lose what the device
    // holds.
    void send_settings(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    void send_serial(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    void send_command(
        const QList<Fleet_result> &results, const QList<Fleet_write> &writes, Command_code code);

    // Searches right after a send_command() burst and until every device that went silent
    // answers again (or the wait runs out, or the user stops). Answering proves nothing by
    // itself, as a device that never got the frame answers too: a result says "went silent
    // and answers again" only when the first search missed the device and a later one found
    // it, "answers with other settings" when it came back at another address or name, and
    // otherwise that the frame was sent and no more.
    void confirm_command(
        QList<Fleet_result> &results, const QList<Fleet_write> &writes, Command_code code);

    // The least time between two frames, in microseconds (0: no pause); the default is
    // Frame_pacer::default_gap_us.
    void set_pace_us(int gap_us) { m_pacer.set_gap_us(gap_us); }
    int pace_us() const { return m_pacer.gap_us(); }

    // The pair the device keeps from now on (a credentials change), for the settings frame
    // and the reads that follow.
    void set_stored_pair(const QString &user, const QString &password);

    // Searches until every written device answers as written (or the wait runs out, or the
    // user stops), reads back only those and compares the parts given: the results of the
    // written devices say what was found. A device that a search lists, or a read back
    // shows, with its old settings is sent its frames again (resend_limit times at most) and
    // then reported as answering with the old settings.
    void confirm(QList<Fleet_result> &results, const QList<Fleet_write> &writes,
        const Record_parts &parts, const QString &done_text);

    QString user() const { return m_user; }
    int wait_seconds() const { return m_wait_seconds; }

private:
    Credential_pair pair() const;
    Credential_pair stored_pair() const;
    void tell(const QString &text) const;
    bool cancelled() const;
    void pace_search_request();
    void transmit_settings(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    void transmit_serial(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    void resend(const QList<Fleet_result> &results, const QList<Fleet_write> &writes);
    QList<QPair<Fleet_write, Discovered_device>> search_until_listed(QList<Fleet_result> &results,
        const QList<Fleet_write> &writes, const Record_parts &parts,
        const QDeadlineTimer &deadline);
    // Returns the writes whose read back found the old settings and may be sent again.
    QList<Fleet_write> read_back(QList<Fleet_result> &results,
        const QList<QPair<Fleet_write, Discovered_device>> &found, const Record_parts &parts,
        const QString &done_text);
    bool may_resend(int result) const;

    QString m_user;
    QString m_password;
    QString m_stored_user;
    QString m_stored_password;
    int m_wait_seconds;
    Fleet_hooks m_hooks;
    Device_search m_search;
    Frame_pacer m_pacer;
    // What was sent since the last confirmation, for sending it again.
    QList<Fleet_write> m_settings_sent;
    QList<Fleet_write> m_serial_sent;
    QHash<int, int> m_resends; // by result
};

// "done", "did not answer", ...: the outcome as a result's word.
QString outcome_word(Fleet_result::Outcome outcome);
