#pragma once

#include "device_connection.h"

#include <QString>

// The texts that tell the user why a device exchange did not happen, shared by the main
// window and the credential dialogs so that one cause always reads the same.

// "Line 3 PLC at 192.168.1.50 (0A-1B-2C-3D-4E-5F)", or "The device at ..." without a name.
QString device_description(
    const QString &name, const QString &address, const QString &hardware_hex);

// The device gave no answer at all: it is restarting, has moved, or its replies are blocked.
QString no_answer_text(const QString &device);
// The device answered with a refusal of the credentials in force.
QString refusal_text(const QString &device);
// Two devices answered one read: they share the hardware address the frames name.
QString two_devices_text(const QString &device);
// Why a command was not sent, for a refusal or a missing answer; empty for other outcomes.
QString unsent_reason(Device_connection::Outcome outcome, const QString &device);
