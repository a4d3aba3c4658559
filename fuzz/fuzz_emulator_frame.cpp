// The device emulator's frame parser and what a device does with an accepted frame. The
// emulator is built apart from protocol/ and so is this target: it compiles the emulator's
// own sources and links nothing of the tool.
//
// Each input is tried twice: as a datagram exactly as received, and as the payload of a
// frame made to pass every check (right code, length, target, credentials, checksum), so
// that the device takes arbitrary settings and serial bytes into its block.
#include "fuzz_support.h"

#include "../tools/device-emulator/config_block.h"
#include "../tools/device-emulator/device_settings.h"
#include "../tools/device-emulator/emulated_device.h"
#include "../tools/device-emulator/received_frame.h"

#include <QJsonDocument>

namespace {

// Datagram size of each code, from the frame rule: 22 bytes for a bare command, plus the
// settings (67) or serial (63) bytes.
int expected_size(int code)
{
    switch (code) {
    case command::discovery:
        return 4;
    case command::restart:
    case command::read:
    case command::commit:
    case command::factory_reset:
        return 22;
    case command::settings:
        return 22 + 67;
    case command::serial:
        return 22 + 63;
    default:
        return 0;
    }
}

void check_parse(const QByteArray &bytes, const Received_frame &frame)
{
    const qsizetype size = bytes.size();
    FUZZ_CHECK(frame.code == (size > 2 ? quint8(bytes.at(2)) : -1));
    FUZZ_CHECK(frame.code_known == (expected_size(frame.code) > 0));
    FUZZ_CHECK(frame.start_ok == (size > 0 && quint8(bytes.at(0)) == 0xff));
    FUZZ_CHECK(frame.size_ok == (frame.code_known && size == expected_size(frame.code)));
    FUZZ_CHECK(frame.length_ok
        == (frame.code_known && size > 1 && quint8(bytes.at(1)) == expected_size(frame.code) - 3));
    quint8 sum = 0;
    for (qsizetype i = 1; i + 1 < size; ++i)
        sum = quint8(sum + quint8(bytes.at(i)));
    FUZZ_CHECK(frame.checksum_ok == (size >= 3 && sum == quint8(bytes.back())));
    FUZZ_CHECK(frame.target_mac == (size >= 9 ? bytes.mid(3, 6) : QByteArray()));
    FUZZ_CHECK(frame.username_field == (size >= 15 ? bytes.mid(9, 6) : QByteArray()));
    FUZZ_CHECK(frame.password_field == (size >= 21 ? bytes.mid(15, 6) : QByteArray()));
    FUZZ_CHECK(frame.payload == (size > 22 ? bytes.mid(21, size - 22) : QByteArray()));
    if (frame.well_formed())
        FUZZ_CHECK(size == expected_size(frame.code));
    FUZZ_CHECK(
        Received_frame::is_discovery_request(bytes) == (bytes == QByteArray::fromHex("ff010102")));
    const QJsonObject fields = frame.log_fields();
    FUZZ_CHECK(!QJsonDocument(fields).toJson(QJsonDocument::Compact).isEmpty());
}

// What Device_emulator::act does with a frame for this device, less the replies and the
// state file.
void act(Emulated_device &device, const Received_frame &frame)
{
    if (!frame.well_formed() || frame.target_mac != device.mac()
        || !device.credentials_match(frame.username_field, frame.password_field))
        return;
    const QByteArray before = device.block();
    switch (frame.code) {
    case command::settings: {
        device.take_settings(frame.payload);
        const QByteArray block = device.block();
        FUZZ_CHECK(block.mid(config_block::mac_offset, 6) == device.mac());
        for (int i = 0; i < config_block::settings_size; ++i) {
            if (i == config_block::allocation_offset
                || (i >= config_block::mac_offset && i < config_block::mac_offset + 6))
                continue;
            FUZZ_CHECK(block.at(i) == frame.payload.at(i));
        }
        const quint8 allocation = quint8(block.at(config_block::allocation_offset));
        const quint8 sent = quint8(frame.payload.at(config_block::allocation_offset));
        FUZZ_CHECK(allocation == (sent == 0x00 ? 0x40 : sent));
        FUZZ_CHECK(
            block.mid(config_block::settings_size) == before.mid(config_block::settings_size));
        break;
    }
    case command::serial:
        device.take_serial(frame.payload);
        FUZZ_CHECK(device.block().mid(config_block::serial_offset, config_block::serial_size)
            == frame.payload);
        FUZZ_CHECK(device.block().left(config_block::serial_offset)
            == before.left(config_block::serial_offset));
        break;
    case command::restart:
        device.restart(0);
        break;
    case command::factory_reset:
        device.factory_reset();
        break;
    default:
        break;
    }
    FUZZ_CHECK(device.block().size() == config_block::size);
    FUZZ_CHECK(device.discovery_reply().size() == 36);
    FUZZ_CHECK(!QJsonDocument(device.state()).toJson(QJsonDocument::Compact).isEmpty());
}

// A frame that passes every check, carrying the input as its payload.
QByteArray repaired_frame(const Emulated_device &device, const QByteArray &input)
{
    static const int codes[] = { command::restart, command::read, command::commit,
        command::settings, command::serial, command::factory_reset };
    const int code = input.isEmpty() ? command::settings : codes[quint8(input.at(0)) % 6];
    const int size = expected_size(code);
    QByteArray frame;
    frame.append(char(0xff));
    frame.append(char(size - 3));
    frame.append(char(code));
    frame.append(device.mac());
    frame.append(device.block().mid(config_block::username_offset, 6));
    frame.append(device.block().mid(config_block::password_offset, 6));
    frame.append(input.mid(1).leftJustified(size - 22, '\0', true));
    frame.append(char(Received_frame::checksum(frame)));
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    Emulated_device device(generated_settings(0));

    const Received_frame received = Received_frame::parse(bytes);
    check_parse(bytes, received);
    act(device, received);

    const QByteArray repaired = repaired_frame(device, bytes);
    const Received_frame frame = Received_frame::parse(repaired);
    check_parse(repaired, frame);
    FUZZ_CHECK(frame.well_formed());
    act(device, frame);
    return 0;
}
