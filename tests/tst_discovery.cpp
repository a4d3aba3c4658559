// Discovery against emulated devices: what the lists hold after a run, how a sender of
// the wrong length is dealt with, and what a run does when nobody answers or the port is
// taken. Each test starts its own emulator; every run takes its full 1.5 s window.
#include "discovery.h"
#include "emulator_process.h"
#include "protocol_test_support.h"
#include "transport.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// Expected fields of one device, written as the lowercase hex digits that verify_entry compares
// against slices of a discovery reply.
struct Expected_device
{
    QString ip;
    QString ip_hex; // first octet first, as a discovery reply carries it
    QString mac;
    QString name_field; // 16 bytes, NUL padded
};

const Expected_device plc { QStringLiteral("192.168.1.50"), QStringLiteral("c0a80132"),
    QStringLiteral("0a1b2c3d4e5f"),
    QStringLiteral("4c696e652033") + QString(20, u'0') }; // "Line 3"
const Expected_device scale { QStringLiteral("10.20.0.14"), QStringLiteral("0a14000e"),
    QStringLiteral("0a1b2c3d4e60"), QStringLiteral("5363616c65") + QString(22, u'0') }; // "Scale"
// The 16-character name fills the whole field and leaves no zero byte.
const Expected_device boiler { QStringLiteral("172.16.5.9"), QStringLiteral("ac100509"),
    QStringLiteral("0a1b2c3d4e61"),
    QStringLiteral("426f696c657220526f6f6d2031323334") }; // 16 bytes

// Describes one emulated device from an entry's address and hardware digits. The name is passed
// separately and must match the entry's name_field, or verify_entry fails.
QJsonObject device_of(const Expected_device &expected, const QString &name)
{
    return Emulator_process::device(expected.ip, expected.mac, name);
}

QJsonArray three_devices()
{
    return { device_of(plc, QStringLiteral("Line 3")), device_of(scale, QStringLiteral("Scale")),
        device_of(boiler, QStringLiteral("Boiler Room 1234")) };
}

// Counts the discovery requests the emulator received, which are the incoming log lines with code
// 1. A run that is repeated shows up here as extra requests.
int discovery_requests(const Emulator_process &emulator)
{
    int count = 0;
    for (const QJsonObject &line : emulator.log()) {
        if (line.value("direction") == "in" && line.value("code").toInt() == 1)
            ++count;
    }
    return count;
}

// The discovery answers in the order the emulator sent them.
QStringList replies_sent(const Emulator_process &emulator)
{
    QStringList replies;
    for (const QJsonObject &line : emulator.log()) {
        if (line.value("direction") == "out" && line.value("reply") == "discovery")
            replies << line.value("hex").toString();
    }
    return replies;
}

// Checks one index of the two process-wide lists, which run in parallel. The reply must be 72 hex
// digits (36 bytes): the address starts at digit 10, the hardware address at 18 and the 16-byte
// name at 38. The address list must hold the same IPv4 address at that index.
void verify_entry(int index, const Expected_device &expected)
{
    const QString reply = discovery_replies().at(index);
    QCOMPARE(reply.size(), 72);
    QCOMPARE(reply.mid(10, 8), expected.ip_hex);
    QCOMPARE(reply.mid(18, 12), expected.mac);
    QCOMPARE(reply.mid(38, 32), expected.name_field);
    QCOMPARE(discovered_addresses().at(index).protocol(), QAbstractSocket::IPv4Protocol);
    QCOMPARE(discovered_addresses().at(index).toString(), expected.ip);
}

// Seeds both lists with a stale entry, so that a test can tell whether a run replaced, cleared or
// kept them.
void fill_lists_with_old_results()
{
    discovered_addresses() = { QHostAddress(QStringLiteral("192.168.9.9")) };
    discovery_replies() = { QStringLiteral("old") };
}

// A socket whose second bind finds the discovery port taken by another program: the run
// that a malformed reply asks for then cannot listen.
class Socket_that_loses_the_port : public QUdpSocket
{
public:
    using QUdpSocket::bind;
    // The first bind goes through as usual. On the second, m_holder first binds the same port
    // exclusively, so the base bind that follows fails. The holder is never closed, so every later
    // bind fails as well.
    bool bind(const QHostAddress &address, quint16 port, BindMode mode) override
    {
        if (++m_binds == 2)
            m_holder.bind(QHostAddress::AnyIPv4, port, DontShareAddress);
        return QUdpSocket::bind(address, port, mode);
    }

private:
    // Once bound, it keeps the port for as long as this socket lives.
    QUdpSocket m_holder;
    int m_binds = 0;
};

} // namespace

