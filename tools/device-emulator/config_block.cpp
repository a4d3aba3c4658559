/*
 * Builds the emulated device's configuration block, reads and writes its four-byte little-endian
 * numbers, and converts its zero-padded UTF-8 text fields. build joins three parts: the settings
 * part (bytes 0-66), the serial part (67-129) and filler up to size. It asserts that their lengths
 * add up. The fixed byte runs between fields are copied unchanged, so each field lands at its
 * offset only while those runs keep their lengths. Addresses and the baud rate share the same
 * little-endian helpers.
 */
#include "config_block.h"

namespace config_block {

namespace {

const QByteArray leading_bytes = QByteArray::fromHex("093803");
const QByteArray after_allocation = QByteArray::fromHex("2019500002");
const QByteArray after_password = QByteArray::fromHex("02010000");
const QByteArray after_mac = QByteArray::fromHex("100e000001000000");
const QByteArray after_baud = QByteArray::fromHex("080101");
const QByteArray before_text = QByteArray::fromHex("0000000017001700");
const QByteArray serial_text("192.168.0.201");
constexpr int serial_text_width = 34;
const QByteArray before_work_mode = QByteArray::fromHex("09");
const QByteArray after_work_mode = QByteArray::fromHex("0000000000008101010101");
constexpr int rest_offset = 130;

// Lowest byte first: 9600 (0x2580) is written as 80 25 00 00. The caller must leave four bytes at
// offset.
void put_le32(QByteArray *block, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        (*block)[offset + i] = char((value >> (8 * i)) & 0xff);
}

quint32 le32_at(const QByteArray &block, int offset)
{
    // Walks from byte 3 down to byte 0, shifting earlier results up, so the bytes 80 25 00 00 read
    // back as 0x00002580, or 9600.
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(block.at(offset + i));
    return value;
}

// Bytes 130-259 mean nothing to the tool. They are filled so that a reader which looks at
// them by mistake sees neither zeros nor the bytes of 9600 baud: consecutive bytes always
// differ by 7, so neither "00 00" nor "80 25" can appear, not even across a digit boundary.
QByteArray rest_pattern()
{
    QByteArray rest;
    // The value depends on the block offset, not on the position in this part. Offset 130 gives
    // (910 + 3) & 0xff = 0x91, and 131 gives 0x98.
    for (int i = rest_offset; i < size; ++i)
        rest.append(char((i * 7 + 3) & 0xff));
    return rest;
}

QByteArray settings_part(const Device_settings &settings)
{
    QByteArray part = leading_bytes;
    part.append(char(settings.dhcp ? allocation_dhcp_read : allocation_static));
    part.append(after_allocation);
    // Twelve zero bytes hold the three addresses, which put_address then overwrites. Its offsets
    // count from the start of the block, which is right because this part begins at offset 0: 3 +
    // 1 + 5 = 9 = address_offset, and 9 + 12 = 21 = name_offset.
    part.append(QByteArray(12, '\0'));
    put_address(&part, address_offset, settings.address);
    put_address(&part, gateway_offset, settings.gateway);
    put_address(&part, mask_offset, settings.mask);
    // A stored name_field is appended exactly as it is, bypassing text_field. The layout stays
    // right only if it is name_width bytes long, just as mac must be mac_width bytes for the later
    // offsets.
    part.append(settings.name_field.isEmpty() ? text_field(settings.name, name_width)
                                              : settings.name_field);
    part.append(text_field(settings.username, credential_width));
    part.append(text_field(settings.password, credential_width));
    part.append(after_password);
    part.append(settings.mac);
    part.append(after_mac);
    return part;
}

QByteArray serial_part(const Device_settings &settings)
{
    // The baud sits at offset 0 of this part, which is block offset 67 = baud_offset. After four
    // baud bytes and three fixed bytes comes the flow byte at 74. Then 8 + 34 + 1 bytes bring the
    // work mode to 118.
    QByteArray part(4, '\0');
    put_le32(&part, 0, settings.baud);
    part.append(after_baud);
    part.append(char(settings.flow));
    part.append(before_text);
    part.append(text_field(QString::fromLatin1(serial_text), serial_text_width));
    part.append(before_work_mode);
    part.append(char(settings.work_mode));
    part.append(after_work_mode);
    return part;
}

} // namespace

QByteArray build(const Device_settings &settings)
{
    QByteArray block = settings_part(settings) + serial_part(settings) + rest_pattern();
    // Checked only where Q_ASSERT is compiled in.
    Q_ASSERT(block.size() == size);
    return block;
}

QByteArray text_field(const QString &text, int width)
{
    const QByteArray utf8 = text.toUtf8();
    int cut = qMin(int(utf8.size()), width);
    // Never keep half of a character: back off over continuation bytes.
    while (cut < utf8.size() && cut > 0 && (quint8(utf8.at(cut)) & 0xc0) == 0x80)
        --cut;
    return utf8.left(cut).leftJustified(width, '\0');
}

QString text_up_to_nul(const QByteArray &field)
{
    const qsizetype end = field.indexOf('\0');
    // A field with no zero byte is read whole.
    return QString::fromUtf8(end < 0 ? field : field.left(end));
}

QString field_text(const QByteArray &block, int offset, int width)
{
    return text_up_to_nul(block.mid(offset, width));
}

quint32 address_at(const QByteArray &block, int offset)
{
    return le32_at(block, offset);
}

void put_address(QByteArray *block, int offset, quint32 address)
{
    put_le32(block, offset, address);
}

quint32 baud_at(const QByteArray &block)
{
    return le32_at(block, baud_offset);
}

} // namespace config_block
