#include "device_emulator.h"

#include "event_log.h"
#include "received_frame.h"
#include "source_address_send.h"
#include "state_file.h"

#include <QJsonArray>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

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
    connect(&m_port, &Device_port::ready_read, this, &Device_emulator::read_datagrams);
    m_handling_timer.setSingleShot(true);
    m_handling_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_handling_timer, &QTimer::timeout, this, &Device_emulator::handle_due);
    m_clock.start();
}

void Device_emulator::set_default_pace(int receive_queue, int handle_ms)
{
    m_default_pace.receive_queue = receive_queue;
    m_default_pace.handle_ms = handle_ms;
}

bool Device_emulator::start(QString *error)
{
    build_groups();
    if (!m_port.bind(device_port, receive_buffer_bytes, error))
        return false;
    write_state();
    return true;
}

// Devices that share a hardware address (a cloned address) all stay: each acts on the frames
// that name it, as clones on one wire do.
void Device_emulator::build_groups()
{
    std::map<std::tuple<bool, int, int>, std::vector<int>> members; // fence groups sort last
    for (int i = 0; i < int(m_devices.size()); ++i) {
        const Device_pace &pace = m_devices[size_t(i)].pace();
        const int receive_queue
            = pace.receive_queue >= 0 ? pace.receive_queue : m_default_pace.receive_queue;
        const int handle_ms = pace.handle_ms >= 0 ? pace.handle_ms : m_default_pace.handle_ms;
        // A fence loses nothing and waits for the others instead of working at a pace.
        members[pace.fence ? std::tuple(true, 0, 0) : std::tuple(false, receive_queue, handle_ms)]
            .push_back(i);
        m_macs.insert(m_devices[size_t(i)].mac());
    }
    for (auto &[pace, devices] : members) {
        Device_group group { Receive_queue(std::get<1>(pace), std::get<2>(pace)), std::get<0>(pace),
            devices, {}, {} };
        for (int device : devices) {
            group.by_mac[m_devices[size_t(device)].mac()].append(device);
            group.macs.append(m_devices[size_t(device)].mac_text());
        }
        m_groups.push_back(std::move(group));
    }
}

void Device_emulator::read_datagrams()
{
    Device_port::Datagram datagram;
    while (m_port.receive(&datagram)) {
        // Kept in order even should the wall clock of the receive times jump.
        m_last_arrival_ns = std::max(m_last_arrival_ns, m_clock.nsecsElapsed() - datagram.age_ns);
        const bool discovery = Received_frame::is_discovery_request(datagram.bytes);
        arrive(std::make_shared<const Incoming>(Incoming { datagram.bytes,
                   QHostAddress(datagram.peer), datagram.peer_port, discovery,
                   discovery ? Received_frame {} : Received_frame::parse(datagram.bytes) }),
            m_last_arrival_ns);
        // Handled at once where it is due, so that a fast device acts on each datagram
        // before the next is read, in order with the lines logged as they arrive.
        run_due(m_clock.nsecsElapsed());
    }
    handle_due();
}

// Every device hears the datagram: each group keeps it for its turn, or loses it when its
// queue is full.
void Device_emulator::arrive(const std::shared_ptr<const Incoming> &datagram, qint64 arrival_ns)
{
    log_arrival(*datagram);
    qint64 others_done_ns = arrival_ns;
    for (int g = 0; g < int(m_groups.size()); ++g) {
        Device_group &group = m_groups[size_t(g)];
        qint64 due_ns = group.queue.take(arrival_ns);
        if (group.fence) {
            due_ns = std::max(due_ns, others_done_ns);
        } else {
            others_done_ns = std::max(others_done_ns, group.queue.last_done_ns());
            if (due_ns < 0) {
                log_lost(group, *datagram);
                continue;
            }
        }
        m_handlings.push(Handling { due_ns, m_handlings_taken++, g, datagram });
    }
}

// The lines that belong to no one device: a search, a datagram no device can take as a frame,
// a frame for a hardware address that no device has.
void Device_emulator::log_arrival(const Incoming &datagram)
{
    const Received_frame &frame = datagram.frame;
    const bool for_a_device = m_macs.contains(frame.target_mac);
    if (!datagram.discovery && frame.well_formed() && for_a_device)
        return; // each device it names logs it as it handles it
    QJsonObject line = datagram_line("in", datagram.peer, datagram.peer_port, datagram.bytes);
    if (datagram.discovery) {
        line.insert(QStringLiteral("code"), command::discovery);
        log(line);
        return;
    }
    const QJsonObject fields = frame.log_fields();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line.insert(it.key(), it.value());
    if (for_a_device)
        line.insert(QStringLiteral("device"), QString::fromLatin1(frame.target_mac.toHex()));
    line.insert(QStringLiteral("accepted"), false);
    line.insert(QStringLiteral("reason"),
        frame.well_formed() ? QStringLiteral("no such device") : QStringLiteral("malformed"));
    log(line);
}

