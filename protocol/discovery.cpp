#include "discovery.h"

#include "hex_text.h"
#include "stopwatch.h"
#include "transport.h"

#include <QDebug>
#include <QThread>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

namespace {

constexpr int reply_pause_ms = 500;
constexpr qint64 listening_window_ms = 1000;
// Room for a burst of a few thousand replies queued during the pause: each small
// datagram costs about 830 bytes of receive buffer.
constexpr int wanted_receive_buffer_bytes = 4 * 1024 * 1024;

int granted_buffer_bytes = 0;

struct Run_outcome
{
    bool bound = false;
    bool arrived = false;
};

void read_pending_replies(QUdpSocket &socket, const Stopwatch &stopwatch, bool &arrived)
{
    while (socket.hasPendingDatagrams() && stopwatch.remaining_ms(listening_window_ms) > 0) {
        const qint64 size = socket.pendingDatagramSize();
        QByteArray datagram(qMax<qint64>(size, 0), '\0');
        QHostAddress sender;
        const qint64 read = socket.readDatagram(datagram.data(), datagram.size(), &sender);
        if (read < 0)
            return;
        discovered_addresses().append(QHostAddress(sender.toIPv4Address()));
        discovery_replies().append(bytes_to_hex(datagram.left(read)));
        arrived = true;
    }
}

Run_outcome discovery_run(QUdpSocket &socket)
{
    Stopwatch stopwatch;
    stopwatch.reset();
    if (!socket.bind(QHostAddress::AnyIPv4, discovery_port)) {
        qDebug() << "Error binding to port:" << socket.errorString();
        return {};
    }
    // Set after binding: before it the size is silently ignored.
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                           wanted_receive_buffer_bytes);
    granted_buffer_bytes =
            socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();

    discovered_addresses().clear();
    discovery_replies().clear();
    socket.writeDatagram(hex_to_bytes(discovery_request_hex), QHostAddress::Broadcast,
                         device_port);
    QThread::msleep(reply_pause_ms);

    Run_outcome outcome;
    outcome.bound = true;
    stopwatch.start();
    while (stopwatch.remaining_ms(listening_window_ms) > 0) {
        if (socket.hasPendingDatagrams()
            || socket.waitForReadyRead(int(stopwatch.remaining_ms(listening_window_ms))))
            read_pending_replies(socket, stopwatch, outcome.arrived);
    }
    stopwatch.stop();
    socket.close();
    return outcome;
}

bool is_well_formed(const QString &reply)
{
    return reply.size() == discovery_reply_digits;
}

bool all_replies_well_formed()
{
    const QStringList &replies = discovery_replies();
    return std::all_of(replies.cbegin(), replies.cend(), is_well_formed);
}

void drop_malformed_replies()
{
    QList<QHostAddress> addresses;
    QStringList replies;
    for (qsizetype i = 0; i < discovery_replies().size(); ++i) {
        if (is_well_formed(discovery_replies().at(i))) {
            addresses.append(discovered_addresses().at(i));
            replies.append(discovery_replies().at(i));
        }
    }
    discovered_addresses() = addresses;
    discovery_replies() = replies;
}

} // namespace

QList<QHostAddress> &discovered_addresses()
{
    static QList<QHostAddress> addresses;
    return addresses;
}

QStringList &discovery_replies()
{
    static QStringList replies;
    return replies;
}

int discovery_receive_buffer_bytes()
{
    return granted_buffer_bytes;
}

bool run_discovery(QUdpSocket &discovery_socket)
{
    bool arrived = false;
    for (int run = 0; run < discovery_run_limit; ++run) {
        const Run_outcome outcome = discovery_run(discovery_socket);
        if (!outcome.bound)
            return false;
        arrived = outcome.arrived;
        if (all_replies_well_formed())
            return arrived;
    }
    // A sender that keeps answering with another length must not hide the real devices.
    drop_malformed_replies();
    return arrived;
}
