/*
 * Sends hex frames as broadcast datagrams to device_port. Pending replies come back as lower-case
 * hex text, either one string per datagram or all of them joined.
 */
#include "transport.h"

#include "hex_text.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {
// A reply is read whole; a flood of datagrams on the socket must not keep the read
// going without end.
constexpr int reply_datagram_limit = 1024;
} // namespace

void send_frame(QUdpSocket &command_socket, const QString &frame_hex, int interface_index)
{
    send_datagram(command_socket, hex_to_bytes(frame_hex), interface_index);
}

void send_datagram(QUdpSocket &command_socket, const QByteArray &frame, int interface_index)
{
    if (command_socket.state() != QAbstractSocket::BoundState)
        command_socket.bind(QHostAddress::AnyIPv4, 0);
    QNetworkDatagram datagram(frame, QHostAddress(QHostAddress::Broadcast), device_port);
    // Index 0 leaves the choice of interface to the system.
    if (interface_index > 0)
        datagram.setInterfaceIndex(uint(interface_index));
    command_socket.writeDatagram(datagram);
}

QString receive_reply(QUdpSocket &command_socket)
{
    // The joined text loses the datagram boundaries; classify_read_reply needs the list instead.
    return receive_datagrams(command_socket).join(QString());
}

QStringList receive_datagrams(QUdpSocket &command_socket)
{
    QStringList datagrams;
    // Stops at the limit, leaving the rest pending for the next call.
    for (int count = 0; count < reply_datagram_limit && command_socket.hasPendingDatagrams();
         ++count) {
        const qint64 size = command_socket.pendingDatagramSize();
        // pendingDatagramSize can be -1; qMax keeps the buffer size at 0 or more.
        QByteArray datagram(qMax<qint64>(size, 0), '\0');
        const qint64 read = command_socket.readDatagram(datagram.data(), datagram.size());
        if (read < 0)
            break;
        // left(read) trims the buffer if fewer bytes arrived than were announced.
        datagrams.append(bytes_to_hex(datagram.left(read)));
    }
    return datagrams;
}
