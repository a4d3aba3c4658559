/*
 * Builds two network segments, each a network namespace with one emulated device, and checks that
 * discovery finds both devices through distinct interfaces and that a connection's frames reach
 * only its device's segment. initTestCase wires both segments, routes by default through segment
 * A's peer, and starts one emulator per segment inside its namespace through the nsenter prefix
 * from enter. The holder processes and emulators live from initTestCase to cleanupTestCase, which
 * releases the emulators before killing the holders. init calls reset_process_wide_values before
 * each test function, and emulator_of picks an emulator by the identity of the global Segment
 * constants.
 */
#include "emulator_process.h"
#include "protocol_test_support.h"

#include "device_connection.h"
#include "discovery.h"
#include "shared_texts.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// Two network segments, each in a namespace of its own with its own emulated device, wired
// to the tool's namespace by a veth pair; the default route goes through the first. The
// addresses come from the benchmarking range, which nothing here makes local.
namespace {

// Each address sits inside its segment: device_ip .150 and fence_ip .250 fall in the /25 device
// range .128 to .255, so the local route added by wire lets the emulator answer from them.
struct Segment
{
    QString link; // the tool's end of the veth pair
    QString tool_address; // with prefix length
    QString peer_address;
    QString device_range; // made local in the segment: its devices answer from it
    QString device_ip;
    QString device_mac;
    QString device_name;
    QString fence_ip; // the emulator's fence device, in the device range
};

const Segment segment_a { "vesk-a", "198.18.1.1/24", "198.18.1.2/24", "198.18.1.128/25",
    "198.18.1.150", "02b000000001", "Segment A press", "198.18.1.250" };
const Segment segment_b { "vesk-b", "198.18.2.1/24", "198.18.2.2/24", "198.18.2.128/25",
    "198.18.2.150", "02b000000002", "Segment B oven", "198.18.2.250" };

// command must not be empty: its first element is the program and the rest its arguments. The
// result is true only if the process ends within 10 s, normally and with exit code 0; its output
// goes to the test's own console.
bool run(const QStringList &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(command.first(), command.mid(1));
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

class Multiple_interfaces_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void discovery_reaches_every_segment();
    void commands_leave_by_the_device_segment_only_data();
    void commands_leave_by_the_device_segment_only();

private:
    bool wire(const Segment &segment, QProcess &holder);
    QStringList enter(const QProcess &holder) const;
    Emulator_process &emulator_of(const Segment &segment);

    QProcess m_holder_a;
    QProcess m_holder_b;
    std::unique_ptr<Emulator_process> m_emulator_a;
    std::unique_ptr<Emulator_process> m_emulator_b;
};

// The prefix runs the command that follows in the network namespace of the holder's process, so it
// is valid only while that holder runs.
QStringList Multiple_interfaces_test::enter(const QProcess &holder) const
{
    return { "nsenter", "-t", QString::number(holder.processId()), "-n", "--" };
}

bool Multiple_interfaces_test::wire(const Segment &segment, QProcess &holder)
{
    // The holder keeps the segment's namespace alive for the whole test. It says "ready"
    // from inside the new namespace, so the namespace exists once the line is read.
    holder.start("unshare", { "-n", "sh", "-c", "echo ready && exec sleep 600" });
    if (!holder.waitForStarted(5000))
        return false;
    // One 5 s deadline covers every wait; each waitForReadyRead gets only the time that is left.
    QDeadlineTimer deadline(5000);
    while (!holder.canReadLine()) {
        if (deadline.hasExpired() || !holder.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    // Any other first line means the shell did not reach its echo, so the namespace may not exist.
    if (holder.readLine() != "ready\n")
        return false;
    const QString peer = segment.link + "-seg";
    const QString pid = QString::number(holder.processId());
    const QStringList in_segment = enter(holder);
    return run({ "ip", "link", "add", segment.link, "type", "veth", "peer", "name", peer })
        && run({ "ip", "link", "set", peer, "netns", pid })
        && run({ "ip", "address", "add", segment.tool_address, "dev", segment.link })
        && run({ "ip", "link", "set", segment.link, "up" })
        && run(in_segment + QStringList { "ip", "link", "set", "lo", "up" })
        && run(
            in_segment + QStringList { "ip", "address", "add", segment.peer_address, "dev", peer })
        && run(in_segment + QStringList { "ip", "link", "set", peer, "up" })
        && run(in_segment
            + QStringList { "ip", "route", "add", "local", segment.device_range, "dev", "lo",
                "table", "local" });
}

void Multiple_interfaces_test::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("Broadcasts are sent only inside a private network namespace");
    for (const char *tool : { "ip", "unshare", "nsenter" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("ip, unshare and nsenter are needed to build the segments");
    }
    QVERIFY(wire(segment_a, m_holder_a));
    QVERIFY(wire(segment_b, m_holder_b));
    QVERIFY(run({ "ip", "route", "add", "default", "via", "198.18.1.2" }));
    for (const Segment *segment : { &segment_a, &segment_b }) {
        auto emulator = std::make_unique<Emulator_process>(
            QJsonArray { Emulator_process::device(
                segment->device_ip, segment->device_mac, segment->device_name) },
            enter(segment == &segment_a ? m_holder_a : m_holder_b), segment->fence_ip);
        // On failure QVERIFY returns at once, so the other emulator pointer may be left empty.
        QVERIFY(emulator->started());
        (segment == &segment_a ? m_emulator_a : m_emulator_b) = std::move(emulator);
    }
}

void Multiple_interfaces_test::cleanupTestCase()
{
    // The emulators are released first, while the holders of their namespaces still run.
    m_emulator_a.reset();
    m_emulator_b.reset();
    for (QProcess *holder : { &m_holder_a, &m_holder_b }) {
        holder->kill();
        holder->waitForFinished(5000);
    }
}

void Multiple_interfaces_test::init()
{
    reset_process_wide_values();
}

Emulator_process &Multiple_interfaces_test::emulator_of(const Segment &segment)
{
    // Compares addresses, so only segment_a itself selects emulator A; any other Segment, a copy
    // of segment_a included, yields emulator B.
    return &segment == &segment_a ? *m_emulator_a : *m_emulator_b;
}

void Multiple_interfaces_test::discovery_reaches_every_segment()
{
    QUdpSocket socket;
    QVERIFY(run_discovery(socket));
    QStringList addresses;
    for (const QHostAddress &address : discovered_addresses())
        addresses << address.toString();
    addresses.sort();
    QCOMPARE(addresses, QStringList({ segment_a.device_ip, segment_b.device_ip }));
    QCOMPARE(discovery_reply_interfaces().size(), 2);
    QVERIFY(discovery_reply_interfaces().at(0) > 0);
    QVERIFY(discovery_reply_interfaces().at(1) > 0);
    QVERIFY(discovery_reply_interfaces().at(0) != discovery_reply_interfaces().at(1));
}

void Multiple_interfaces_test::commands_leave_by_the_device_segment_only_data()
{
    QTest::addColumn<bool>("first_segment");
    QTest::newRow("segment with the default route") << true;
    QTest::newRow("other segment") << false;
}

void Multiple_interfaces_test::commands_leave_by_the_device_segment_only()
{
    QFETCH(bool, first_segment);
    const Segment &target = first_segment ? segment_a : segment_b;
    const Segment &other = first_segment ? segment_b : segment_a;
    // Both logs are cleared, so the frame counts checked below start from this test's commands
    // only.
    emulator_of(target).clear_log();
    emulator_of(other).clear_log();

    Device_connection connection(target.device_ip, "plomb", "plomb");
    QCOMPARE(connection.ip_address(), target.device_ip);
    QVERIFY(connection.interface_index() > 0);
    // The read-back below expects baud index 0, work mode 2 and flow control index 1 from these
    // three arguments.
    connection.save_com(0, 2, 1);
    QVERIFY(emulator_of(target).wait_for_frames_in(2));
    QCOMPARE(emulator_of(target).device_state(target.device_mac).value("work_mode").toInt(), 2);

    // Configured and read back under the new address, found again through its segment.
    const QString moved_ip = first_segment ? "198.18.1.160" : "198.18.2.160";
    QCOMPARE(connection.ip_allocation(), QStringLiteral("80"));
    connection.set_ip_address(moved_ip);
    QCOMPARE(connection.apply_settings(), 1);
    QVERIFY(emulator_of(target).wait_for_frames_in(4));
    // moved_ip, .160, also lies in the device range, so the emulator can answer at the new
    // address.
    Device_connection moved(moved_ip, "plomb", "plomb");
    QCOMPARE(moved.ip_address(), moved_ip);
    QCOMPARE(moved.baud_rate_index(), 0);
    QCOMPARE(moved.work_mode_index(), 2);
    QCOMPARE(moved.flow_control_index(), 1);

    // The other emulator's fence must succeed before its empty log is checked. Every frame the
    // target received must name the target's MAC.
    QVERIFY(emulator_of(other).fence());
    QVERIFY(emulator_of(other).frames_in().isEmpty());
    for (const QJsonObject &frame : emulator_of(target).frames_in())
        QCOMPARE(frame.value("target_mac").toString(), target.device_mac);
}

QTEST_GUILESS_MAIN(Multiple_interfaces_test)
#include "tst_multiple_interfaces.moc"
