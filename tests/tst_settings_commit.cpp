// The settings write shared by the device connection and the batch: every settings frame,
// then every commit, from one socket, and nothing at all when one frame cannot be sent. A
// plain socket of the test on the device port sees what the devices would, inside the
// private namespace.
#include "config_block.h"
#include "device_error.h"
#include "emulator_process.h"
#include "frame_builders.h"
#include "hex_text.h"
#include "settings_commit.h"
#include "transport.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <stdexcept>

namespace {

constexpr int wait_ms = 5000;
const Credential_pair pair { QStringLiteral("admin"), QStringLiteral("s3cret") };

// Stands for a settings frame: the sender does not look inside it.
QString settings_frame_for(const QString &mac)
{
    return QStringLiteral("ff5605") + mac + QString(156, u'1');
}

QList<QNetworkDatagram> receive(QUdpSocket &device, int count)
{
    QList<QNetworkDatagram> datagrams;
    while (datagrams.size() < count
        && (device.hasPendingDatagrams() || device.waitForReadyRead(wait_ms)))
        datagrams.append(device.receiveDatagram());
    return datagrams;
}

} // namespace

class TestSettingsCommit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settings_then_commits_data();
    void settings_then_commits();
    void nothing_sent_when_one_frame_cannot_be_data();
    void nothing_sent_when_one_frame_cannot_be();
};

void TestSettingsCommit::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

void TestSettingsCommit::settings_then_commits_data()
{
    QTest::addColumn<QStringList>("macs");

    QTest::newRow("one device") << QStringList { QStringLiteral("0a1b2c3d4e5f") };
    QTest::newRow("three devices") << QStringList { QStringLiteral("0a1b2c3d4e5f"),
        QStringLiteral("0a1b2c3d4e60"), QStringLiteral("0a1b2c3d4e61") };
}

void TestSettingsCommit::settings_then_commits()
{
    QFETCH(QStringList, macs);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::AnyIPv4, device_port));
    QList<Settings_delivery> deliveries;
    QStringList expected;
    for (const QString &mac : macs) {
        deliveries.append({ mac, settings_frame_for(mac), 0 });
        expected.append(settings_frame_for(mac));
    }
    // ff, 0x13, 0x04, the target, "admin", "s3cret", the checksum.
    for (const QString &mac : macs)
        expected.append(build_command_frame(mac, Command_code::commit_settings, pair).toLower());

    QUdpSocket socket;
    send_settings_and_commit(socket, deliveries, pair);
    const QList<QNetworkDatagram> received = receive(device, int(expected.size()));
    QStringList sent;
    for (const QNetworkDatagram &datagram : received) {
        sent.append(bytes_to_hex(datagram.data()));
        QCOMPARE(datagram.senderPort(), int(socket.localPort()));
    }
    QCOMPARE(sent, expected);
    QCOMPARE(sent.last().left(6), QStringLiteral("ff1304"));
    QCOMPARE(sent.last().mid(18, 24),
        QStringLiteral("61646d696e00"
                       "733363726574"));
}

void TestSettingsCommit::nothing_sent_when_one_frame_cannot_be_data()
{
    QTest::addColumn<QString>("second_mac");
    QTest::addColumn<QString>("second_frame");

    const QString mac = QStringLiteral("0a1b2c3d4e60");
    QTest::newRow("a frame that is not hex") << mac << QStringLiteral("ff56zz");
    QTest::newRow("a device without hardware address") << QString() << settings_frame_for(mac);
}

void TestSettingsCommit::nothing_sent_when_one_frame_cannot_be()
{
    QFETCH(QString, second_mac);
    QFETCH(QString, second_frame);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::AnyIPv4, device_port));
    const QString first_mac = QStringLiteral("0a1b2c3d4e5f");
    QUdpSocket socket;
    QVERIFY_THROWS_EXCEPTION(std::exception,
        send_settings_and_commit(socket,
            { { first_mac, settings_frame_for(first_mac), 0 }, { second_mac, second_frame, 0 } },
            pair));
    // The next frame is the first datagram the device sees: nothing left before it.
    send_frame(socket, QStringLiteral("ff010102"));
    const QList<QNetworkDatagram> received = receive(device, 1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().data(), QByteArray("\xff\x01\x01\x02", 4));
}

QTEST_GUILESS_MAIN(TestSettingsCommit)
#include "tst_settings_commit.moc"
