#pragma once

#include "config_block.h"

#include <QString>

class Device_connection;

// Frames as hex text: start byte, length and code, the target's hardware address, the
// credentials in force (current_username, current_password), the payload, the checksum.
// Each throws (Device_error, or the std::exception of a field that cannot be encoded)
// rather than produce a frame in a malformed form.

QString build_command_frame(const Device_connection &connection, Command_code code);
QString build_settings_frame(Device_connection &connection);
QString build_serial_frame(
    const Device_connection &connection, int baud, int work_mode, int flow_control);
