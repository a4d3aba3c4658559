/*
 * Runs a device emulator as a child process for tests. It writes a JSON config holding the
 * caller's devices plus one added fence device, starts the emulator with paths for config, log and
 * state, and waits for a "ready" line on its output. Tests then read the JSON-lines log and the
 * state file with the fence's entries filtered out. They can stop and continue the process with
 * signals, and use fence() to check that the fence device answers. The destructor ends the
 * process, killing it if needed, and warns when a run that became ready ended abnormally.
 */
#include "emulator_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

namespace {

constexpr int ready_timeout_ms = 10000;
constexpr int stop_timeout_ms = 5000;
// Log lines with this code are left out by frames_in.
constexpr int discovery_code = 1;
// Same value as device_port in the protocol's transport header.
constexpr quint16 device_port = 1901;

// The fence device: locally administered, so no test device or maker's device has it; it
// answers no search, so no tool ever learns of it.
const QString fence_mac = QStringLiteral("02feeeeeeefe");
const QString default_fence_ip = QStringLiteral("10.254.254.254");

// A log line belongs to the fence when it comes from the fence device or is aimed at it; log()
// drops such lines.
bool is_fence_line(const QJsonObject &line)
{
    return line.value("device").toString() == fence_mac
        || line.value("target_mac").toString() == fence_mac;
}

// A read with empty credentials, which the fence device refuses.
QByteArray fence_request()
{
    // The frame is three header bytes, the fence's hardware address and 12 zero bytes of empty
    // credentials. The checksum that follows is the sum of every byte after the first, wrapping
    // modulo 256 through quint8.
    QByteArray frame = QByteArray::fromHex("ff1303") + QByteArray::fromHex(fence_mac.toLatin1())
        + QByteArray(12, '\0');
    quint8 sum = 0;
    for (int i = 1; i < frame.size(); ++i)
        sum = quint8(sum + quint8(frame.at(i)));
    return frame + char(sum);
}

QString gateway_of(const QString &ip)
{
    const quint32 address = QHostAddress(ip).toIPv4Address();
    return QHostAddress((address & 0xffffff00) | 1).toString();
}

} // namespace

// True only when there is at least one interface and every interface is loopback; an empty list
// gives false.
bool in_private_network_namespace()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return false;
    }
    return !interfaces.isEmpty();
}

Emulator_process::Emulator_process(
    const QJsonArray &devices, int generated, const QStringList &options)
    : m_fence_ip(default_fence_ip)
{
    // Outside such a namespace the constructor returns before start(), so no process runs and the
    // destructor has nothing to stop.
    if (!in_private_network_namespace()) {
        qWarning("Emulator_process: not in a private network namespace; not started");
        return;
    }
    start(devices, generated, options, {});
}

Emulator_process::Emulator_process(const QJsonArray &devices, const QStringList &launcher,
    const QString &fence_ip, const QStringList &options)
    : m_fence_ip(fence_ip)
{
    // This constructor skips the namespace check, asks for no generated devices, and uses the
    // caller's fence address and launcher.
    start(devices, 0, options, launcher);
}

void Emulator_process::start(const QJsonArray &devices, int generated, const QStringList &options,
    const QStringList &launcher)
{
    const QString config = m_dir.filePath(QStringLiteral("config.json"));
    QFile file(config);
    // With an invalid directory or an unwritable config, the emulator never starts and m_started
    // is never set here.
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly))
        return;
    QJsonObject fence_device = device(m_fence_ip, fence_mac, QStringLiteral("Fence"));
    fence_device.insert("discovery_replies", 0);
    fence_device.insert("fence", true);
    QJsonArray all_devices = devices;
    // The fence device is appended last, after the caller's devices.
    all_devices.append(fence_device);
    file.write(QJsonDocument(QJsonObject { { "devices", all_devices } }).toJson());
    file.close();
    QStringList arguments { "--config", config, "--log", m_dir.filePath("log.jsonl"), "--state",
        m_dir.filePath("state.json") };
    if (generated > 0)
        arguments << "--devices" << QString::number(generated);
    arguments << options;
    // The emulator's error output goes straight to the test's, leaving standard output free for
    // the ready line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (launcher.isEmpty()) {
        m_process.start(QStringLiteral(VESK_EMULATOR_PATH), arguments);
    } else {
        arguments.prepend(QStringLiteral(VESK_EMULATOR_PATH));
        // The launcher's first element is the program run. Its other elements come before the
        // emulator path and arguments: {"a","b"} runs a with b, then the emulator path, then the
        // arguments.
        m_process.start(launcher.first(), launcher.mid(1) + arguments);
    }
    m_started = wait_until_ready();
}

Emulator_process::~Emulator_process()
{
    if (m_process.state() != QProcess::NotRunning) {
        resume(); // a paused process would not see the request to end
        m_process.terminate();
        // Asks the process to end, then kills it if it has not finished after stop_timeout_ms.
        if (!m_process.waitForFinished(stop_timeout_ms)) {
            m_process.kill();
            m_process.waitForFinished(stop_timeout_ms);
        }
    }
    // It quits cleanly on SIGTERM; anything else means it crashed during the test.
    if (m_started && (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0))
        qWarning(
            "Emulator_process: the emulator ended abnormally (exit code %d)", m_process.exitCode());
}

