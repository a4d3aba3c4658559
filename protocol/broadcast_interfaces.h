#pragma once

#include <QList>

// A datagram to 255.255.255.255 leaves by the one interface that the routing table picks,
// so a laptop on Wi-Fi would never reach devices wired to its Ethernet port. These are
// the interfaces a broadcast is sent through, once each: IPv4, up, not loopback, able to
// broadcast. Empty when there are none; the system's route is used then.
QList<int> broadcast_interface_indexes();
