#pragma once

#include "csv_table.h" // printable_text: a device name in a line for people
#include "settings_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Text for people to read on a terminal, and the lists for scripts.

struct Discovered_device;

// The three forms of "list": aligned columns for people, JSON and CSV (with a header
// line) for scripts. Each device is its address, name and hardware address.
QString devices_as_text(const QList<Discovered_device> &devices);
QString devices_as_json(const QList<Discovered_device> &devices);
QString devices_as_csv(const QList<Discovered_device> &devices);

// "show" for people: one setting a line, with the names the window uses.
QString record_to_text(const Settings_record &record);
