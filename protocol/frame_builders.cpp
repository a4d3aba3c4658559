/*
 * Builds the hex frames sent to a device. Each starts with a fixed header, the target's hardware
 * address and the authentication pair padded to their fields. It may carry a payload and always
 * ends with a checksum over everything before it. Command frames have no payload, the serial frame
 * takes its payload from serial_payload, and the settings frame assembles IP settings, name and
 * stored credentials. Each builder throws Device_error rather than return a frame it cannot
 * complete, so a caller gets a whole frame or nothing to send.
 */
#include "frame_builders.h"

#include "device_error.h"
#include "discovery_reply.h"

namespace {

constexpr int name_field_digits = 32;
constexpr int settings_payload_digits = 134;

QString command_header(Command_code code)
{
    switch (code) {
    case Command_code::restart:
        return QStringLiteral("ff1302");
    case Command_code::read_config:
        return QStringLiteral("ff1303");
    case Command_code::commit_settings:
        return QStringLiteral("ff1304");
    case Command_code::factory_reset:
        return QStringLiteral("ff130b");
    // Codes without a header here throw instead of yielding a frame with no header.
    default:
        throw Device_error("Not a command frame code");
    }
}

// Header, target and authentication: the part that every frame shares.
QString frame_start(
    const QString &header, const QString &hardware_hex, const Credential_pair &authentication)
{
    // Checked first, so a device whose hardware address is empty or short is never addressed.
    if (hardware_hex.size() != hardware_address_digits)
        throw Device_error("Device not located");
    return header + hardware_hex + text_to_hex_field(authentication.user, credential_field_bytes)
        + text_to_hex_field(authentication.password, credential_field_bytes);
}

QString with_checksum(const QString &frame)
{
    return frame + frame_checksum(frame);
}

QString stored_address_hex(const QString &address)
{
    return reverse_hex_bytes(ipv4_to_hex(address));
}

} // namespace

QString build_command_frame(
    const QString &hardware_hex, Command_code code, const Credential_pair &authentication)
{
    return with_checksum(frame_start(command_header(code), hardware_hex, authentication));
}

QString build_serial_frame(const QString &hardware_hex, const Credential_pair &authentication,
    int baud, int work_mode, int flow_control)
{
    const QString payload = serial_payload(baud, work_mode, flow_control);
    if (payload.isEmpty())
        throw Device_error("Serial setting outside its list");
    return with_checksum(
        frame_start(QStringLiteral("ff5206"), hardware_hex, authentication) + payload);
}

QString build_settings_frame(const QString &hardware_hex, const Credential_pair &authentication,
    const Settings_frame_values &values)
{
    const QString start = frame_start(QStringLiteral("ff5605"), hardware_hex, authentication);
    // The allocation is checked before any address is converted, so a missing choice is reported
    // as that and not as a size error.
    if (!is_allocation_code(values.allocation))
        throw Device_error("No IP allocation chosen");
    const QString address = stored_address_hex(values.ip_address);
    const QString gateway = stored_address_hex(values.default_gateway);
    const QString mask = stored_address_hex(values.subnet_mask);
    if (values.name_field_hex.size() != name_field_digits)
        throw Device_error("No name field");

    const QString payload = QStringLiteral("093803") + values.allocation
        + QStringLiteral("2019500002") + address + gateway + mask + values.name_field_hex
        + text_to_hex_field(values.stored_user, credential_field_bytes)
        + text_to_hex_field(values.stored_password, credential_field_bytes)
        + QStringLiteral("02010000") + hardware_hex + QStringLiteral("100E000001000000");
    // The fixed pieces take 108 digits: 6, 10, three addresses of 8, a 32-digit name, 8, 12 and
    // 16. The allocation and both credential fields must fill the remaining 26 digits. Any other
    // total means some field came out the wrong length.
    if (payload.size() != settings_payload_digits)
        throw Device_error("Settings payload of the wrong size");
    return with_checksum(start + payload);
}
