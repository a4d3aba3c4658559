#include "frame_builders.h"

#include "device_connection.h"
#include "device_error.h"
#include "shared_texts.h"

namespace {

constexpr int hardware_address_digits = 12;
constexpr int name_field_digits = 32;
constexpr int settings_payload_digits = 134;

QString command_header(Command_code code)
{
    switch (code) {
    case restart_command:
        return QStringLiteral("ff1302");
    case read_config_command:
        return QStringLiteral("ff1303");
    case commit_settings_command:
        return QStringLiteral("ff1304");
    case factory_reset_command:
        return QStringLiteral("ff130b");
    default:
        throw Device_error("Not a command frame code");
    }
}

// Header, target and the credentials in force: the part that every frame shares.
QString frame_start(const QString &header, const Device_connection &connection)
{
    if (connection.hardware_address_hex().size() != hardware_address_digits)
        throw Device_error("Device not located");
    return header + connection.hardware_address_hex()
        + text_to_hex_field(current_username(), credential_field_bytes)
        + text_to_hex_field(current_password(), credential_field_bytes);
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

QString build_command_frame(const Device_connection &connection, Command_code code)
{
    return with_checksum(frame_start(command_header(code), connection));
}

QString build_serial_frame(
    const Device_connection &connection, int baud, int work_mode, int flow_control)
{
    const QString payload = serial_payload(baud, work_mode, flow_control);
    if (payload.isEmpty())
        throw Device_error("Serial setting outside its list");
    return with_checksum(frame_start(QStringLiteral("ff5206"), connection) + payload);
}

QString build_settings_frame(Device_connection &connection)
{
    const QString start = frame_start(QStringLiteral("ff5605"), connection);
    const QString allocation = ip_allocation_choice();
    if (allocation != QLatin1String("00") && allocation != QLatin1String("80"))
        throw Device_error("No IP allocation chosen");

    if (pending_ip_address().isEmpty())
        connection.ip_address();
    const QString address = stored_address_hex(pending_ip_address());
    if (pending_default_gateway().isEmpty())
        connection.default_gateway();
    const QString gateway = stored_address_hex(pending_default_gateway());
    if (pending_subnet_mask().isEmpty())
        connection.subnet_mask();
    const QString mask = stored_address_hex(pending_subnet_mask());

    const QString name
        = connection.m_name_pending ? connection.m_new_name_field_hex : connection.m_name_field_hex;
    if (name.size() != name_field_digits)
        throw Device_error("No name field");

    const QString payload = QStringLiteral("093803") + allocation + QStringLiteral("2019500002")
        + address + gateway + mask + name
        + text_to_hex_field(connection.m_device_username, credential_field_bytes)
        + text_to_hex_field(connection.m_device_password, credential_field_bytes)
        + QStringLiteral("02010000") + connection.m_hardware_address_hex
        + QStringLiteral("100E000001000000");
    if (payload.size() != settings_payload_digits)
        throw Device_error("Settings payload of the wrong size");
    const QString frame = with_checksum(start + payload);
    connection.m_name_pending = false;
    return frame;
}
