#pragma once

#include <QString>
#include <QStringList>

// What came back for a read command (0x03), judged datagram by datagram against the
// hardware address the command named, so that answers joined together cannot pass for
// one. A block names its device by the hardware address it repeats (block bytes 53-58).
struct Read_reply
{
    enum class Kind {
        silence, // nothing arrived (empty datagrams count as nothing)
        block, // one datagram alone: a 260-byte block that names the device asked for
        refusal, // one datagram alone, of 4 bytes: the pair was refused
        other_device, // one datagram alone: a block that names another device
        two_blocks, // two or more blocks name the device: devices share its hardware address
        garbage, // anything else: a datagram of another size, or several datagrams
    };

    Kind kind = Kind::silence;
    QString block; // the 520 lower-case digits when kind is block
};

// The kind of answer the datagrams (each as hex text, as receive_datagrams gives them)
// make for a read of the device with this hardware address (12 digits, either case).
Read_reply classify_read_reply(const QStringList &datagrams, const QString &hardware_hex);
