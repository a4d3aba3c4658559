#pragma once

#include "device_search.h"

#include <QList>
#include <QString>

// The three forms of "list": aligned columns for people, JSON and CSV (with a header
// line) for scripts. Each device is its address, name and hardware address.
QString devices_as_text(const QList<Discovered_device> &devices);
QString devices_as_json(const QList<Discovered_device> &devices);
QString devices_as_csv(const QList<Discovered_device> &devices);