// QtTest runs the private slots in declaration order and calls init before and cleanup after each
// one. A _data slot feeds its test row by row.
class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lists_every_device_with_its_sender();
    void device_answering_twice_is_listed_twice();
    void sender_of_another_length_is_dropped_after_bounded_runs_data();
    void sender_of_another_length_is_dropped_after_bounded_runs();
    void silent_network_empties_the_lists();
    void taken_port_leaves_the_lists_as_they_were();
    void taken_port_on_a_rerun_still_drops_malformed_replies();
};

// A QSKIP here skips every test in the class.
void TestDiscovery::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

// Process-wide values are reset before and after each test, so lists and settings left by one test
// never reach the next.
void TestDiscovery::init()
{
    reset_process_wide_values();
}

void TestDiscovery::cleanup()
{
    reset_process_wide_values();
}

void TestDiscovery::lists_every_device_with_its_sender()
{
    Emulator_process emulator(three_devices());
    QVERIFY(emulator.started());
    // The lists are seeded before the run: three entries afterwards, not four, show that the run
    // replaced the old ones.
    fill_lists_with_old_results();

    QUdpSocket socket;
    QVERIFY(run_discovery(socket));

    // One request, exactly the four fixed bytes, from the discovery port.
    QCOMPARE(discovery_requests(emulator), 1);
    // The first log line is expected to be the request, received before any reply is sent.
    const QJsonObject request = emulator.log().constFirst();
    QCOMPARE(request.value("hex").toString(), QStringLiteral("ff010102"));
    // The request's source port must be discovery_port, the same port the run listens on.
    QCOMPARE(request.value("peer_port").toInt(), int(discovery_port));

    QCOMPARE(discovery_replies().size(), 3);
    QCOMPARE(discovered_addresses().size(), 3);
    // In arrival order, which is the order the answers were sent in.
    QCOMPARE(discovery_replies(), replies_sent(emulator));
    // The order in which the devices answer isn't fixed, so each entry is matched to its device by
    // its address digits. An unknown address falls through to boiler and then fails in
    // verify_entry.
    for (int i = 0; i < 3; ++i) {
        const QString ip_hex = discovery_replies().at(i).mid(10, 8);
        const Expected_device &expected = ip_hex == plc.ip_hex ? plc
            : ip_hex == scale.ip_hex                           ? scale
                                                               : boiler;
        verify_entry(i, expected);
    }
    QVERIFY(discovery_receive_buffer_bytes() > 0);
    // The run closed its socket: the port is free again.
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
}

// The scale device answers the one request twice. Duplicates are kept as separate entries and not
// merged, which gives three entries from two devices.
void TestDiscovery::device_answering_twice_is_listed_twice()
{
    QJsonObject twice = device_of(scale, QStringLiteral("Scale"));
    twice.insert("discovery_replies", 2);
    Emulator_process emulator({ device_of(plc, QStringLiteral("Line 3")), twice });
    QVERIFY(emulator.started());

    QUdpSocket socket;
    QVERIFY(run_discovery(socket));
    QCOMPARE(discovery_requests(emulator), 1);
    QCOMPARE(discovery_replies().size(), 3);
    QCOMPARE(discovered_addresses().size(), 3);
    QCOMPARE(discovery_replies(), replies_sent(emulator));
    int plc_entries = 0;
    int scale_entries = 0;
    for (int i = 0; i < 3; ++i) {
        // Entries are told apart by hardware address, which is digits 18 to 29 of the reply.
        if (discovery_replies().at(i).mid(18, 12) == plc.mac) {
            ++plc_entries;
            verify_entry(i, plc);
        } else {
            ++scale_entries;
            verify_entry(i, scale);
        }
    }
    QCOMPARE(plc_entries, 1);
    QCOMPARE(scale_entries, 2);
}

// A valid reply is 36 bytes: 20 is short, 37 is one byte over and 0 is an empty datagram.
void TestDiscovery::sender_of_another_length_is_dropped_after_bounded_runs_data()
{
    QTest::addColumn<int>("reply_bytes");

    QTest::newRow("20 bytes") << 20;
    QTest::newRow("37 bytes") << 37;
    QTest::newRow("empty datagram") << 0;
}

