#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;

// Puts every process-wide value back to its start-up state (empty texts and lists), so
// that each test starts as the program does.
void reset_process_wide_values();

// Number of open file descriptors of this process: a temporary connection that outlives
// its slot shows up as sockets left open.
int open_descriptor_count();

// A device of the emulator's configuration with the given settings changed.
QJsonObject device_with(QJsonObject device, const QJsonObject &changes);
