// The command socket's transport: a frame leaves as one broadcast datagram to the device
// port, and a reply is every pending datagram read whole and joined. Peers are plain
// sockets of the test on loopback, inside the private namespace.
#include "emulator_process.h"
#include "transport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <stdexcept>

namespace {

// Upper bound on each wait for a datagram; a delivery ends the wait sooner.
constexpr int wait_ms = 5000;

// Sends each datagram from a socket of its own to the receiver's port on loopback. Loopback
// delivers during the send, so all of them are pending once this returns.
void send_to(const QUdpSocket &receiver, const QList<QByteArray> &datagrams)
{
    // One sender for the whole list, so the datagrams arrive in the order given.
    QUdpSocket sender;
    for (const QByteArray &datagram : datagrams)
        sender.writeDatagram(datagram, QHostAddress::LocalHost, receiver.localPort());
}

} // namespace

// Each test binds a plain socket either as the device on device_port or as the receiver on an
// ephemeral port, and checks send_frame and receive_reply against what it sees there.
class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void nothing_pending_gives_empty_text();
    void pending_datagrams_are_joined_whole_data();
    void pending_datagrams_are_joined_whole();
    void frame_leaves_as_one_broadcast_datagram_data();
    void frame_leaves_as_one_broadcast_datagram();
    void successive_frames_leave_from_one_port();
    void non_hex_frame_is_not_sent();
};

void TestTransport::initTestCase()
{
    // The tests bind the fixed device port and send broadcasts, so they run only inside a private
    // network namespace.
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

void TestTransport::nothing_pending_gives_empty_text()
{
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, 0));
    // With nothing pending, receive_reply gives empty text and leaves the socket bound.
    QCOMPARE(receive_reply(socket), QString());
    QCOMPARE(socket.state(), QAbstractSocket::BoundState);
    // Still usable: a datagram sent afterwards is read.
    send_to(socket, { QByteArray("\xff\x01\x03\x04", 4) });
    QVERIFY(socket.waitForReadyRead(wait_ms));
    QCOMPARE(receive_reply(socket), QStringLiteral("ff010304"));
}

void TestTransport::pending_datagrams_are_joined_whole_data()
{
    QTest::addColumn<QList<QByteArray>>("datagrams");
    QTest::addColumn<QString>("reply");

    // 260 bytes, a block's length, show that a long datagram is taken whole.
    const QByteArray block(260, '\xab');
    const QString block_hex = QStringLiteral("ab").repeated(260);

    // Datagrams are joined in arrival order, two hex characters per byte, with nothing between
    // them.
    QTest::newRow("two refusals") << QList<QByteArray> { QByteArray("\x01\x02\x03\x04", 4),
        QByteArray("\x05\x06\x07\x08", 4) }
                                  << QStringLiteral("0102030405060708");
    QTest::newRow("block then refusal: neither cut nor padded") << QList<QByteArray> { block,
        QByteArray("\xff\x01\x03\x04", 4) } << block_hex + QStringLiteral("ff010304");
    QTest::newRow("refusal then block") << QList<QByteArray> { QByteArray("\xff\x01\x03\x04", 4),
        block } << QStringLiteral("ff010304") + block_hex;
    // An empty datagram contributes no characters to the joined text.
    QTest::newRow("empty datagram adds nothing")
        << QList<QByteArray> { QByteArray(), QByteArray("\x0a\x0b", 2) } << QStringLiteral("0a0b");
    // Bytes at 0x80 and above come out as lower-case hex.
    QTest::newRow("upper half bytes in lower case")
        << QList<QByteArray> { QByteArray("\xAB\xCD", 2) } << QStringLiteral("abcd");
}

void TestTransport::pending_datagrams_are_joined_whole()
{
    QFETCH(QList<QByteArray>, datagrams);
    QFETCH(QString, reply);
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, 0));
    send_to(socket, datagrams);
    QVERIFY(socket.hasPendingDatagrams() || socket.waitForReadyRead(wait_ms));
    QCOMPARE(receive_reply(socket), reply);
    // receive_reply drains every pending datagram, so none is left after it.
    QVERIFY(!socket.hasPendingDatagrams());
}

void TestTransport::frame_leaves_as_one_broadcast_datagram_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("discovery request")
        << QStringLiteral("ff010102") << QByteArray("\xff\x01\x01\x02", 4);
    // Upper-case hex digits give the same bytes as lower case.
    QTest::newRow("upper case digits")
        << QStringLiteral("FF2E100E") << QByteArray("\xff\x2e\x10\x0e", 4);
    // 36 zeros are 18 nul bytes; nuls inside the frame do not end it, so all 22 bytes (3 + 18 + 1)
    // go out.
    QTest::newRow("read command with nul fields")
        << QStringLiteral("ff1303") + QString(36, u'0') + QStringLiteral("16")
        << QByteArray("\xff\x13\x03", 3) + QByteArray(18, '\0') + QByteArray("\x16", 1);
}

void TestTransport::frame_leaves_as_one_broadcast_datagram()
{
    QFETCH(QString, frame);
    QFETCH(QByteArray, bytes);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::AnyIPv4, device_port));
    QUdpSocket command_socket;
    // The command socket starts unbound; send_frame binds it, as the check after the send shows.
    QCOMPARE(command_socket.state(), QAbstractSocket::UnconnectedState);

    send_frame(command_socket, frame);
    QCOMPARE(command_socket.state(), QAbstractSocket::BoundState);
    QVERIFY(device.hasPendingDatagrams() || device.waitForReadyRead(wait_ms));
    const QNetworkDatagram datagram = device.receiveDatagram();
    QCOMPARE(datagram.data(), bytes);
    // The frame goes to the broadcast address, not to one device's address.
    QCOMPARE(datagram.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
    QCOMPARE(datagram.senderPort(), int(command_socket.localPort()));
    // Exactly one datagram leaves per frame.
    QVERIFY(!device.hasPendingDatagrams());
}

void TestTransport::successive_frames_leave_from_one_port()
{
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::AnyIPv4, device_port));
    QUdpSocket command_socket;
    send_frame(command_socket, QStringLiteral("ff010102"));
    const quint16 port = command_socket.localPort();
    // A nonzero port shows that the first send bound the socket.
    QVERIFY(port != 0);
    // A reply read in between does not unbind the socket.
    QCOMPARE(receive_reply(command_socket), QString());
    send_frame(command_socket, QStringLiteral("ff010102"));
    // The second send keeps the bound port instead of binding anew.
    QCOMPARE(command_socket.localPort(), port);

    for (int i = 0; i < 2; ++i) {
        QVERIFY(device.hasPendingDatagrams() || device.waitForReadyRead(wait_ms));
        QCOMPARE(device.receiveDatagram().senderPort(), int(port));
    }
}

void TestTransport::non_hex_frame_is_not_sent()
{
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::AnyIPv4, device_port));
    QUdpSocket command_socket;
    // A frame with a digit that is not hex throws std::invalid_argument before any datagram is
    // written.
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument, send_frame(command_socket, QStringLiteral("ff13zz")));
    // The next frame is the first datagram the device sees: the bad one never left.
    send_frame(command_socket, QStringLiteral("ff010102"));
    QVERIFY(device.hasPendingDatagrams() || device.waitForReadyRead(wait_ms));
    QCOMPARE(device.receiveDatagram().data(), QByteArray("\xff\x01\x01\x02", 4));
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
