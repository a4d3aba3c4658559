/*
 * Splits a datagram at the fixed positions of a command frame and keeps each check apart. parse()
 * reads the code and derives the expected size from it. It then tests the start byte, the length
 * byte, the total size and the checksum, and copies whichever fields the datagram is long enough
 * to hold. log_fields() turns the result into log entries, and checksum() also serves the reply
 * builders.
 */
#include "received_frame.h"

#include "config_block.h"

#include <QString>

namespace {

constexpr quint8 start_byte = 0xff;
constexpr int frame_overhead = 3; // start byte, length byte and checksum are not counted
constexpr int mac_offset = 3;
constexpr int username_offset = 9;
constexpr int password_offset = 15;
// is_discovery_request compares the whole datagram with this, so a single extra or different byte
// makes it fail.
const QByteArray discovery_request = QByteArray::fromHex("ff010102");

// Total datagram size that each known code calls for; 0 for an unknown code.
int expected_size(int code)
{
    // Command frames are the 21-byte header plus a checksum, 22 bytes, with the block section
    // added for settings and serial writes.
    constexpr int command_size = Received_frame::header_size + 1;
    switch (code) {
    case command::discovery:
        // A discovery request has no header: start byte, length, code and checksum only.
        return 4;
    case command::restart:
    case command::read:
    case command::commit:
    case command::factory_reset:
        return command_size;
    case command::settings:
        return command_size + config_block::settings_size;
    case command::serial:
        return command_size + config_block::serial_size;
    default:
        return 0;
    }
}

bool checksum_matches(const QByteArray &bytes)
{
    // Fewer than three bytes cannot hold a start byte, a length and a checksum. Otherwise the last
    // byte must equal the sum of bytes 1 through size-2.
    return bytes.size() >= frame_overhead
        && Received_frame::checksum(bytes.chopped(1)) == quint8(bytes.back());
}

void take_fields(const QByteArray &bytes, Received_frame *frame)
{
    const int size = int(bytes.size());
    // A field is copied only when the datagram reaches its end, so a short datagram leaves the
    // later fields empty, and log_fields() then omits them.
    if (size >= mac_offset + Received_frame::field_width)
        frame->target_mac = bytes.mid(mac_offset, Received_frame::field_width);
    if (size >= username_offset + Received_frame::field_width)
        frame->username_field = bytes.mid(username_offset, Received_frame::field_width);
    if (size >= password_offset + Received_frame::field_width)
        frame->password_field = bytes.mid(password_offset, Received_frame::field_width);
    // The payload is what lies between the header and the final checksum byte; a bare 22-byte
    // command has none.
    if (size > Received_frame::header_size + 1)
        frame->payload
            = bytes.mid(Received_frame::header_size, size - Received_frame::header_size - 1);
}

} // namespace

Received_frame Received_frame::parse(const QByteArray &bytes)
{
    Received_frame frame;
    const int size = int(bytes.size());
    if (size > 2)
        frame.code = quint8(bytes.at(2));
    // Code -1 and unknown codes both give 0, which marks the code as unknown.
    const int wanted = expected_size(frame.code);
    frame.code_known = wanted > 0;
    frame.start_ok = size > 0 && quint8(bytes.at(0)) == start_byte;
    // An unknown code calls for no length and no size, so neither can be right.
    frame.length_ok
        = frame.code_known && size > 1 && quint8(bytes.at(1)) == wanted - frame_overhead;
    frame.size_ok = frame.code_known && size == wanted;
    // The checksum is tested even when the code is unknown, so the log still shows it.
    frame.checksum_ok = checksum_matches(bytes);
    take_fields(bytes, &frame);
    return frame;
}

quint8 Received_frame::checksum(const QByteArray &bytes_without_checksum)
{
    quint8 sum = 0;
    // Starting at index 1 leaves out the start byte. The quint8 cast wraps the sum modulo 256:
    // 0xff + 0x02 gives 0x01.
    for (qsizetype i = 1; i < bytes_without_checksum.size(); ++i)
        sum = quint8(sum + quint8(bytes_without_checksum.at(i)));
    return sum;
}

bool Received_frame::is_discovery_request(const QByteArray &bytes)
{
    return bytes == discovery_request;
}

QJsonObject Received_frame::log_fields() const
{
    QJsonObject fields;
    // A datagram too short to hold a code logs no code at all, not -1.
    if (code >= 0)
        fields.insert(QStringLiteral("code"), code);
    if (!target_mac.isEmpty())
        fields.insert(QStringLiteral("target_mac"), QString::fromLatin1(target_mac.toHex()));
    if (!username_field.isEmpty())
        fields.insert(QStringLiteral("username"), config_block::text_up_to_nul(username_field));
    if (!password_field.isEmpty())
        fields.insert(QStringLiteral("password"), config_block::text_up_to_nul(password_field));
    fields.insert(QStringLiteral("code_known"), code_known);
    fields.insert(QStringLiteral("start_ok"), start_ok);
    fields.insert(QStringLiteral("length_ok"), length_ok);
    fields.insert(QStringLiteral("size_ok"), size_ok);
    fields.insert(QStringLiteral("checksum_ok"), checksum_ok);
    return fields;
}
