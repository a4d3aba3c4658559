#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct Discovered_device;

// The settings of one device as the tools read and write them: what "show" prints, what a
// backup holds and "restore" writes back. The stored credentials are not part of it.
struct Settings_record
{
    QString address;
    QString hardware_hex;
    QString name;
    // The 32 digits of the name field as the device holds them, when known: a name that is
    // not UTF-8 text survives a backup and a restore byte for byte.
    QString name_field_hex;
    bool dhcp = false;
    QString subnet_mask;
    QString default_gateway;
    quint32 baud_rate = 0; // as the device holds it, whether the lists know it or not
    int baud_index = -1; // its place in baud_rates(), -1 when it has none
    int flow_index = -1;
    int mode_index = -1; // may lie outside the list: a device may hold a mode the tool lacks

    // The rate of the list entry, or what the device holds.
    void set_baud_index(int index);
};

// The parts of a record that a write sets, and so the parts its check compares. With DHCP
// the device picks its own address, so only the allocation itself is compared.
struct Record_parts
{
    bool ip = false;
    bool name = false;
    bool serial = false;

    bool any() const { return ip || name || serial; }
};

inline constexpr Record_parts ip_and_name_parts { true, true, false };
inline constexpr Record_parts serial_parts { false, false, true };
inline constexpr Record_parts every_parts { true, true, true };
// After a restart or a factory reset the device only has to answer a search again.
inline constexpr Record_parts no_parts {};

// The record of a 520-digit configuration block of the device.
Settings_record record_from_block(const QString &block, const Discovered_device &device);

QJsonObject record_to_json(const Settings_record &record);
// Reads a record as record_to_json writes it, checking every value as the tools check what
// a user types. Throws Device_failure (bad_value) naming the source and the key. The
// hardware address may be missing or empty; one that is given must be a hardware address.
Settings_record record_from_json(const QJsonObject &object, const QString &source);

// One line per compared setting that differs, saying what the device holds instead.
QStringList record_differences(
    const Settings_record &wanted, const Settings_record &found, const Record_parts &parts);

// The name field a settings frame writes for the record: the field it came with when that is
// still its name, otherwise the name encoded. Throws std::length_error when the name does not
// fit its field.
QString name_field_of(const Settings_record &record);

// What a serial write would lose: the device's rate or mode that the lists cannot express,
// as a reason; nothing when every value can be written.
std::optional<QString> serial_refusal(const Settings_record &wanted);

QString allocation_display(const Settings_record &record); // "DHCP" or "Static"
QString baud_text(const Settings_record &record);
QString flow_text(const Settings_record &record);
QString mode_text(const Settings_record &record);

// Why the record's static IP settings cannot be written (see ip_settings_refusal); nothing
// with DHCP, where the device picks its own.
std::optional<QString> ip_settings_refusal_of(const Settings_record &record);
