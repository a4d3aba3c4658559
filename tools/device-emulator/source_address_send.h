#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sends one datagram through an already bound UDP socket from the given local source
// address, so that each emulated device answers from its own address although all of them
// share one socket. QNetworkDatagram::setSender does not choose the source address on Linux
// (it fills the wrong field of IP_PKTINFO), hence the system call. Addresses are IPv4 in
// host order. Returns 0, or the errno value of the failure.
int send_from_address(
    qintptr socket, quint32 source, quint32 peer, quint16 peer_port, const QByteArray &bytes);
