#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// The one UDP socket on the device port that every emulated device shares. It reads each
// datagram with the moment the kernel received it: a small device's receive queue must
// count time from when a datagram reached it, not from when a busy emulator got round to
// reading it. Addresses are IPv4 in host order.
class Device_port : public QObject
{
    Q_OBJECT

public:
    struct Datagram
    {
        QByteArray bytes;
        quint32 peer = 0;
        quint16 peer_port = 0;
        qint64 age_ns = 0; // time since the kernel received it, as read
    };

    explicit Device_port(QObject *parent = nullptr);
    ~Device_port() override;
    Device_port(const Device_port &) = delete;
    Device_port &operator=(const Device_port &) = delete;

    // Binds every local address at `port`, not shared: a second emulator in the same
    // namespace must fail rather than split the requests with this one.
    bool bind(quint16 port, int receive_buffer_bytes, QString *error);
    int descriptor() const { return m_socket; }

    // Takes the next waiting datagram; false when none waits.
    bool receive(Datagram *datagram);
    // Sends from the socket's own address. Returns 0, or the errno value of the failure.
    int send_to(quint32 peer, quint16 peer_port, const QByteArray &bytes) const;

signals:
    void ready_read();

private:
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_buffer;
};
