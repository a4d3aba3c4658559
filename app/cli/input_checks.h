#pragma once

#include "output_formats.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Checks of what the user typed, made before anything is sent: each returns the value in
// its normal form or throws Cli_error(exit_bad_input) with a one-line message that names
// the option and the bad value.

// A device address: four numbers 0-255, the first 1-223 (no zero, broadcast, multicast
// or reserved address can be given to a device). "010.001.002.003" becomes "10.1.2.3".
QString checked_device_address(const QString &text, const QString &option);
// A subnet mask: an address whose one-bits are contiguous from the left.
QString checked_subnet_mask(const QString &text, const QString &option);
// A default gateway: any address of four numbers 0-255 (0.0.0.0 means none).
QString checked_gateway(const QString &text, const QString &option);
// A device name: at most 16 bytes of UTF-8 and no control characters.
QString checked_device_name(const QString &text, const QString &option);
// One word of a list of choices; returns its index.
int checked_choice(const QStringList &words, const QString &text, const QString &option);
// Seconds to wait for a device after a write, 0-600.
int checked_wait_seconds(const QString &text, const QString &option);

// An address as a number, first octet in the high byte, and back.
quint32 address_value(const QString &dotted);
QString address_text(quint32 value);

// The words the tool uses for the serial settings, index for index in the order the
// device connection counts them (baud 0-1, flow control 0-2, work mode 0-4). Option
// words are what the command line and the backup files take; display names are what
// "show" prints, the same as the window's lists.

QStringList baud_rate_words(); // "9600", "115200"
QStringList flow_control_words(); // "none", "hardware", "rs485"
QStringList work_mode_words(); // "udp", "tcp-client", ...

// The index of a word in its list, -1 when it is not there.
int index_of_word(const QStringList &words, const QString &word);

// The word for an index; an index outside the list (a device may report a work mode
// this tool does not know) gives the number itself.
QString word_of_index(const QStringList &words, int index);

int baud_rate_of_index(int index); // 9600 or 115200
QString flow_control_display_name(int index);
QString work_mode_display_name(int index);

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
