#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one table of the serial settings a device can be given, index for index in the order
// the device connection and the window's lists count them (baud 0-1, flow control 0-2, work
// mode 0-4). Words are what the command line, backups and plans take; display names are
// what people read, the same as the window's lists.

QList<quint32> baud_rates(); // 9600, 115200
QStringList flow_control_words(); // "none", "hardware", "rs485"
QStringList flow_control_display_names(); // "None", "Hardware", "RS485"
QStringList work_mode_words(); // "udp", "tcp-client", ...
QStringList work_mode_display_names(); // "UDP", "TCP Client", ...
QStringList baud_rate_words(); // "9600", "115200"

// The word for an index; an index outside the list (a device may hold a work mode this tool
// does not know) gives the number itself, so that nothing is shown as what it is not.
QString word_of_index(const QStringList &words, int index);

// The index of a rate in baud_rates(), -1 when it is another one.
int baud_index_of_rate(quint32 rate);
QString flow_control_display_name(int index);
QString work_mode_display_name(int index);
