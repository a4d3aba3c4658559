#pragma once

#include "settings_record.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

struct Command_input;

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
