#pragma once

#include "discovery_reply.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Text for people to read on a terminal, and the settings record with its JSON form.

struct Discovered_device;

// A device name is whatever the device sends: in a line for people, a control character
// could break the columns or drive the terminal, so each becomes a question mark.
QString printable_text(const QString &text);

// The three forms of "list": aligned columns for people, JSON and CSV (with a header
// line) for scripts. Each device is its address, name and hardware address.
QString devices_as_text(const QList<Discovered_device> &devices);
QString devices_as_json(const QList<Discovered_device> &devices);
QString devices_as_csv(const QList<Discovered_device> &devices);

// The settings of one device as the tool reads and writes them: what "show" prints, what
// "backup" saves and "restore" writes back. The stored credentials are not part of it.
struct Settings_record
{
    QString address;
    QString hardware_hex;
    QString name;
    bool dhcp = false;
    QString subnet_mask;
    QString default_gateway;
    int baud_index = -1;
    int flow_index = -1;
    int mode_index = -1;
};

// The parts of a record that a write sets, and so the parts its check compares. With DHCP
// the device picks its own address, so only the allocation itself is compared.
struct Record_parts
{
    bool ip = false;
    bool name = false;
    bool serial = false;
};

inline constexpr Record_parts ip_and_name_parts { true, true, false };
inline constexpr Record_parts serial_parts { false, false, true };
inline constexpr Record_parts every_parts { true, true, true };
// After a restart or a factory reset the device only has to answer a search again.
inline constexpr Record_parts no_parts {};

QJsonObject record_to_json(const Settings_record &record);
QString record_to_text(const Settings_record &record);

// The record of a 520-digit configuration block of the device.
Settings_record record_from_block(const QString &block, const Discovered_device &device);

// Reads a record as record_to_json writes it, checking every value as the command line
// options are checked. Throws Cli_error(exit_bad_input) naming the source and the key.
// The hardware address is informational and may be missing.
Settings_record record_from_json(const QJsonObject &object, const QString &source);

// One line per compared setting that differs, saying what the device holds instead.
QStringList record_differences(
    const Settings_record &wanted, const Settings_record &found, const Record_parts &parts);
