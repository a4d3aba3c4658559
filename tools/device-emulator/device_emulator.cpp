#include "device_emulator.h"

#include "event_log.h"
#include "received_frame.h"
#include "source_address_send.h"
#include "state_file.h"

#include <QJsonArray>
#include <QNetworkDatagram>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Enough to take a burst of requests while thousands of answers are being sent.
constexpr int receive_buffer_bytes = 4 * 1024 * 1024;
// Answers sent in one pass of the event loop, so that requests are still read in between.
constexpr int replies_per_pass = 256;
constexpr int retry_delay_ms = 1;

QJsonObject datagram_line(
    const char *direction, const QHostAddress &peer, quint16 port, const QByteArray &bytes)
{
    return QJsonObject { { "direction", QLatin1String(direction) }, { "peer", peer.toString() },
        { "peer_port", port }, { "hex", QString::fromLatin1(bytes.toHex()) } };
}

bool must_retry(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

} // namespace

Device_emulator::Device_emulator(
    const QList<Device_settings> &devices, Event_log *log, const State_file *state, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_state(state)
{
    m_devices.reserve(size_t(devices.size()));
    for (const Device_settings &settings : devices)
        m_devices.emplace_back(settings);
    connect(&m_socket, &QUdpSocket::readyRead, this, &Device_emulator::read_datagrams);
    m_clock.start();
}

bool Device_emulator::start(QString *error)
{
    for (int i = 0; i < int(m_devices.size()); ++i) {
        if (m_device_by_mac.contains(m_devices[size_t(i)].mac())) {
            *error = QStringLiteral("two devices share the hardware address %1")
                         .arg(m_devices[size_t(i)].mac_text());
            return false;
        }
        m_device_by_mac.insert(m_devices[size_t(i)].mac(), i);
    }
    // Not shared: a second emulator in the same namespace must fail rather than split the
    // requests with this one.
    if (!m_socket.bind(QHostAddress::AnyIPv4, device_port, QAbstractSocket::DontShareAddress)) {
        *error = QStringLiteral("cannot bind port %1: %2")
                     .arg(device_port)
                     .arg(m_socket.errorString());
        return false;
    }
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receive_buffer_bytes);
    write_state();
    return true;
}

void Device_emulator::read_datagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (Received_frame::is_discovery_request(datagram.data()))
            answer_discovery(datagram);
        else
            handle_frame(datagram);
    }
    settle();
}

// A line waits while the state has changes not yet in the file, so that whoever sees a
// line sees the state it describes.
void Device_emulator::log(const QJsonObject &line)
{
    if (m_state_changed)
        m_held_lines.append(line);
    else
        m_log->write(line);
}

// The state file is written once for a whole burst of writes (a fleet sends thousands):
// then the lines held back for it.
void Device_emulator::settle()
{
    if (!m_state_changed)
        return;
    write_state();
    m_state_changed = false;
    for (const QJsonObject &line : std::as_const(m_held_lines))
        m_log->write(line);
    m_held_lines.clear();
}

void Device_emulator::answer_discovery(const QNetworkDatagram &request)
{
    QJsonObject line = datagram_line(
        "in", request.senderAddress(), quint16(request.senderPort()), request.data());
    line.insert(QStringLiteral("code"), command::discovery);
    log(line);
    const qint64 now = m_clock.elapsed();
    QList<Reply> replies;
    for (int i = 0; i < int(m_devices.size()); ++i) {
        const Emulated_device &device = m_devices[size_t(i)];
        if (device.faults().silent || device.restarting(now))
            continue;
        const Reply reply { i, request.senderAddress(), quint16(request.senderPort()),
            device.discovery_reply(), QStringLiteral("discovery") };
        for (int n = 0; n < device.faults().discovery_replies; ++n)
            replies.append(reply);
    }
    queue_spread(replies);
}

// One timer a millisecond of the spread rather than one an answer: thousands of timers
// would cost more than the sending.
void Device_emulator::queue_spread(const QList<Reply> &replies)
{
    std::map<int, QList<Reply>> by_delay;
    for (qsizetype k = 0; k < replies.size(); ++k)
        by_delay[int(k * m_search_spread_ms / replies.size())].append(replies.at(k));
    for (auto &[delay_ms, slice] : by_delay) {
        if (delay_ms == 0) {
            for (const Reply &reply : std::as_const(slice))
                queue_reply(reply);
            continue;
        }
        QTimer::singleShot(delay_ms, Qt::PreciseTimer, this, [this, slice = std::move(slice)] {
            for (const Reply &reply : slice)
                queue_reply(reply);
        });
    }
}