void Emulator_process::pause() const
{
    // processId is 0 when no process runs, so nothing is signalled then. SIGSTOP freezes the
    // emulator until resume().
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void Emulator_process::resume() const
{
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

bool Emulator_process::wait_until_ready()
{
    if (!m_process.waitForStarted(ready_timeout_ms))
        return false;
    // waitForStarted has its own timeout; this deadline then covers every wait for the first line
    // together.
    const QDeadlineTimer deadline(ready_timeout_ms);
    // Waits for a whole line. It gives up when the process stops running, the deadline passes, or
    // no data arrives in the remaining time.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    // The first line must be exactly "ready\n"; any other first line counts as not ready.
    return m_process.readLine() == "ready\n";
}

QJsonObject Emulator_process::device(const QString &ip, const QString &mac, const QString &name)
{
    // Every device gets the same fixed settings except its address, hardware address, name and a
    // gateway derived from its address.
    return QJsonObject { { "ip", ip }, { "mac", mac }, { "name", name }, { "username", "plomb" },
        { "password", "plomb" }, { "dhcp", false }, { "mask", "255.255.255.0" },
        { "gateway", gateway_of(ip) }, { "baud", 115200 }, { "flow", "None" }, { "work_mode", 0 } };
}

QStringList Emulator_process::pace_options(int receive_queue, int handle_ms)
{
    return { QStringLiteral("--receive-queue"), QString::number(receive_queue),
        QStringLiteral("--handle-ms"), QString::number(handle_ms) };
}

QList<QJsonObject> Emulator_process::read_log() const
{
    QFile file(m_dir.filePath(QStringLiteral("log.jsonl")));
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray text = file.readAll();
    // A line still being written has no newline yet; it is read next time.
    const QList<QByteArray> parts = text.left(text.lastIndexOf('\n') + 1).split('\n');
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            lines.append(QJsonDocument::fromJson(part).object());
    }
    return lines;
}

QList<QJsonObject> Emulator_process::log() const
{
    // m_cleared_lines counts raw lines, fence lines included, so it is applied before the fence
    // filter to keep the offset aligned.
    QList<QJsonObject> lines = read_log().mid(m_cleared_lines);
    lines.removeIf(is_fence_line);
    return lines;
}

QList<QJsonObject> Emulator_process::frames_in() const
{
    QList<QJsonObject> frames;
    const QList<QJsonObject> lines = log();
    for (const QJsonObject &line : lines) {
        // toInt(-1) counts a line with no code as a frame.
        if (line.value("direction") == "in" && line.value("code").toInt(-1) != discovery_code)
            frames.append(line);
    }
    return frames;
}

QJsonArray Emulator_process::devices_state() const
{
    QFile file(m_dir.filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonArray devices;
    const QJsonArray all_devices
        = QJsonDocument::fromJson(file.readAll()).object().value("devices").toArray();
    for (const QJsonValue &device : all_devices) {
        if (device.toObject().value("mac").toString() != fence_mac)
            devices.append(device);
    }
    return devices;
}

QString Emulator_process::plain_mac(const QString &mac)
{
    // Drops colons and dashes and lowers the case: "AA:BB-cc" gives "aabbcc".
    return QString(mac).remove(':').remove('-').toLower();
}

QJsonObject Emulator_process::device_state(const QString &mac) const
{
    // Only the first match; device_states returns every device recorded with that address.
    const QJsonArray found = device_states(mac);
    return found.isEmpty() ? QJsonObject() : found.first().toObject();
}

QJsonArray Emulator_process::device_states(const QString &mac) const
{
    const QString wanted = plain_mac(mac);
    const QJsonArray devices = devices_state();
    QJsonArray found;
    for (const QJsonValue &device : devices) {
        // Only the wanted address is normalised; the state file's value is compared exactly as
        // written.
        if (device.toObject().value("mac").toString() == wanted)
            found.append(device);
    }
    return found;
}

QHash<QString, int> Emulator_process::dropped_by_device() const
{
    QHash<QString, int> dropped;
    const QList<QJsonObject> lines = log();
    for (const QJsonObject &line : lines) {
        if (line.value("event").toString() != QLatin1String("dropped"))
            continue;
        // Each dropped event lists devices; every listing adds one to that device's count.
        const QJsonArray devices = line.value("devices").toArray();
        for (const QJsonValue &device : devices)
            ++dropped[device.toString()];
    }
    return dropped;
}

void Emulator_process::clear_log()
{
    // The log file itself is kept; later log() calls skip the lines counted here.
    m_cleared_lines = int(read_log().size());
}

bool Emulator_process::fence(int timeout_ms) const
{
    // Lets the test process handle its pending events before the probe is sent.
    QCoreApplication::processEvents();
    // From a port of its own, so that the answer reaches no socket of the tool.
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0))
        return false;
    const QByteArray request = fence_request();
    // Sent straight to the fence's address rather than broadcast; a partial write counts as
    // failure.
    if (probe.writeDatagram(request, QHostAddress(m_fence_ip), device_port) != request.size())
        return false;
    // True when any datagram arrives in time; its content is not checked.
    return probe.waitForReadyRead(timeout_ms);
}

bool Emulator_process::wait_for_frames_in(int count, int timeout_ms) const
{
    // Re-reads the whole log on each poll until count frames are in or the timeout passes;
    // qWaitFor processes events between polls.
    return QTest::qWaitFor([&] { return frames_in().size() >= count; }, timeout_ms);
}
