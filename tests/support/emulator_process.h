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
// ignores_commands, restart_ms).
class Emulator_process
{
public:
    explicit Emulator_process(const QJsonArray &devices, int generated = 0);
    // Starts the emulator through a launcher, e.g. nsenter into a namespace that the test
    // made inside its own private one; the test vouches for that namespace.
    Emulator_process(const QJsonArray &devices, const QStringList &launcher);
    ~Emulator_process();
    Emulator_process(const Emulator_process &) = delete;
    Emulator_process &operator=(const Emulator_process &) = delete;

    bool started() const { return m_started; }

    // A device with every setting spelled out at its default.
    static QJsonObject device(const QString &ip, const QString &mac, const QString &name);

    QList<QJsonObject> log() const; // every line since the start or the last clear_log()
    QList<QJsonObject> frames_in() const; // incoming lines other than discovery requests
    QJsonArray devices_state() const;
    QJsonObject device_state(const QString &mac) const; // empty when no such device
    void clear_log();

    // Waits, at most timeout_ms, until frames_in() holds at least `count` lines. The emulator
    // logs a frame after it has acted on it and rewritten the state file.
    bool wait_for_frames_in(int count, int timeout_ms = 5000) const;

    // A fence: the emulator handles datagrams in their order of arrival, so once it answers
    // a discovery request sent now, every frame sent before is in its log. Needs one device
    // that answers searches.
    bool fence(int timeout_ms = 5000) const;

private:
    QList<QJsonObject> read_log() const;
    void start(const QJsonArray &devices, int generated, const QStringList &launcher);
    bool wait_until_ready();

    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_started = false;
    int m_cleared_lines = 0;
};
