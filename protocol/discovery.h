#pragma once

#include "discovery_reply.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

class QUdpSocket;

// The Discovered device list: the sender of each discovery reply and the reply as hex
// text, in arrival order. Both lists always have the same length; every run replaces them.
QList<QHostAddress> &discovered_addresses();
QStringList &discovery_replies();
// The interface each reply arrived on, when it is one that broadcasts are sent through
// (see broadcast_interfaces.h), else 0; the same length as the two lists.
QList<int> &discovery_reply_interfaces();

// The fixed discovery request: start byte, length, command 0x01, checksum.
inline const QString discovery_request_hex = QStringLiteral("ff010102");

// How many runs one discovery may make when replies of the wrong length keep coming.
constexpr int discovery_run_limit = 3;

// Broadcasts the request from port 4244 and collects the replies for one second after a
// 500 ms pause (reading them as they arrive, the pause included), repeating while a reply
// is not 36 bytes long (at most discovery_run_limit runs; after the last one only the
// well-formed replies are kept). Returns whether a
// datagram arrived in the last run; a failed bind leaves the lists as they were.
bool run_discovery(QUdpSocket &discovery_socket);

// True when the last run on this socket could not listen because another program holds
// the discovery port.
bool discovery_port_taken(const QUdpSocket &discovery_socket);

// The receive buffer the system granted to the last discovery run, in bytes.
int discovery_receive_buffer_bytes();
