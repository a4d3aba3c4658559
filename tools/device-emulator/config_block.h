#pragma once

#include "device_settings.h"

#include <QByteArray>

// The device's 260-byte configuration block: where each field sits and how it is encoded.
// Addresses are stored last octet first; the baud rate is a little-endian 32-bit number.
namespace config_block {

constexpr int size = 260;
constexpr int allocation_offset = 3;
constexpr int address_offset = 9;
constexpr int gateway_offset = 13;
constexpr int mask_offset = 17;
constexpr int name_offset = 21;
constexpr int name_width = 16;
constexpr int username_offset = 37;
constexpr int password_offset = 43;
constexpr int credential_width = 6;
constexpr int mac_offset = 53;
constexpr int mac_width = 6;
constexpr int settings_size = 67; // bytes 0-66, written by the settings frame
constexpr int serial_offset = 67; // bytes 67-129, written by the serial frame
constexpr int serial_size = 63;
constexpr int baud_offset = 67;
constexpr int flow_offset = 74;
constexpr int work_mode_offset = 118;

constexpr quint8 allocation_dhcp_read = 0x40;
constexpr quint8 allocation_dhcp_written = 0x00;
constexpr quint8 allocation_static = 0x80;

QByteArray build(const Device_settings &settings);

// UTF-8 of the text, cut at a character boundary to fit, then zero-padded to width.
QByteArray text_field(const QString &text, int width);
QString text_up_to_nul(const QByteArray &field);
QString field_text(const QByteArray &block, int offset, int width);

quint32 address_at(const QByteArray &block, int offset);
void put_address(QByteArray *block, int offset, quint32 address);
quint32 baud_at(const QByteArray &block);

} // namespace config_block
