#include "batch_exchange.h"

#include "config_block.h"
#include "device_connection.h"
#include "frame_builders.h"
#include "hex_text.h"
#include "read_reply.h"
#include "settings_commit.h"
#include "transport.h"

#include <QThread>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

// A device waiting for its read, with the attempts it has had.
struct Pending_read
{
    int index = 0;
    int attempts = 0;
};

} // namespace

QList<Batch_read> Batch_exchange::read_blocks(const QList<Batch_device> &devices,
    const Credential_pair &authentication, const Batch_progress &progress) const
{
    QList<Batch_read> reads(devices.size());
    QList<Pending_read> queue;
    for (int i = 0; i < int(devices.size()); ++i)
        queue.append({ i, 0 });
    int answered = 0;
    while (!queue.isEmpty()) {
        const QList<Pending_read> wave = queue.mid(0, socket_pool_size);
        queue.remove(0, wave.size());
        // Fresh sockets for every wave: a late answer to an earlier one finds its port closed.
        std::vector<std::unique_ptr<QUdpSocket>> sockets;
        for (const Pending_read &pending : wave) {
            const Batch_device &device = devices.at(pending.index);
            sockets.push_back(std::make_unique<QUdpSocket>());
            send_frame(*sockets.back(),
                build_command_frame(device.hardware_hex, Command_code::read_config, authentication),
                device.interface_index);
        }
        QThread::msleep(Device_connection::reply_wait_ms);
        for (size_t k = 0; k < sockets.size(); ++k) {
            Pending_read pending = wave.at(qsizetype(k));
            // Each socket carries one read: whatever it holds answers that read alone.
            const Read_reply reply = classify_read_reply(
                receive_datagrams(*sockets[k]), devices.at(pending.index).hardware_hex);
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
        if (progress)
            progress(answered, int(devices.size()));
    }
    return reads;
}

void Batch_exchange::send(const QList<Batch_device> &devices, const QStringList &frames) const
{
    QUdpSocket socket;
    for (qsizetype i = 0; i < devices.size() && i < frames.size(); ++i)
        send_frame(socket, frames.at(i), devices.at(i).interface_index);
}

void Batch_exchange::send_settings(const QList<Batch_device> &devices,
    const QStringList &settings_frames, const Credential_pair &authentication) const
{
    QList<Settings_delivery> deliveries;
    for (qsizetype i = 0; i < devices.size() && i < settings_frames.size(); ++i)
        deliveries.append(
            { devices.at(i).hardware_hex, settings_frames.at(i), devices.at(i).interface_index });
    QUdpSocket socket;
    send_settings_and_commit(socket, deliveries, authentication);
}
