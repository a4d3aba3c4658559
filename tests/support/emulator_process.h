#pragma once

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
// ignores_commands, restart_ms, settings_restart_ms).
// Beside them it plays one fence device of its own, which answers no search and shows in no
// log, state or count read here: fence() works whatever the test's devices do.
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
    Emulator_process(
        const QJsonArray &devices, const QStringList &launcher, const QString &fence_ip);
    ~Emulator_process();
    Emulator_process(const Emulator_process &) = delete;
    Emulator_process &operator=(const Emulator_process &) = delete;

    bool started() const { return m_started; }

    // A device with every setting spelled out at its default.
    static QJsonObject device(const QString &ip, const QString &mac, const QString &name);

    // Every line since the start or the last clear_log(), the fence's left out.
    QList<QJsonObject> log() const;
    QList<QJsonObject> frames_in() const; // incoming lines other than discovery requests
    QJsonArray devices_state() const;
    QJsonObject device_state(const QString &mac) const; // empty when no such device
    void clear_log();

    // Waits, at most timeout_ms, until frames_in() holds at least `count` lines. The emulator
    // logs a frame after it has acted on it and rewritten the state file.
    bool wait_for_frames_in(int count, int timeout_ms = 5000) const;

    // The one way to show that nothing more is coming, instead of a sleep. The emulator
    // handles datagrams in their order of arrival and sends its replies in order, so once the
    // fence device refuses a read sent now, every datagram sent to the emulator before is
    // in its log and its state file, and every reply to one is on its way. Events already
    // posted (a queued send of the window's) run first.
    bool fence(int timeout_ms = 5000) const;

private:
    QList<QJsonObject> read_log() const;
    void start(const QJsonArray &devices, int generated, const QStringList &options,
        const QStringList &launcher);
    bool wait_until_ready();

    QTemporaryDir m_dir;
    QString m_fence_ip;
    QProcess m_process;
    bool m_started = false;
    int m_cleared_lines = 0;
};
