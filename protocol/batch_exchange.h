#pragma once

#include "credential_pair.h"

#include <QList>
#include <QString>

#include <functional>

class Frame_pacer;

// One device of a batch, as a search listed it.
struct Batch_device
{
    QString address;
    QString hardware_hex; // 12 digits: the frames name their target by it
    int interface_index = 0; // the interface its discovery reply arrived on, or 0
};

// What one device answered a read with; two_devices: two blocks named it, so more than
// one device has its hardware address.
struct Batch_read
{
    enum class Outcome { block, refused, no_answer, two_devices };
    Outcome outcome = Outcome::no_answer;
    QString block; // 520 digits when outcome is block
};

// Called after each wave of reads with how many devices have an answer so far.
using Batch_progress = std::function<void(int answered, int total)>;

// The exchanges with many devices at once, at a cost that does not grow with their number
// the way one Device_connection after another does: the read frames of a wave go out
// together, the wave waits once for the replies, and only the silent devices are tried
// again. Each device in flight has a socket of its own, so that a refusal (4 bytes that
// name no device) is still told to the right one; a wave's sockets are closed once its
// replies are taken, so that a late answer reaches no other device's socket. The next wave
// goes out while one waits for its replies, so at most waves_in_flight * socket_pool_size
// sockets are open, well inside the usual limit of 1,024 open files.
// With a pacer, every frame sent waits its turn on it, so that a device with a small
// receive queue still gets its own.
class Batch_exchange
{
public:
    static constexpr int socket_pool_size = 128;
    static constexpr int waves_in_flight = 2;

    // Without a pacer every frame goes out at once.
    explicit Batch_exchange(Frame_pacer *pacer = nullptr);

    // The blocks of the devices, in their order; the pair authenticates every frame.
    QList<Batch_read> read_blocks(const QList<Batch_device> &devices,
        const Credential_pair &authentication, const Batch_progress &progress = {}) const;

    // One frame to each device (hex text built for it), all in one burst.
    void send(const QList<Batch_device> &devices, const QStringList &frames) const;
    // A settings frame to each device, then, 1 ms after the last, the command that makes
    // each take it, authenticated by the pair.
    void send_settings(const QList<Batch_device> &devices, const QStringList &settings_frames,
        const Credential_pair &authentication) const;

private:
    Frame_pacer *m_pacer;
};
