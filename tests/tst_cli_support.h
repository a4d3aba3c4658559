#pragma once

// Shared by the tests of vesk-finder-cli: running the program as a separate process, the
// emulated devices they run it against, and reading the emulator's log.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class Emulator_process;

// What one run of a program gave.
struct Process_run
{
    int exit_code = -1; // -1 when it did not start or did not end
    QString out;
    QString err;
};

// Runs vesk-finder-cli with the arguments, its stdin closed. The environment is the test's
// own without any VESK_ variable, plus the given entries ("NAME=value").
Process_run run_cli(const QStringList &arguments, const QStringList &environment = {});

// Runs python3 with the arguments and the input on its stdin.
Process_run run_python(const QStringList &arguments, const QByteArray &input);

// Waits until the emulator has acted on and logged every datagram sent to it so far: the
// emulator takes datagrams in arrival order, so once it has answered a discovery request
// sent now, everything before it is in the log. Returns the port the request came from
// (0 when nothing answered).
quint16 fence();

// The emulator's log lines other than those of the fence on that port.
QList<QJsonObject> lines_not_from(const Emulator_process &emulator, quint16 fence_port);

// The incoming frames with this command code (3 read, 4 commit, 5 settings, 6 serial,
// 2 restart, 11 factory reset).
int frames_with_code(const Emulator_process &emulator, int code);

// A device of the emulator's configuration with some settings changed.
QJsonObject device_changed(QJsonObject device, const QJsonObject &changes);

// The devices most tests run against.
extern const QString plc_ip;
extern const QString plc_mac;
extern const QString scale_ip;
extern const QString scale_mac;
// Two devices on one address.
extern const QString shared_ip;
extern const QString first_twin_mac;
extern const QString second_twin_mac;

// Static, 9600 baud, hardware flow control, TCP Server, the default pair.
QJsonObject plc_device();
// DHCP, 115200 baud, RS485, HTTPD Client, a pair of its own.
QJsonObject scale_device();

// Twelve hex digits as the tool prints them: 0A-1B-2C-3D-4E-5F.
QString display_mac(const QString &hex);

// The settings of a device state that the tool reads and writes, for comparing.
QJsonObject settings_of(const QJsonObject &state);
