#pragma once

#include "credentials.h"
#include "device_connection.h"
#include "device_search.h"
#include "settings_record.h"

#include <optional>

// The tool's use of a Device_connection for one discovered device: always tied to the
// device's hardware address, so that a device sharing its address with another is never
// confused with it. Reads come first: every write builds on the block that read() cached.
class Device_session
{
public:
    Device_session(const Discovered_device &device, const Credentials &credentials);

    Discovered_device device() const { return m_device; }

    // The device's settings; throws Cli_error(exit_credentials_refused) when it gives no
    // block for these credentials.
    Settings_record read();
    std::optional<Settings_record> try_read();

    // One settings frame: IP allocation, addresses and name (the name written back exactly
    // as the device sent it when unchanged), storing the pair in force. Throws
    // Cli_error(exit_not_found) when nothing could be sent.
    void write_settings(const Settings_record &wanted);
    // One serial frame.
    void write_serial(const Settings_record &wanted);
    void restart();
    void factory_reset();
    // One settings frame that keeps everything else and stores the new pair.
    void store_credentials(const Credentials &new_pair);

private:
    const Settings_record &current();
    QString current_name() const;
    void set_pending_ip_settings(const Settings_record &wanted);
    [[noreturn]] void throw_not_written() const;

    Discovered_device m_device;
    Credentials m_credentials;
    Device_connection m_connection;
    std::optional<Settings_record> m_current;
};
