#pragma once

#include <QByteArray>
#include <QJsonObject>

// Command codes of the frames a device understands.
namespace command {
constexpr int discovery = 0x01;
constexpr int restart = 0x02;
constexpr int read = 0x03;
constexpr int commit = 0x04;
constexpr int settings = 0x05;
constexpr int serial = 0x06;
constexpr int factory_reset = 0x0b;
} // namespace command

// A datagram that reached the device port, taken apart at the positions of a command frame:
// start byte, length, code, target hardware address, user name, password, payload, checksum.
// Each check is kept as a flag of its own so that the log tells why a frame was ignored.
struct Received_frame
{
    static constexpr int header_size = 21; // start byte through the password
    static constexpr int field_width = 6;

    static Received_frame parse(const QByteArray &bytes);
    static bool is_discovery_request(const QByteArray &bytes);
    // The frame rule's checksum: the sum of every byte after the start byte, modulo 256.
    static quint8 checksum(const QByteArray &bytes_without_checksum);

    bool well_formed() const
    {
        return code_known && start_ok && length_ok && size_ok && checksum_ok;
    }
    QJsonObject log_fields() const;

    int code = -1; // -1 when the datagram is too short to hold one
    QByteArray target_mac; // empty when the datagram is too short to hold one
    QByteArray username_field;
    QByteArray password_field;
    QByteArray payload;
    bool code_known = false;
    bool start_ok = false;
    bool length_ok = false;
    bool size_ok = false;
    bool checksum_ok = false;
};
