#pragma once

#include <QString>
#include <QStringList>

class QUdpSocket;

// Every datagram the tool sends goes to the limited broadcast address on this port.
constexpr quint16 device_port = 1901;
// The local port on which discovery replies arrive.
constexpr quint16 discovery_port = 4244;

// Sends the frame as one broadcast datagram, binding the socket to an ephemeral port
// first if it is not bound yet; through the given interface when its index is not 0.
// Throws std::invalid_argument on a non-hex frame (then nothing is sent).
void send_frame(QUdpSocket &command_socket, const QString &frame_hex, int interface_index = 0);

// Everything pending on the socket, each datagram whole, as one lower-case hex text.
QString receive_reply(QUdpSocket &command_socket);

// The same, one lower-case hex text per datagram, in arrival order.
QStringList receive_datagrams(QUdpSocket &command_socket);

// Sends bytes already converted from a frame as one broadcast datagram.
void send_datagram(QUdpSocket &command_socket, const QByteArray &frame, int interface_index = 0);
