#include "device_session.h"

#include "cli_error.h"
#include "config_block.h"
#include "display_text.h"
#include "hex_text.h"
#include "shared_texts.h"

Device_session::Device_session(const Discovered_device &device, const Credentials &credentials)
    : m_device(device)
    , m_credentials(credentials)
    , m_connection(device.address, credentials.user(), credentials.password())
{
    m_connection.set_hardware_key(device.hardware_hex);
}

std::optional<Settings_record> Device_session::try_read()
{
    const QString allocation = m_connection.ip_allocation();
    if (allocation == no_block_text)
        return std::nullopt;
    Settings_record record;
    record.dhcp = allocation == dhcp_allocation;
    record.address = m_connection.ip_address();
    record.subnet_mask = m_connection.subnet_mask();
    record.default_gateway = m_connection.default_gateway();
    record.baud_index = m_connection.baud_rate_index();
    record.flow_index = m_connection.flow_control_index();
    record.mode_index = m_connection.work_mode_index();
    record.hardware_hex = m_connection.hardware_address_hex();
    record.name = current_name();
    m_current = record;
    return record;
}

Settings_record Device_session::read()
{
    if (const auto record = try_read())
        return *record;
    const QString device = QStringLiteral("%1 (%2)").arg(
        m_device.address, hardware_address_display(m_device.hardware_hex));
    // Silence is no verdict on the credentials: the right ones would meet it too.
    if (m_connection.last_outcome() != Device_connection::Outcome::refused)
        throw Cli_error(exit_not_found,
            QStringLiteral("%1 did not answer the read: it may be restarting or have a new "
                           "address, or a firewall may drop its replies; search again (see NOTES "
                           "in vesk-finder-cli(1))")
                .arg(device));
    throw Cli_error(exit_credentials_refused,
        QStringLiteral("%1 refused user \"%2\"; log in with --user NAME and the password in "
                       "VESK_PASSWORD")
            .arg(device, m_credentials.user()));
}

const Settings_record &Device_session::current()
{
    if (!m_current)
        read();
    return *m_current;
}

QString Device_session::current_name() const
{
    return decode_name(m_connection.name_field_hex());
}

void Device_session::set_pending_ip_settings(const Settings_record &wanted)
{
    set_ip_allocation_choice(wanted.dhcp ? dhcp_allocation : static_allocation);
    m_connection.set_ip_address(wanted.address);
    m_connection.set_subnet_mask(wanted.subnet_mask);
    m_connection.set_default_gateway(wanted.default_gateway);
}

void Device_session::write_settings(const Settings_record &wanted)
{
    current();
    set_pending_ip_settings(wanted);
    const bool sent = wanted.name == current_name()
        ? m_connection.apply_settings() == 1
        : m_connection.set_name(wanted.name, m_credentials.user(), m_credentials.password());
    if (!sent)
        throw_not_written();
}

void Device_session::write_serial(const Settings_record &wanted)
{
    current();
    if (serial_payload(wanted.baud_index, wanted.mode_index, wanted.flow_index).isEmpty())
        throw Cli_error(exit_bad_input,
            QStringLiteral("work mode %1 cannot be written; give "
                           "--mode")
                .arg(wanted.mode_index));
    m_connection.save_com(wanted.baud_index, wanted.mode_index, wanted.flow_index);
}

void Device_session::restart()
{
    current();
    m_connection.restart_device();
}

void Device_session::factory_reset()
{
    current();
    m_connection.factory_reset();
}

void Device_session::store_credentials(const Credentials &new_pair)
{
    // The frame carries the IP settings too: they go back as the device holds them.
    set_pending_ip_settings(current());
    if (!m_connection.set_name(current_name(), new_pair.user(), new_pair.password()))
        throw_not_written();
}

void Device_session::throw_not_written() const
{
    throw Cli_error(exit_not_found,
        QStringLiteral("%1 (%2) could not be written: it is no longer "
                       "among the search results")
            .arg(m_device.address, hardware_address_display(m_device.hardware_hex)));
}