void Device_emulator::handle_frame(const QNetworkDatagram &datagram)
{
    const Received_frame frame = Received_frame::parse(datagram.data());
    const int device = m_device_by_mac.value(frame.target_mac, -1);
    QJsonObject line = datagram_line(
        "in", datagram.senderAddress(), quint16(datagram.senderPort()), datagram.data());
    const QJsonObject fields = frame.log_fields();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line.insert(it.key(), it.value());
    if (device >= 0)
        line.insert(QStringLiteral("device"), m_devices[size_t(device)].mac_text());
    const QString reason = !frame.well_formed() ? QStringLiteral("malformed")
        : device < 0                            ? QStringLiteral("no such device")
                                                : act(device, frame, datagram);
    line.insert(QStringLiteral("accepted"), reason.isEmpty());
    if (!reason.isEmpty())
        line.insert(QStringLiteral("reason"), reason);
    // Logged after the state file is written, so that whoever sees this line sees the state.
    log(line);
}

// Returns why the device did not act on the frame, or nothing when it did.
QString Device_emulator::act(
    int index, const Received_frame &frame, const QNetworkDatagram &datagram)
{
    Emulated_device &device = m_devices[size_t(index)];
    const qint64 now = m_clock.elapsed();
    if (device.faults().silent)
        return QStringLiteral("silent");
    if (device.faults().ignores_commands)
        return QStringLiteral("ignores commands");
    if (device.restarting(now))
        return QStringLiteral("restarting");
    Reply reply { index, datagram.senderAddress(), quint16(datagram.senderPort()), {}, {} };
    if (!device.credentials_match(frame.username_field, frame.password_field)) {
        if (frame.code == command::read) {
            reply.bytes = Emulated_device::refusal();
            reply.kind = QStringLiteral("refusal");
            queue_reply(reply, device.faults().read_delay_ms);
        }
        return QStringLiteral("credentials");
    }
    switch (frame.code) {
    case command::read:
        reply.bytes = device.block();
        reply.kind = QStringLiteral("block");
        queue_reply(reply, device.faults().read_delay_ms);
        return {};
    case command::commit: // the settings frame has already taken effect
        device.take_settings_commit(now);
        return {};
    case command::restart:
        device.restart(now);
        break;
    case command::settings:
        device.take_settings(frame.payload);
        break;
    case command::serial:
        device.take_serial(frame.payload);
        break;
    case command::factory_reset:
        device.factory_reset();
        break;
    default:
        return QStringLiteral("not a device command");
    }
    m_state_changed = true;
    return {};
}

void Device_emulator::queue_reply(const Reply &reply, int delay_ms)
{
    if (delay_ms > 0) {
        QTimer::singleShot(delay_ms, Qt::PreciseTimer, this, [this, reply] { queue_reply(reply); });
        return;
    }
    m_queue.push_back(reply);
    schedule_sending(0);
}

void Device_emulator::schedule_sending(int delay_ms)
{
    if (m_sending_scheduled)
        return;
    m_sending_scheduled = true;
    QTimer::singleShot(delay_ms, Qt::PreciseTimer, this, &Device_emulator::send_queued);
}

void Device_emulator::send_queued()
{
    m_sending_scheduled = false;
    for (int sent = 0; sent < replies_per_pass && !m_queue.empty(); ++sent) {
        if (!send(m_queue.front())) {
            schedule_sending(retry_delay_ms);
            return;
        }
        m_queue.pop_front();
    }
    if (!m_queue.empty())
        schedule_sending(0);
}

// Returns false when the socket cannot take the datagram now and it should be sent later.
bool Device_emulator::send(const Reply &reply)
{
    const Emulated_device &device = m_devices[size_t(reply.device)];
    const QHostAddress source(device.address());
    settle();
    const int failure = send_from_address(m_socket.socketDescriptor(), device.address(),
        reply.peer.toIPv4Address(), reply.peer_port, reply.bytes);
    if (must_retry(failure))
        return false;
    QJsonObject line = datagram_line("out", reply.peer, reply.peer_port, reply.bytes);
    line.insert(QStringLiteral("device"), device.mac_text());
    line.insert(QStringLiteral("reply"), reply.kind);
    line.insert(QStringLiteral("source"), source.toString());
    if (failure != 0)
        send_from_host(reply, failure, &line);
    log(line);
    return true;
}

// The device's address is not one this host can send from (a device moved out of the local
// ranges): the answer goes out from the socket's own address, so that the device is still
// heard, and the failure is reported.
void Device_emulator::send_from_host(const Reply &reply, int failure, QJsonObject *line)
{
    const QString source = QHostAddress(m_devices[size_t(reply.device)].address()).toString();
    QString error = QStringLiteral("cannot send from %1: %2")
                        .arg(source, QString::fromLocal8Bit(std::strerror(failure)));
    std::fprintf(stderr, "vesk-device-emulator: %s\n", qPrintable(error));
    if (m_socket.writeDatagram(reply.bytes, reply.peer, reply.peer_port) < 0)
        error += QStringLiteral("; ") + m_socket.errorString();
    line->insert(QStringLiteral("error"), error);
    line->insert(QStringLiteral("source"), QString());
}

void Device_emulator::write_state() const
{
    QJsonArray devices;
    for (const Emulated_device &device : m_devices)
        devices.append(device.state());
    m_state->write(devices);
}
