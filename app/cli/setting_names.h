#pragma once

#include <QString>
#include <QStringList>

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
