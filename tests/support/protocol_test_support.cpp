/*
 * Helpers for protocol tests: clearing the process-wide texts and discovery lists, counting open
 * descriptors, and deriving an emulator device with some keys changed.
 */
#include "protocol_test_support.h"

#include "discovery.h"
#include "shared_texts.h"

#include <QDir>

void reset_process_wide_values()
{
    set_current_username(QString());
    set_current_password(QString());
    set_pending_ip_address(QString());
    set_pending_subnet_mask(QString());
    set_pending_default_gateway(QString());
    set_ip_allocation_choice(QString());
    set_current_device_name(QString());
    discovered_addresses().clear();
    discovery_replies().clear();
    discovery_reply_interfaces().clear();
}

int open_descriptor_count()
{
    // QDir::System is needed because descriptors of sockets show as links that point to nothing,
    // which Files alone leaves out.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

QJsonObject device_with(QJsonObject device, const QJsonObject &changes)
{
    // Keys in `changes` replace the device's own; new keys are added, e.g. {"silent": true}.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        device.insert(it.key(), it.value());
    return device;
}