// One device answers with a reply of the wrong length, which makes discovery run again. Three
// requests for the one call show that it gives up after three runs.
void TestDiscovery::sender_of_another_length_is_dropped_after_bounded_runs()
{
    QFETCH(int, reply_bytes);
    QJsonObject odd = Emulator_process::device(QStringLiteral("192.168.7.7"),
        QStringLiteral("0a1b2c3d4e70"), QStringLiteral("Other kind"));
    odd.insert("discovery_reply_bytes", reply_bytes);
    Emulator_process emulator({ device_of(plc, QStringLiteral("Line 3")), odd,
        device_of(scale, QStringLiteral("Scale")) });
    QVERIFY(emulator.started());

    QUdpSocket socket;
    QVERIFY(run_discovery(socket));
    // Every run saw the odd reply: the runs stop at the limit instead of going on.
    QCOMPARE(discovery_requests(emulator), 3);
    // The result is two entries, not six from three runs of two good replies each, and there is no
    // entry for the odd sender.
    QCOMPARE(discovery_replies().size(), 2);
    QCOMPARE(discovered_addresses().size(), 2);
    for (int i = 0; i < 2; ++i)
        verify_entry(i, discovery_replies().at(i).mid(18, 12) == plc.mac ? plc : scale);
    // The two entries have different hardware addresses, so neither good device is listed twice.
    QVERIFY(discovery_replies().at(0).mid(18, 12) != discovery_replies().at(1).mid(18, 12));
}

// The "silent" flag keeps the device from answering at all.
void TestDiscovery::silent_network_empties_the_lists()
{
    QJsonObject silent = device_of(plc, QStringLiteral("Line 3"));
    silent.insert("silent", true);
    Emulator_process emulator({ silent });
    QVERIFY(emulator.started());
    fill_lists_with_old_results();

    QUdpSocket socket;
    // A run that gets no reply returns false and still clears the seeded lists.
    QVERIFY(!run_discovery(socket));
    QVERIFY(discovery_replies().isEmpty());
    QVERIFY(discovered_addresses().isEmpty());
    // An empty list is no reason to search again.
    QCOMPARE(discovery_requests(emulator), 1);
}

void TestDiscovery::taken_port_leaves_the_lists_as_they_were()
{
    Emulator_process emulator({ device_of(plc, QStringLiteral("Line 3")) });
    QVERIFY(emulator.started());
    fill_lists_with_old_results();

    auto holder = std::make_unique<QUdpSocket>();
    // DontShareAddress keeps the port to this socket alone, so the bind inside the run fails.
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, discovery_port, QAbstractSocket::DontShareAddress));
    QUdpSocket socket;
    // ignoreMessage hides the expected debug line, and the test fails if that line never appears.
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^Error binding to port: ")));
    QVERIFY(!run_discovery(socket));
    // A failed bind leaves both lists untouched, unlike a run that merely found nothing.
    QCOMPARE(discovery_replies(), QStringList { QStringLiteral("old") });
    QCOMPARE(discovered_addresses(),
        QList<QHostAddress> { QHostAddress(QStringLiteral("192.168.9.9")) });

    // Once the port is free the same socket works, and the log shows that the failed run
    // never sent its request.
    holder.reset();
    QVERIFY(run_discovery(socket));
    // There is one request across both runs, so the run that failed to bind never sent one.
    QCOMPARE(discovery_requests(emulator), 1);
    QCOMPARE(discovery_replies().size(), 1);
    verify_entry(0, plc);
}

// The first run binds, gets one good reply and one 20-byte reply, and so asks for a rerun. That
// rerun makes the socket's second bind, which fails.
void TestDiscovery::taken_port_on_a_rerun_still_drops_malformed_replies()
{
    QJsonObject odd = Emulator_process::device(QStringLiteral("192.168.7.7"),
        QStringLiteral("0a1b2c3d4e70"), QStringLiteral("Other kind"));
    odd.insert("discovery_reply_bytes", 20);
    Emulator_process emulator({ device_of(plc, QStringLiteral("Line 3")), odd });
    QVERIFY(emulator.started());

    Socket_that_loses_the_port socket;
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^Error binding to port: ")));
    // The call returns false even though its first run listed a device.
    QVERIFY(!run_discovery(socket));
    QVERIFY(discovery_port_taken(socket));
    QCOMPARE(discovery_requests(emulator), 1);
    // The lists keep the good reply from the first run and drop the odd one.
    QCOMPARE(discovery_replies().size(), 1);
    QCOMPARE(discovered_addresses().size(), 1);
    verify_entry(0, plc);
}

// Provides main() with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
