#pragma once

#include "device_port.h"
#include "emulated_device.h"
#include "receive_queue.h"
#include "received_frame.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <memory>
#include <queue>
#include <vector>

class Event_log;
class State_file;

// Plays every emulated device on one UDP socket bound to the device port. Every datagram
// reaches every device, as a broadcast does: each group of devices that take in datagrams at
// the same pace keeps or loses it in its receive queue and handles it in turn; the devices it
// concerns then act on it and their answers are queued and sent from each device's own
// address. Everything is logged, and the state file is rewritten after every change.
class Device_emulator : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 device_port = 1901;

    Device_emulator(const QList<Device_settings> &devices, Event_log *log, const State_file *state,
        QObject *parent = nullptr);

    // Binds the device port and writes the first state file.
    bool start(QString *error);

    // The answers to a search leave spread evenly over this time instead of all at once, as
    // a large site's answers come in over a real wire.
    void set_search_spread_ms(int spread_ms) { m_search_spread_ms = spread_ms; }
    // The receive queue and handling time of every device that does not set its own; call
    // before start().
    void set_default_pace(int receive_queue, int handle_ms);

private:
    struct Reply
    {
        int device;
        QHostAddress peer;
        quint16 peer_port;
        QByteArray bytes;
        QString kind;
    };

    // A datagram as it reached the device port, shared by every queue that holds it.
    struct Incoming
    {
        QByteArray bytes;
        QHostAddress peer;
        quint16 peer_port;
        bool discovery;
        Received_frame frame;
    };

    // Devices that take in datagrams at the same pace, and so keep the same ones.
    struct Device_group
    {
        Receive_queue queue;
        bool fence;
        std::vector<int> devices;
        QHash<QByteArray, QList<int>> by_mac;
        QJsonArray macs; // as the log names the devices that lost a datagram
    };

    // One group's turn at one datagram, due at a moment of m_clock.
    struct Handling
    {
        qint64 due_ns;
        quint64 order; // of taking, so that equal moments keep the order of arrival
        int group;
        std::shared_ptr<const Incoming> datagram;

        bool operator>(const Handling &other) const
        {
            return due_ns != other.due_ns ? due_ns > other.due_ns : order > other.order;
        }
    };

    void build_groups();
    void read_datagrams();
    void arrive(const std::shared_ptr<const Incoming> &datagram, qint64 arrival_ns);
    void log_arrival(const Incoming &datagram);
    void log_lost(const Device_group &group, const Incoming &datagram);
    void run_due(qint64 now_ns);
    void handle_due();
    void handle(const Handling &handling);
    void answer_discovery(const Device_group &group, const Incoming &request, qint64 now_ms);
    void handle_frame(int device, const Incoming &datagram, qint64 now_ms);
    QString act(int device, const Incoming &datagram, qint64 now_ms);
    void queue_reply(const Reply &reply, int delay_ms = 0);
    void queue_spread(const QList<Reply> &replies);
    void schedule_sending(int delay_ms);
    void send_queued();
    bool send(const Reply &reply);
    void send_from_host(const Reply &reply, int failure, QJsonObject *line);
    void write_state() const;
    void log(const QJsonObject &line);
    void settle();

    Device_port m_port;
    qint64 m_last_arrival_ns = 0;
    std::vector<Emulated_device> m_devices;
    std::vector<Device_group> m_groups; // those of fence devices last
    QSet<QByteArray> m_macs;
    Device_pace m_default_pace { 0, 0, false };
    std::priority_queue<Handling, std::vector<Handling>, std::greater<>> m_handlings;
    quint64 m_handlings_taken = 0;
    QTimer m_handling_timer;
    Event_log *m_log;
    bool m_state_changed = false;
    QList<QJsonObject> m_held_lines;
    const State_file *m_state;
    QElapsedTimer m_clock;
    std::deque<Reply> m_queue;
    bool m_sending_scheduled = false;
    int m_search_spread_ms = 0;
};
