/*
 * Encodes text, addresses and serial settings as frame digits, and reads fields out of a 520-digit
 * configuration block at fixed digit offsets, each twice the byte offset, so the baud field at
 * digit 134 is byte 67. Address fields are stored byte-reversed and pass through
 * reverse_hex_bytes. The numeric decoders go through field_bytes, which refuses short or non-hex
 * fields instead of converting them. serial_payload writes the layout that the serial decoders
 * read back.
 */
#include "config_block.h"

#include "hex_text.h"
#include "ipv4_text.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// Digit positions of the fields that the queries read.
constexpr int ip_allocation_digit = 6;
constexpr int ip_address_digit = 18;
constexpr int default_gateway_digit = 26;
constexpr int subnet_mask_digit = 34;
constexpr int baud_rate_digit = 134;
constexpr int baud_rate_digits = 8;
constexpr int flow_control_digit = 149;
constexpr int work_mode_digit = 236;
constexpr int hardware_address_digit = 106;

// Only 40 in the block's allocation byte reads as DHCP; every other value, 00 included, reads as
// static.
const QString dhcp_on_read = QStringLiteral("40");
const QString baud_9600_hex = QStringLiteral("80250000");
const QString baud_115200_hex = QStringLiteral("00c20100");
// The rates of the baud list, in its order.
constexpr quint32 listed_baud_rates[baud_rate_count] = { 9600, 115200 };
// One digit follows it, 2 × flow index + 1 (1, 3 or 5), and it lands at block digit 149: the 8
// baud digits and these 7 put it 15 digits past digit 134.
const QString flow_control_prefix = QStringLiteral("0801010");
// Block bytes 75-117 and the high digit of the work-mode byte: zeros, two 16-bit 23s,
// the text 192.168.0.201 padded to 34 bytes, 0x09, then 0x0 before the mode digit.
const QString serial_template = QStringLiteral(
    "00000000170017003139322E3136382E302E323031000000000000000000000000000000000000000000090");
const QString serial_tail = QStringLiteral("0000000000008101010101");

// The bytes of a field, unless the block is too short to hold it or it is not all hex.
std::optional<QByteArray> field_bytes(const QString &block, int digit, int digits)
{
    // mid returns fewer digits when the block ends early, so the size test catches a short block;
    // only full, all-hex fields reach hex_to_bytes.
    const QString field = block.mid(digit, digits);
    const bool hex = std::all_of(field.cbegin(), field.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (field.size() != digits || !hex)
        return std::nullopt;
    return hex_to_bytes(field);
}

QString decode_address_field(const QString &block, int digit)
{
    // A block too short to give 8 digits here makes reverse_hex_bytes throw std::invalid_argument.
    return hex_to_ipv4(reverse_hex_bytes(block.mid(digit, 8)));
}

} // namespace

bool fits_field(const QString &text, int width)
{
    return text.toUtf8().size() <= width;
}

QString text_to_hex_field(const QString &text, int width)
{
    if (!fits_field(text, width))
        throw std::length_error("text_to_hex_field: text longer than its field");
    // "ab" in a 6-byte field becomes 6162, padded on the right to 616200000000; the length test
    // keeps the result at exactly 2 × width digits.
    return bytes_to_hex(text.toUtf8()).leftJustified(2 * width, QLatin1Char('0'));
}

QString ipv4_to_hex(const QString &text)
{
    const std::optional<quint32> address = read_ipv4(text);
    return address ? QStringLiteral("%1").arg(*address, 8, 16, QLatin1Char('0')) : QString();
}

QString reverse_hex_bytes(const QString &hex)
{
    if (hex.size() != 8)
        throw std::invalid_argument("reverse_hex_bytes: needs 8 digits");
    // For example, c0a80001 becomes 0100a8c0.
    return hex.mid(6, 2) + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

QString frame_checksum(const QString &frame_hex)
{
    // mid(2) drops the start byte; body bytes 03 ff sum to 258, which wraps to 02.
    const QByteArray body = hex_to_bytes(frame_hex.mid(2));
    int sum = 0;
    for (char byte : body)
        sum = (sum + quint8(byte)) % 256;
    return byte_to_hex(sum);
}

QString decode_ip_allocation(const QString &block)
{
    return block.mid(ip_allocation_digit, 2) == dhcp_on_read ? dhcp_allocation : static_allocation;
}

bool is_allocation_code(const QString &text)
{
    return text == dhcp_allocation || text == static_allocation;
}

QString block_ip_address_hex(const QString &block)
{
    return reverse_hex_bytes(block.mid(ip_address_digit, 8));
}

QString decode_hardware_address(const QString &block)
{
    // When the block ends before digit 118, the result has fewer than 12 digits.
    return block.mid(hardware_address_digit, 12);
}

QString decode_ip_address(const QString &block)
{
    return decode_address_field(block, ip_address_digit);
}

QString decode_default_gateway(const QString &block)
{
    return decode_address_field(block, default_gateway_digit);
}

QString decode_subnet_mask(const QString &block)
{
    return decode_address_field(block, subnet_mask_digit);
}

quint32 decode_baud_rate(const QString &block)
{
    const std::optional<QByteArray> field = field_bytes(block, baud_rate_digit, baud_rate_digits);
    if (!field)
        return 0;
    quint32 rate = 0;
    // Builds the number from the last byte back: bytes 00 c2 01 00 give 0x0001c200, which is
    // 115200.
    for (int i = baud_rate_digits / 2 - 1; i >= 0; --i)
        rate = (rate << 8) | quint8(field->at(i));
    return rate;
}

int decode_baud_rate_index(const QString &block)
{
    // Read from the baud-rate field alone, as the number it is: another rate is not a
    // listed one, and the same digits elsewhere in the block (an address, the name) mean
    // nothing.
    const quint32 rate = decode_baud_rate(block);
    for (int index = 0; index < baud_rate_count; ++index) {
        if (listed_baud_rates[index] == rate)
            return index;
    }
    return -1;
}

int decode_flow_control_index(const QString &block)
{
    // A short block gives QChar(), which matches neither digit; it reads as 0, as does the 1 that
    // serial_payload writes for index 0, or any other digit.
    const QChar digit = block.size() > flow_control_digit ? block.at(flow_control_digit) : QChar();
    if (digit == u'3')
        return 1;
    if (digit == u'5')
        return 2;
    return 0;
}

int decode_work_mode(const QString &block)
{
    const std::optional<QByteArray> field = field_bytes(block, work_mode_digit, 2);
    return field ? quint8(field->at(0)) : -1;
}

int decode_work_mode_index(const QString &block)
{
    return decode_work_mode(block);
}

QString serial_payload(int baud, int work_mode, int flow_control)
{
    if (baud < 0 || baud >= baud_rate_count || work_mode < 0 || work_mode >= work_mode_count
        || flow_control < 0 || flow_control >= flow_control_count)
        return {};
    // After the range test, baud is 0 or 1. The work-mode index is below 5, so it fills the single
    // low digit of byte 118 after the template's high 0.
    return (baud == 0 ? baud_9600_hex : baud_115200_hex) + flow_control_prefix
        + QString::number(2 * flow_control + 1) + serial_template + QString::number(work_mode)
        + serial_tail;
}
