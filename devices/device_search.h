#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How a user names a device: by its IPv4 address, or by its hardware address as
// 0a1b2c3d4e5f, 0A-1B-2C-3D-4E-5F or 0a:1b:2c:3d:4e:5f.
class Device_selector
{
public:
    // Throws Device_failure (bad_value) when the text is neither.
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

// A hardware address in any common form (0a1b2c3d4e5f, 0A-1B-2C-3D-4E-5F,
// 0a:1b:2c:3d:4e:5f) as 12 lower-case digits; empty when the text is none of them.
QString hardware_hex_of(const QString &text);

// One device as a search saw it: the fields of its discovery reply.
struct Discovered_device
{
    QString address; // dotted, as the reply states it
    QString hardware_hex; // 12 lower-case digits
    QString name;
    QString name_field_hex; // 32 digits as the device sent them
    int interface_index = 0; // the interface its reply arrived on, or 0
};

// "192.168.1.50 (0A-1B-2C-3D-4E-5F)"
QString device_label(const Discovered_device &device);

// One discovery run and what it found. Each device is listed once, however often it
// answered, in address order, so that the output does not depend on arrival order.
class Device_search
{
public:
    // Broadcasts the discovery request and waits for the answers (about 1.5 s). Throws
    // Device_failure (port_taken) when the discovery port cannot be bound.
    void run();

    const QList<Discovered_device> &devices() const { return m_devices; }

    // The one device the selector names. Throws Device_failure: not_found when none
    // answered; bad_value when an address is shared by several devices, or when the device's
    // hardware address answers from several addresses (see clone_refusal).
    Discovered_device find(const Device_selector &selector) const;
    std::optional<Discovered_device> find_hardware(const QString &hardware_hex) const;

    // Every frame names its target by hardware address alone: when one answers from two
    // addresses, two devices share it and both would obey a frame meant for one. The
    // reason such a device is never written, naming the addresses; nothing otherwise.
    std::optional<QString> clone_refusal(const QString &hardware_hex) const;

private:
    void take_results();

    QList<Discovered_device> m_devices;
};

// The same reason for a list of addresses that share one hardware address.
QString shared_hardware_text(const QString &hardware_hex, const QStringList &addresses);
