// The decoders of the configuration block on arbitrary 520-digit text. The block arrives
// from the network; its length alone is checked before the queries decode it.
// Each input is tried twice: as text (Latin-1) cut or zero-padded to 520 characters, and as
// bytes written out as hex digits, the form receive_reply gives.
#include "fuzz_support.h"

#include "config_block.h"
#include "hex_text.h"

#include <stdexcept>

namespace {

bool all_hex(const QString &text)
{
    for (QChar c : text) {
        if (!is_hex_digit(c))
            return false;
    }
    return true;
}

void check_address(const QString &block, QString (*decode)(const QString &), int digit)
{
    const QString field = block.mid(digit, 8);
    QString address;
    try {
        address = decode(block);
    } catch (const std::invalid_argument &) {
        // Only a block too short to hold the field may be refused.
        FUZZ_CHECK(field.size() < 8);
        return;
    }
    FUZZ_CHECK(field.size() == 8);
    FUZZ_CHECK(address.isEmpty() || is_dotted_quad(address));
    bool hex = true;
    for (QChar c : field)
        hex = hex && is_hex_digit(c);
    if (!hex)
        return;
    const QByteArray stored = hex_to_bytes(field);
    // Stored last octet first.
    FUZZ_CHECK(address
        == QStringLiteral("%1.%2.%3.%4")
               .arg(quint8(stored[3]))
               .arg(quint8(stored[2]))
               .arg(quint8(stored[1]))
               .arg(quint8(stored[0])));
}

void check_block(const QString &block)
{
    const QString allocation = decode_ip_allocation(block);
    FUZZ_CHECK(allocation
        == (block.mid(6, 2) == QLatin1String("40") ? QLatin1String("00") : QLatin1String("80")));
    check_address(block, decode_ip_address, 18);
    check_address(block, decode_default_gateway, 26);
    check_address(block, decode_subnet_mask, 34);
    try {
        const QString field = block_ip_address_hex(block);
        FUZZ_CHECK(field.size() == 8);
        FUZZ_CHECK(reverse_hex_bytes(field) == block.mid(18, 8));
    } catch (const std::invalid_argument &) {
        FUZZ_CHECK(block.size() < 26);
    }

    // Bytes 67-70, little-endian; 0 when the block does not hold them as hex.
    const QString baud_field = block.mid(134, 8);
    quint32 rate = 0;
    if (baud_field.size() == 8 && all_hex(baud_field)) {
        for (int i = 0; i < 4; ++i)
            rate |= baud_field.mid(2 * i, 2).toUInt(nullptr, 16) << (8 * i);
    }
    FUZZ_CHECK(decode_baud_rate(block) == rate);
    const int baud = decode_baud_rate_index(block);
    FUZZ_CHECK(baud == (rate == 9600 ? 0 : rate == 115200 ? 1 : -1));
    const int flow = decode_flow_control_index(block);
    const QChar flow_digit = block.size() > 149 ? block.at(149) : QChar();
    FUZZ_CHECK(flow == (flow_digit == u'3' ? 1 : flow_digit == u'5' ? 2 : 0));
    // Byte 118, whole; -1 when the block does not hold it as hex.
    const QString mode_field = block.mid(236, 2);
    const int mode
        = mode_field.size() == 2 && all_hex(mode_field) ? int(mode_field.toUInt(nullptr, 16)) : -1;
    FUZZ_CHECK(decode_work_mode(block) == mode);
    FUZZ_CHECK(decode_work_mode_index(block) == mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    const QString text = QString::fromLatin1(bytes);
    check_block(text.left(config_block_digits).leftJustified(config_block_digits, u'0'));
    const QString digits = bytes_to_hex(bytes);
    check_block(digits.left(config_block_digits).leftJustified(config_block_digits, u'0'));
    // A block of any other length never reaches the decoders from the connection, but
    // they must still read only inside it.
    check_block(text);
    check_block(digits);
    return 0;
}
