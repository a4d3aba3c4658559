/*
 * Sends a batch of settings writes in two phases. All settings frames go first, then, after a
 * short pause, all commit commands, each through the interface its delivery names. The commit for
 * delivery i pairs with settings frame i through the shared index.
 */
#include "settings_commit.h"

#include "config_block.h"
#include "frame_builders.h"
#include "frame_pacer.h"
#include "hex_text.h"
#include "transport.h"

#include <QThread>
#include <QUdpSocket>

namespace {

// The pause between the settings frames and the commits that follow them.
constexpr int commit_delay_ms = 1;

} // namespace

void send_settings_and_commit(QUdpSocket &socket, const QList<Settings_delivery> &deliveries,
    const Credential_pair &authentication, Frame_pacer *pacer)
{
    // Both phases send through this lambda, so the commits draw on the same pacer as the settings
    // frames.
    const auto send = [&socket, pacer](const QByteArray &frame, int interface_index) {
        if (pacer)
            pacer->take();
        send_datagram(socket, frame, interface_index);
    };
    QList<QByteArray> settings;
    QList<QByteArray> commits;
    // If hex_to_bytes or build_command_frame throws while the lists are being built, the call ends
    // before anything is sent.
    for (const Settings_delivery &delivery : deliveries) {
        settings.append(hex_to_bytes(delivery.settings_frame));
        commits.append(hex_to_bytes(build_command_frame(
            delivery.hardware_hex, Command_code::commit_settings, authentication)));
    }
    for (qsizetype i = 0; i < settings.size(); ++i)
        send(settings.at(i), deliveries.at(i).interface_index);
    // This sleep blocks the calling thread.
    QThread::msleep(commit_delay_ms);
    for (qsizetype i = 0; i < commits.size(); ++i)
        send(commits.at(i), deliveries.at(i).interface_index);
}
