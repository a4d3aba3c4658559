#include "discovery.h"

#include "broadcast_interfaces.h"
#include "hex_text.h"
#include "stopwatch.h"
#include "transport.h"

#include <QDebug>
#include <QNetworkDatagram>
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

void read_pending_replies(QUdpSocket &socket, const Stopwatch &stopwatch, qint64 window_ms,
    const QList<int> &interfaces, bool &arrived)
{
    while (socket.hasPendingDatagrams() && stopwatch.remaining_ms(window_ms) > 0) {
        // Each datagram at its own size: a shared buffer would cut or pad replies.
        const qint64 size = socket.pendingDatagramSize();
        const QNetworkDatagram datagram = socket.receiveDatagram(qMax<qint64>(size, 0));
        if (!datagram.isValid())
            return;
        const int interface = datagram.interfaceIndex();
        // A longer reply only marks the run for a repeat and is dropped in the end: kept cut
        // to one byte past the well-formed length, a flood of 64 KB datagrams costs no more
        // memory than one of small ones (whole, each would hold 256 KB of hex text).
        QByteArray data = datagram.data();
        if (data.size() > discovery_reply_digits / 2)
            data.truncate(discovery_reply_digits / 2 + 1);
        discovered_addresses().append(QHostAddress(datagram.senderAddress().toIPv4Address()));
        discovery_replies().append(bytes_to_hex(data));
        discovery_reply_interfaces().append(interfaces.contains(interface) ? interface : 0);
        arrived = true;
    }
}

void send_request(QUdpSocket &socket, const QList<int> &interfaces)
{
    const QByteArray request = hex_to_bytes(discovery_request_hex);
    if (interfaces.isEmpty())
        send_datagram(socket, request);
    for (int interface : interfaces)
        send_datagram(socket, request, interface);
}

// Reads the replies as they arrive until window_ms have passed on the stopwatch.
void listen(QUdpSocket &socket, qint64 window_ms, const QList<int> &interfaces, bool &arrived)
{
    Stopwatch stopwatch;
    stopwatch.reset();
    stopwatch.start();
    while (stopwatch.remaining_ms(window_ms) > 0) {
        if (socket.hasPendingDatagrams()
            || socket.waitForReadyRead(int(stopwatch.remaining_ms(window_ms))))
            read_pending_replies(socket, stopwatch, window_ms, interfaces, arrived);
    }
    stopwatch.stop();
}

Run_outcome discovery_run(QUdpSocket &socket)
{
    if (!socket.bind(QHostAddress::AnyIPv4, discovery_port)) {
        qDebug() << "Error binding to port:" << socket.errorString();
        return {};
    }
    // Set after binding: before it the size is silently ignored.
    socket.setSocketOption(
        QAbstractSocket::ReceiveBufferSizeSocketOption, wanted_receive_buffer_bytes);
    granted_buffer_bytes
        = socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();

    discovered_addresses().clear();
    discovery_replies().clear();
    discovery_reply_interfaces().clear();
    const QList<int> interfaces = broadcast_interface_indexes();
    send_request(socket, interfaces);

    Run_outcome outcome;
    outcome.bound = true;
    // The pause is spent reading too: the answers of a large site come as one burst right
    // after the request, and a receive buffer capped below the size asked for (Linux
    // grants at most net.core.rmem_max, 208 KB by default: about 500 replies) would drop
    // the rest of it if they were left queued until the listening window.
    listen(socket, reply_pause_ms, interfaces, outcome.arrived);
    listen(socket, listening_window_ms, interfaces, outcome.arrived);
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
    QList<int> interfaces;
    for (qsizetype i = 0; i < discovery_replies().size(); ++i) {
        if (is_well_formed(discovery_replies().at(i))) {
            addresses.append(discovered_addresses().at(i));
            replies.append(discovery_replies().at(i));
            interfaces.append(discovery_reply_interfaces().value(i));
        }
    }
    discovered_addresses() = addresses;
    discovery_replies() = replies;
    discovery_reply_interfaces() = interfaces;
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

QList<int> &discovery_reply_interfaces()
{
    static QList<int> interfaces;
    return interfaces;
}

bool discovery_port_taken(const QUdpSocket &discovery_socket)
{
    return discovery_socket.error() == QAbstractSocket::AddressInUseError
        || discovery_socket.error() == QAbstractSocket::SocketAccessError;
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
        if (!outcome.bound) {
            // An earlier run's replies stay listed: only the well-formed ones may.
            if (run > 0)
                drop_malformed_replies();
            return false;
        }
        arrived = outcome.arrived;
        if (all_replies_well_formed())
            return arrived;
    }
    // A sender that keeps answering with another length must not hide the real devices.
    drop_malformed_replies();
    return arrived;
}
