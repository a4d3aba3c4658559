#pragma once

#include <QString>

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