void Device_emulator::log_lost(const Device_group &group, const Incoming &datagram)
{
    QJsonObject line { { "event", QStringLiteral("dropped") }, { "devices", group.macs },
        { "peer", datagram.peer.toString() }, { "peer_port", datagram.peer_port },
        { "hex", QString::fromLatin1(datagram.bytes.toHex()) } };
    if (datagram.discovery)
        line.insert(QStringLiteral("code"), command::discovery);
    else if (datagram.frame.code >= 0)
        line.insert(QStringLiteral("code"), datagram.frame.code);
    if (!datagram.frame.target_mac.isEmpty())
        line.insert(
            QStringLiteral("target_mac"), QString::fromLatin1(datagram.frame.target_mac.toHex()));
    log(line);
}

void Device_emulator::run_due(qint64 now_ns)
{
    while (!m_handlings.empty() && m_handlings.top().due_ns <= now_ns) {
        const Handling handling = m_handlings.top();
        m_handlings.pop();
        handle(handling);
    }
}

void Device_emulator::handle_due()
{
    const qint64 now_ns = m_clock.nsecsElapsed();
    run_due(now_ns);
    settle();
    if (m_handlings.empty())
        return;
    constexpr qint64 ns_per_ms = 1000000;
    const qint64 wait_ms = (m_handlings.top().due_ns - now_ns + ns_per_ms - 1) / ns_per_ms;
    // A backlog of slow devices may outlast a timer's range: it is then waited out in steps.
    m_handling_timer.start(int(std::min<qint64>(wait_ms, std::numeric_limits<int>::max())));
}

void Device_emulator::handle(const Handling &handling)
{
    const Device_group &group = m_groups[size_t(handling.group)];
    const Incoming &datagram = *handling.datagram;
    const qint64 now_ms = handling.due_ns / 1000000;
    if (datagram.discovery) {
        answer_discovery(group, datagram, now_ms);
        return;
    }
    if (!datagram.frame.well_formed())
        return;
    const QList<int> devices = group.by_mac.value(datagram.frame.target_mac);
    for (int device : devices)
        handle_frame(device, datagram, now_ms);
}

void Device_emulator::answer_discovery(
    const Device_group &group, const Incoming &request, qint64 now_ms)
{
    QList<Reply> replies;
    for (int i : group.devices) {
        const Emulated_device &device = m_devices[size_t(i)];
        if (device.faults().silent || device.restarting(now_ms))
            continue;
        const Reply reply { i, request.peer, request.peer_port, device.discovery_reply(),
            QStringLiteral("discovery") };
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

void Device_emulator::handle_frame(int device, const Incoming &datagram, qint64 now_ms)
{
    QJsonObject line = datagram_line("in", datagram.peer, datagram.peer_port, datagram.bytes);
    const QJsonObject fields = datagram.frame.log_fields();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line.insert(it.key(), it.value());
    line.insert(QStringLiteral("device"), m_devices[size_t(device)].mac_text());
    // Told apart from a clone with the same hardware address by its address.
    line.insert(
        QStringLiteral("device_ip"), QHostAddress(m_devices[size_t(device)].address()).toString());
    const QString reason = act(device, datagram, now_ms);
    line.insert(QStringLiteral("accepted"), reason.isEmpty());
    if (!reason.isEmpty())
        line.insert(QStringLiteral("reason"), reason);
    // Logged after the state file is written, so that whoever sees this line sees the state.
    log(line);
}

// Returns why the device did not act on the frame, or nothing when it did.
QString Device_emulator::act(int index, const Incoming &datagram, qint64 now_ms)
{
    Emulated_device &device = m_devices[size_t(index)];
    const Received_frame &frame = datagram.frame;
    if (device.faults().silent)
        return QStringLiteral("silent");
    if (device.faults().ignores_commands)
        return QStringLiteral("ignores commands");
    if (device.restarting(now_ms))
        return QStringLiteral("restarting");
    if (device.faults().ignores_writes && frame.code != command::read)
        return QStringLiteral("ignores writes");
    Reply reply { index, datagram.peer, datagram.peer_port, {}, {} };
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
        device.take_settings_commit(now_ms);
        return {};
    case command::restart:
        device.restart(now_ms);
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
    const int failure = send_from_address(m_port.descriptor(), device.address(),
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
    const int host_failure
        = m_port.send_to(reply.peer.toIPv4Address(), reply.peer_port, reply.bytes);
    if (host_failure != 0)
        error += QStringLiteral("; ") + QString::fromLocal8Bit(std::strerror(host_failure));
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
