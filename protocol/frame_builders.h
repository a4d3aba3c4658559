#pragma once

#include "config_block.h"
#include "credential_pair.h"

#include <QString>

// Frames as hex text: start byte, length and code, the target's hardware address (12
// digits), the pair that authenticates the frame (the caller's; the builders read no
// process-wide value), the payload, the checksum. Each throws (Device_error, or the std::exception
// of a field that cannot be encoded) rather than produce a frame in a malformed form.

// What a settings frame carries besides its target, as the device connection gathers it.
struct Settings_frame_values
{
    QString allocation; // dhcp_allocation or static_allocation
    QString ip_address; // dotted
    QString default_gateway;
    QString subnet_mask;
    QString name_field_hex; // 32 digits
    // The pair the device is to store (not necessarily the pair in force).
    QString stored_user;
    QString stored_password;
};

QString build_command_frame(
    const QString &hardware_hex, Command_code code, const Credential_pair &authentication);
QString build_settings_frame(const QString &hardware_hex, const Credential_pair &authentication,
    const Settings_frame_values &values);
QString build_serial_frame(const QString &hardware_hex, const Credential_pair &authentication,
    int baud, int work_mode, int flow_control);
