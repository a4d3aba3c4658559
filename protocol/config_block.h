#pragma once

#include <QString>

// The configuration block: a device's 260-byte settings record, held as 520 lower-case
// hex digits. It is read whole (command 0x03) and written back in two pieces: the
// settings frame carries bytes 0-66, the serial frame bytes 67-129.

constexpr int config_block_digits = 520;
constexpr int refusal_digits = 8;

// Command codes of the frames sent to a device.
enum class Command_code {
    restart = 0x02,
    read_config = 0x03,
    commit_settings = 0x04,
    settings = 0x05,
    serial = 0x06,
    factory_reset = 0x0B,
};

// The IP allocation byte of the block and of the settings frame.
inline const QString dhcp_allocation = QStringLiteral("00");
inline const QString static_allocation = QStringLiteral("80");
// True for one of the two allocation codes.
bool is_allocation_code(const QString &text);

// The user name and password a device has from the factory.
inline const QString factory_user = QStringLiteral("plomb");
inline const QString factory_password = QStringLiteral("plomb");

// Field widths in bytes.
constexpr int credential_field_bytes = 6;
constexpr int name_field_bytes = 16;

// Index ranges of the serial settings (the order of the main window's lists).
constexpr int baud_rate_count = 2; // 9600, 115200
constexpr int flow_control_count = 3; // None, Hardware, RS485
constexpr int work_mode_count = 5; // UDP, TCP Client, UDP Server, TCP Server, HTTPD Client

// The UTF-8 bytes of the text as hex, zero-padded to width bytes. Throws
// std::length_error when the encoding is longer than the field: a field is never cut
// inside a character nor allowed to shift the fields after it.
QString text_to_hex_field(const QString &text, int width);

// True when the text's UTF-8 encoding fits a field of width bytes.
bool fits_field(const QString &text, int width);

// A dotted address as 8 digits, first octet first; "" unless read_ipv4 (ipv4_text.h)
// reads it.
QString ipv4_to_hex(const QString &text);

// The four digit pairs in reverse order. Throws std::invalid_argument unless given
// exactly 8 digits.
QString reverse_hex_bytes(const QString &hex);

// Sum of the bytes after the start byte, modulo 256, as two digits.
QString frame_checksum(const QString &frame_hex);

// Decoders of the fields of a 520-digit block.
QString decode_ip_allocation(const QString &block); // dhcp_allocation or static_allocation
QString decode_ip_address(const QString &block);
QString decode_default_gateway(const QString &block);
QString decode_subnet_mask(const QString &block);
// The baud-rate field (bytes 67-70): the 32-bit little-endian number of bits per second
// it holds, whatever it is; 0 when the block cannot hold it or it is not hex.
quint32 decode_baud_rate(const QString &block);
// The index of that rate in the baud list (0 for 9600, 1 for 115200), -1 for any other.
int decode_baud_rate_index(const QString &block);
int decode_flow_control_index(const QString &block);
// The work-mode byte (118), 0-255; -1 when the block cannot hold it or it is not hex.
int decode_work_mode(const QString &block);
// Its index in the work-mode list, which is in byte order: the byte itself. An index of
// work_mode_count or more names a mode outside the list.
int decode_work_mode_index(const QString &block);

// The hardware address that the block's settings part repeats, 12 digits.
QString decode_hardware_address(const QString &block);

// Block digits of the address fields, first octet first (the block stores them
// reversed).
QString block_ip_address_hex(const QString &block);

// The 63-byte serial payload; "" when an index is outside its list.
QString serial_payload(int baud, int work_mode, int flow_control);
