#pragma once

#include <QList>
#include <QString>

#include <optional>

class Device_selector;

// One device as a search saw it: the fields of its discovery reply.
struct Discovered_device
{
    QString address; // dotted, as the reply states it
    QString hardware_hex; // 12 lower-case digits
    QString name;
};

// One discovery run and what it found. Each device is listed once, however often it
// answered, in address order, so that the output does not depend on arrival order.
class Device_search
{
public:
    // Broadcasts the discovery request and waits for the answers (about 1.5 s). Throws
    // Cli_error(exit_not_found) when the discovery port cannot be bound.
    void run();

    const QList<Discovered_device> &devices() const { return m_devices; }

    // The one device the selector names. Throws Cli_error: exit_not_found when none
    // answered, exit_bad_input when an address is shared by several devices.
    Discovered_device find(const Device_selector &selector) const;
    std::optional<Discovered_device> find_hardware(const QString &hardware_hex) const;

private:
    void take_results();

    QList<Discovered_device> m_devices;
};
