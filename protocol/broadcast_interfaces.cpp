/*
 * Collects the indexes of interfaces that a broadcast should go out through: each must be up, able
 * to broadcast, not loopback, and carry at least one IPv4 address.
 */
#include "broadcast_interfaces.h"

#include <QNetworkInterface>

#include <algorithm>

namespace {

bool has_ipv4_address(const QNetworkInterface &interface)
{
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    // One IPv4 entry is enough; an interface with only IPv6 entries is left out.
    return std::any_of(entries.cbegin(), entries.cend(), [](const QNetworkAddressEntry &entry) {
        return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    });
}

} // namespace

QList<int> broadcast_interface_indexes()
{
    QList<int> indexes;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp)
            && flags.testFlag(QNetworkInterface::CanBroadcast)
            && !flags.testFlag(QNetworkInterface::IsLoopBack) && has_ipv4_address(interface))
            indexes.append(interface.index());
    }
    return indexes;
}
