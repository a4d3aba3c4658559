#pragma once

#include "credentials.h"
#include "device_connection.h"
#include "output_formats.h"

#include <QList>
#include <QString>

#include <optional>

// How the user names a device on the command line: by its IPv4 address, or by its
// hardware address as 0a1b2c3d4e5f, 0A-1B-2C-3D-4E-5F or 0a:1b:2c:3d:4e:5f.
class Device_selector
{
public:
    // Throws Cli_error(exit_bad_input) when the text is neither.
    static Device_selector parse(const QString &text);

    bool by_hardware_address() const { return !m_hardware_hex.isEmpty(); }
    QString address() const { return m_address; }
    QString hardware_hex() const { return m_hardware_hex; }
    QString text() const { return m_text; }

private:
    QString m_text;
    QString m_address;
    QString m_hardware_hex; // 12 lower-case digits
};

// One device as a search saw it: the fields of its discovery reply.
struct Discovered_device
{
    QString address; // dotted, as the reply states it
    QString hardware_hex; // 12 lower-case digits
    QString name;
    QString name_field_hex; // 32 digits as the device sent them
    int interface_index = 0; // the interface its reply arrived on, or 0
};

// One discovery run and what it found. Each device is listed once, however often it
// answered, in address order, so that the output does not depend on arrival order.
class Device_search
{
public:
    // Broadcasts the discovery request and waits for the answers (about 1.5 s). Throws
    // Cli_error(exit_not_found) when the discovery port cannot be bound.
    void run();

    const QList<Discovered_device> &devices() const { return m_devices; }

    // The one device the selector names. Throws Cli_error: exit_not_found when none
    // answered, exit_bad_input when an address is shared by several devices.
    Discovered_device find(const Device_selector &selector) const;
    std::optional<Discovered_device> find_hardware(const QString &hardware_hex) const;

private:
    void take_results();

    QList<Discovered_device> m_devices;
};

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
