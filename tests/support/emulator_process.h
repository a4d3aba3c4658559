#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// True when every network interface is loopback, as in the private namespace that
// run-in-netns makes. Tests that send datagrams skip themselves otherwise, so that nothing
// they send can reach a real network.
bool in_private_network_namespace();

// Runs vesk-device-emulator for one test: writes its configuration into a temporary folder,
// starts it, waits until it listens, reads back its log and its state file, and ends it when
// destroyed. Each device is a JSON object as device() makes it, with any key changed or added
// (fault knobs: discovery_reply_bytes, discovery_replies, read_delay_ms, silent,
// ignores_commands, ignores_writes, restart_ms, settings_restart_ms; pace: receive_queue,
// handle_ms).
// Several devices may share one hardware address (clones).
// Beside them it plays one fence device of its own, which answers no search and shows in no
// log, state or count read here: fence() works whatever the test's devices do, slow ones
// included.
class Emulator_process
{
public:
    // `options` go to the emulator's command line as they are (e.g. --search-spread-ms, whose
    // later answers may still be on their way after a fence).
    explicit Emulator_process(
        const QJsonArray &devices, int generated = 0, const QStringList &options = {});
    // Starts the emulator through a launcher, e.g. nsenter into a namespace that the test
    // made inside its own private one; the test vouches for that namespace. The fence device
    // answers from fence_ip, which must be local there and reachable from the test.
    Emulator_process(const QJsonArray &devices, const QStringList &launcher,
        const QString &fence_ip, const QStringList &options = {});
    ~Emulator_process();
    Emulator_process(const Emulator_process &) = delete;
    Emulator_process &operator=(const Emulator_process &) = delete;

    bool started() const { return m_started; }

    // Stops the emulator process, so that datagrams wait in its socket as on a busy machine,
    // and lets it go on. A device's receive queue still counts from when each one arrived.
    void pause() const;
    void resume() const;

    // A device with every setting spelled out at its default.
    static QJsonObject device(const QString &ip, const QString &mac, const QString &name);
    // Options that make every device small, unless it sets its own receive_queue and
    // handle_ms: it holds at most `receive_queue` datagrams at once (the one in hand
    // included; 0: any number), spends handle_ms on each, and loses those that find it full.
    static QStringList pace_options(int receive_queue, int handle_ms);

    // Every line since the start or the last clear_log(), the fence's left out.
    QList<QJsonObject> log() const;
    // Incoming lines other than discovery requests: one for each device a frame names (each
    // clone logs it), when that device has handled it; one for a frame that names no device
    // or is malformed. A frame a device lost shows only in dropped_by_device().
    QList<QJsonObject> frames_in() const;
    QJsonArray devices_state() const;
    QJsonObject device_state(const QString &mac) const; // empty when no such device
    // Every device with this hardware address, in the order they were given (clones).
    QJsonArray device_states(const QString &mac) const;
    // Datagrams each device lost because its receive queue was full, by hardware address
    // (clones add up), since the start or the last clear_log(); logged as lines
    // {"event": "dropped", "devices": [mac, ...], "hex": ..., ...}.
    QHash<QString, int> dropped_by_device() const;
    int dropped(const QString &mac) const { return dropped_by_device().value(plain_mac(mac)); }
    void clear_log();

    // Waits, at most timeout_ms, until frames_in() holds at least `count` lines. The emulator
    // logs a frame after it has acted on it and rewritten the state file.
    bool wait_for_frames_in(int count, int timeout_ms = 5000) const;

    // The one way to show that nothing more is coming, instead of a sleep. The emulator
    // handles datagrams in their order of arrival and sends its replies in order, and the
    // fence device acts only once every device has handled or lost all that came before, so
    // once it refuses a read sent now, every datagram sent to the emulator before is in its
    // log and its state file, and every reply to one is on its way. Events already posted
    // (a queued send of the window's) run first. Slow devices (handle_ms) with a backlog
    // need a timeout long enough to work through it.
    bool fence(int timeout_ms = 5000) const;

private:
    QList<QJsonObject> read_log() const;
    void start(const QJsonArray &devices, int generated, const QStringList &options,
        const QStringList &launcher);
    static QString plain_mac(const QString &mac);
    bool wait_until_ready();

    QTemporaryDir m_dir;
    QString m_fence_ip;
    QProcess m_process;
    bool m_started = false;
    int m_cleared_lines = 0;
};
