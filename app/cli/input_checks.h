#pragma once

#include "command.h"
#include "settings_record.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Checks of what the user typed, made before anything is sent, on the device layer's value
// checks: each returns the value in its normal form or throws Cli_error(exit_bad_input) with
// a one-line message that names the option, the bad value and why.

// A device address; "010.001.002.003" becomes "10.1.2.3" (leading zeros are decimal).
QString checked_device_address(const QString &text, const QString &option);
QString checked_subnet_mask(const QString &text, const QString &option);
// Any address; 0.0.0.0 means none.
QString checked_gateway(const QString &text, const QString &option);
QString checked_device_name(const QString &text, const QString &option);
// One word of a list of choices; returns its index.
int checked_choice(const QStringList &words, const QString &text, const QString &option);
// Seconds to wait for a device after a write, 0-600.
int checked_wait_seconds(const QString &text, const QString &option);

// What the options of set, serial and assign ask to change, checked before anything is
// sent; applied to the settings read from the device, they give the settings to write.

struct Settings_changes
{
    std::optional<bool> dhcp;
    std::optional<QString> address;
    std::optional<QString> subnet_mask;
    std::optional<QString> default_gateway;
    std::optional<QString> name;

    bool any_address() const { return address || subnet_mask || default_gateway; }
    Settings_record applied_to(Settings_record record) const;
};

struct Serial_changes
{
    std::optional<int> baud_index;
    std::optional<int> flow_index;
    std::optional<int> mode_index;

    Settings_record applied_to(Settings_record record) const;
};

// The options of set and serial. Throw Cli_error(exit_bad_input) on a bad value, on
// options that exclude each other and when nothing is to change.
Settings_changes settings_changes(const Command_input &input);
Serial_changes serial_changes(const Command_input &input);

// Single options, checked; nothing when not given.
std::optional<QString> address_option(const Command_input &input, const QString &name);
std::optional<QString> mask_option(const Command_input &input);
std::optional<QString> gateway_option(const Command_input &input);

// --mask M and --gateway G, as set and assign take them.
QList<QCommandLineOption> mask_and_gateway_options();
