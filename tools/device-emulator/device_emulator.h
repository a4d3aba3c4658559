#pragma once

#include "emulated_device.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUdpSocket>

#include <deque>
#include <vector>

class Event_log;
class State_file;
class QNetworkDatagram;
struct Received_frame;

// Plays every emulated device on one UDP socket bound to the device port. Each request is
// logged, handed to the devices it concerns, and their answers are queued and sent from each
// device's own address; the state file is rewritten after every change.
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

private:
    struct Reply
    {
        int device;
        QHostAddress peer;
        quint16 peer_port;
        QByteArray bytes;
        QString kind;
    };

    void read_datagrams();
    void answer_discovery(const QNetworkDatagram &request);
    void handle_frame(const QNetworkDatagram &datagram);
    QString act(int device, const Received_frame &frame, const QNetworkDatagram &datagram);
    void queue_reply(const Reply &reply, int delay_ms = 0);
    void queue_spread(const QList<Reply> &replies);
    void schedule_sending(int delay_ms);
    void send_queued();
    bool send(const Reply &reply);
    void send_from_host(const Reply &reply, int failure, QJsonObject *line);
    void write_state() const;
    void log(const QJsonObject &line);
    void settle();

    QUdpSocket m_socket;
    std::vector<Emulated_device> m_devices;
    QHash<QByteArray, int> m_device_by_mac;
    Event_log *m_log;
    bool m_state_changed = false;
    QList<QJsonObject> m_held_lines;
    const State_file *m_state;
    QElapsedTimer m_clock;
    std::deque<Reply> m_queue;
    bool m_sending_scheduled = false;
    int m_search_spread_ms = 0;
};
