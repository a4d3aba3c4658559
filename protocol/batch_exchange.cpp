#include "batch_exchange.h"

#include "config_block.h"
#include "device_connection.h"
#include "frame_builders.h"
#include "frame_pacer.h"
#include "hex_text.h"
#include "read_reply.h"
#include "settings_commit.h"
#include "transport.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>

#include <deque>
#include <memory>
#include <vector>

namespace {

// A device waiting for its read, with the attempts it has had.
struct Pending_read
{
    int index = 0;
    int attempts = 0;
};

// Read frames that went out together, each from a socket of its own.
struct Read_wave
{
    QList<Pending_read> reads;
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    QElapsedTimer since_last_sent;
};

void wait_for_replies(const Read_wave &wave)
{
    const qint64 left = Device_connection::reply_wait_ms - wave.since_last_sent.elapsed();
    if (left > 0)
        QThread::msleep(quint64(left));
}

// The read frames of the next devices in the queue, each from a fresh socket: a late
// answer to an earlier wave finds its port closed.
Read_wave send_wave(QList<Pending_read> &queue, const QList<Batch_device> &devices,
    const Credential_pair &authentication, Frame_pacer *pacer)
{
    Read_wave wave;
    wave.reads = queue.mid(0, Batch_exchange::socket_pool_size);
    queue.remove(0, wave.reads.size());
    for (const Pending_read &pending : std::as_const(wave.reads)) {
        const Batch_device &device = devices.at(pending.index);
        wave.sockets.push_back(std::make_unique<QUdpSocket>());
        if (pacer)
            pacer->take();
        send_frame(*wave.sockets.back(),
            build_command_frame(device.hardware_hex, Command_code::read_config, authentication),
            device.interface_index);
    }
    wave.since_last_sent.start();
    return wave;
}

// What each device of the wave answered; the silent ones go back into the queue while they
// have attempts left. Returns how many answered.
int take_replies(const Read_wave &wave, const QList<Batch_device> &devices,
    QList<Batch_read> &reads, QList<Pending_read> &queue)
{
    int answered = 0;
    for (size_t k = 0; k < wave.sockets.size(); ++k) {
        Pending_read pending = wave.reads.at(qsizetype(k));
        // Each socket carries one read: whatever it holds answers that read alone.
        const Read_reply reply = classify_read_reply(
            receive_datagrams(*wave.sockets[k]), devices.at(pending.index).hardware_hex);
        Batch_read &read = reads[pending.index];
        if (reply.kind == Read_reply::Kind::refusal) {
            read.outcome = Batch_read::Outcome::refused;
            ++answered;
        } else if (reply.kind == Read_reply::Kind::block) {
            read = { Batch_read::Outcome::block, reply.block };
            ++answered;
        } else if (reply.kind == Read_reply::Kind::two_blocks) {
            read.outcome = Batch_read::Outcome::two_devices;
            ++answered;
        } else if (++pending.attempts < Device_connection::fetch_attempt_limit) {
            queue.append(pending);
        }
    }
    return answered;
}

} // namespace

Batch_exchange::Batch_exchange(Frame_pacer *pacer)
    : m_pacer(pacer)
{
}

QList<Batch_read> Batch_exchange::read_blocks(const QList<Batch_device> &devices,
    const Credential_pair &authentication, const Batch_progress &progress) const
{
    QList<Batch_read> reads(devices.size());
    QList<Pending_read> queue;
    for (int i = 0; i < int(devices.size()); ++i)
        queue.append({ i, 0 });
    // The next wave goes out while the one before waits for its replies.
    std::deque<Read_wave> in_flight;
    int answered = 0;
    while (!queue.isEmpty() || !in_flight.empty()) {
        if (!queue.isEmpty() && int(in_flight.size()) < waves_in_flight) {
            in_flight.push_back(send_wave(queue, devices, authentication, m_pacer));
            continue;
        }
        const Read_wave wave = std::move(in_flight.front());
        in_flight.pop_front();
        wait_for_replies(wave);
        answered += take_replies(wave, devices, reads, queue);
        if (progress)
            progress(answered, int(devices.size()));
    }
    return reads;
}

void Batch_exchange::send(const QList<Batch_device> &devices, const QStringList &frames) const
{
    QUdpSocket socket;
    for (qsizetype i = 0; i < devices.size() && i < frames.size(); ++i) {
        if (m_pacer)
            m_pacer->take();
        send_frame(socket, frames.at(i), devices.at(i).interface_index);
    }
}

void Batch_exchange::send_settings(const QList<Batch_device> &devices,
    const QStringList &settings_frames, const Credential_pair &authentication) const
{
    QList<Settings_delivery> deliveries;
    for (qsizetype i = 0; i < devices.size() && i < settings_frames.size(); ++i)
        deliveries.append(
            { devices.at(i).hardware_hex, settings_frames.at(i), devices.at(i).interface_index });
    QUdpSocket socket;
    send_settings_and_commit(socket, deliveries, authentication, m_pacer);
}
