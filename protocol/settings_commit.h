#pragma once

#include "credential_pair.h"

#include <QList>
#include <QString>

class Frame_pacer;
class QUdpSocket;

// One device's part of a settings write: the settings frame (0x05, hex text) built for it
// and where its commit command goes.
struct Settings_delivery
{
    QString hardware_hex; // 12 digits: the commit names its target by it
    QString settings_frame;
    int interface_index = 0; // the interface to send by, or 0
};

// Sends every settings frame, then, 1 ms after the last, to each device the commit command
// (0x04, authenticated by the pair) that makes it take its frame, all from the one socket.
// Every frame is turned into bytes before the first is sent, so one that cannot be (a
// non-hex frame, a missing hardware address) throws and leaves every device untouched.
// A pacer, when given, spaces every frame, the commits included.
void send_settings_and_commit(QUdpSocket &socket, const QList<Settings_delivery> &deliveries,
    const Credential_pair &authentication, Frame_pacer *pacer = nullptr);
