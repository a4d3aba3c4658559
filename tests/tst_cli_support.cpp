/*
 * Helpers for the CLI tests. run_cli and run_python start a program through run_process and return
 * its exit code and output. fence, lines_not_from and frames_with_code read what the emulator
 * received. fence has to be called after the tool has run and before the emulator's log is
 * examined, and the port it returns is the one lines_not_from leaves out. device_changed builds
 * the plc and scale devices from the emulator's defaults, and settings_of narrows a device state
 * to the fields the tests compare.
 */
#include "tst_cli_support.h"

#include "emulator_process.h"

#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUdpSocket>

namespace {

// Bounds for a process that hangs; no test measures how long a run takes.
constexpr int start_limit_ms = 10000;
constexpr int run_limit_ms = 120000;
constexpr int fence_limit_ms = 10000;
constexpr quint16 device_port = 1901;

// Removes every VESK_ variable first, so values set in the calling shell cannot reach the run.
// Each entry is then split at its first '='; an entry without '=' becomes both key and value,
// since left(-1) and mid(0) each return the whole string.
QProcessEnvironment clean_environment(const QStringList &entries)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QLatin1String("VESK_")))
            environment.remove(key);
    }
    for (const QString &entry : entries) {
        const qsizetype equals = entry.indexOf(u'=');
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return environment;
}

// exit_code stays -1 when the program fails to start within 10 s, runs past 120 s (it is then
// killed and its output dropped) or ends by crashing.
Process_run run_process(QProcess &process, const QString &program, const QStringList &arguments,
    const QByteArray &input)
{
    Process_run run;
    process.start(program, arguments);
    if (!process.waitForStarted(start_limit_ms))
        return run;
    process.write(input);
    // Closing stdin after the input lets a program that reads to end of input finish instead of
    // waiting for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(run_limit_ms)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        run.exit_code = process.exitCode();
    return run;
}

} // namespace

Process_run run_cli(const QStringList &arguments, const QStringList &environment)
{
    QProcess process;
    process.setProcessEnvironment(clean_environment(environment));
    return run_process(process, QStringLiteral(VESK_CLI_PATH), arguments, {});
}

Process_run run_python(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    return run_process(process, QStringLiteral("python3"), arguments, input);
}

// Port 0 lets the system pick a free port; that source port is what marks the fence's own lines in
// the emulator's log.
quint16 fence()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return 0;
    socket.writeDatagram(QByteArray::fromHex("ff010102"), QHostAddress::Broadcast, device_port);
    // Any datagram arriving within 10 s counts as the answer.
    return socket.waitForReadyRead(fence_limit_ms) ? socket.localPort() : 0;
}

QList<QJsonObject> lines_not_from(const Emulator_process &emulator, quint16 fence_port)
{
    QList<QJsonObject> lines;
    for (const QJsonObject &line : emulator.log()) {
        if (line.value("peer_port").toInt() != fence_port)
            lines.append(line);
    }
    return lines;
}

int frames_with_code(const Emulator_process &emulator, int code)
{
    int count = 0;
    for (const QJsonObject &frame : emulator.frames_in()) {
        if (frame.value("code").toInt() == code)
            ++count;
    }
    return count;
}

QJsonObject device_changed(QJsonObject device, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        device.insert(it.key(), it.value());
    return device;
}

// An odd length leaves a single last digit after the final dash.
QString display_mac(const QString &hex)
{
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs.append(hex.mid(i, 2).toUpper());
    return pairs.join(u'-');
}

// A key missing from the state goes in as an undefined value, which QJsonObject treats as a
// removal, so absent keys stay absent; counters such as restarts are not among the keys.
QJsonObject settings_of(const QJsonObject &state)
{
    QJsonObject settings;
    for (const char *key : { "ip", "mac", "name", "username", "password", "dhcp", "mask", "gateway",
             "baud", "flow", "work_mode" })
        settings.insert(QLatin1String(key), state.value(QLatin1String(key)));
    return settings;
}

const QString plc_ip = QStringLiteral("192.168.1.50");
const QString plc_mac = QStringLiteral("0a1b2c3d4e5f");
const QString scale_ip = QStringLiteral("192.168.1.73");
const QString scale_mac = QStringLiteral("0a1b2c3d4e60");
const QString shared_ip = QStringLiteral("192.168.1.80");
const QString first_twin_mac = QStringLiteral("0a1b2c3d4e61");
const QString second_twin_mac = QStringLiteral("0a1b2c3d4e62");

QJsonObject plc_device()
{
    return device_changed(Emulator_process::device(plc_ip, plc_mac, QStringLiteral("Line 3")),
        { { "baud", 9600 }, { "flow", "Hardware" }, { "work_mode", 3 } });
}

QJsonObject scale_device()
{
    return device_changed(Emulator_process::device(scale_ip, scale_mac, QStringLiteral("Scale")),
        { { "dhcp", true }, { "mask", "255.255.0.0" }, { "gateway", "192.168.0.254" },
            { "flow", "RS485" }, { "work_mode", 4 }, { "username", "admin" },
            { "password", "vesk42" } });
}
