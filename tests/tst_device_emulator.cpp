// Tests of vesk-device-emulator itself, from the network side: raw UDP sockets and frames
// built here byte by byte, so that the emulator is checked against the frame layout and not
// against the tool's own protocol code.

#include "emulator_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

constexpr quint16 device_port = 1901;
constexpr quint16 discovery_port = 4244;
constexpr int reply_wait_ms = 3000; // bound for a datagram that must come
constexpr int credential_width = 6;
constexpr int name_width = 16;
constexpr int block_size = 260;
constexpr int refusal_size = 4;
constexpr int discovery_reply_size = 36;
constexpr int reply_address_offset = 5;
constexpr int reply_mac_offset = 9;
constexpr int reply_name_offset = 19;
constexpr int username_offset = 9;

const QString lab_ip = QStringLiteral("192.168.1.50");
const QString lab_mac = QStringLiteral("0a1b2c3d4e5f");
const QString other_mac = QStringLiteral("0a1b2c3d4e60");
const QByteArray default_credential("plomb");
const QByteArray discovery_request = QByteArray::fromHex("ff010102");

constexpr quint8 restart_code = 0x02;
constexpr quint8 read_code = 0x03;
constexpr quint8 commit_code = 0x04;
constexpr quint8 settings_code = 0x05;
constexpr quint8 serial_code = 0x06;
constexpr quint8 factory_reset_code = 0x0b;

// Pads `text` with NUL bytes up to `width` and, because the third argument is true, cuts anything
// longer: at width 16, "Lab" becomes 3 bytes and 13 NULs, and the 17-byte "SeventeenBytes-17"
// loses its last byte.
QByteArray field(const QByteArray &text, int width)
{
    return text.leftJustified(width, '\0', true);
}

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// Sums the bytes modulo 256, since the quint8 wraps on each addition: bytes 0xff and 0x02 give
// 0x01.
quint8 checksum(const QByteArray &body)
{
    quint8 sum = 0;
    for (char byte : body)
        sum = quint8(sum + quint8(byte));
    return sum;
}

// Start byte, length, code, target hardware address, user name, password, payload, and the
// checksum of everything after the start byte.
QByteArray frame(quint8 code, const QString &mac, const QByteArray &username,
    const QByteArray &password, const QByteArray &payload = {})
{
    // Builds the part of the frame that the checksum covers; the start byte and the checksum
    // itself are added around it on return.
    QByteArray body;
    // The length byte counts the code, the 6-byte hardware address and the two 6-byte credential
    // fields, plus the payload: 19 for a frame without payload, whose whole frame is then 22
    // bytes. char() keeps only the low byte, so a payload beyond 236 bytes would wrap the length.
    body.append(char(1 + 3 * credential_width + payload.size()));
    body.append(char(code));
    // Twelve hex digits give the 6-byte hardware address, so the username field starts at byte 9
    // and the password at byte 15, as username_offset assumes.
    body.append(QByteArray::fromHex(mac.toLatin1()));
    body.append(field(username, credential_width));
    body.append(field(password, credential_width));
    body.append(payload);
    // The resulting layout is start byte 0, length 1, code 2, hardware address 3-8, user name
    // 9-14, password 15-20, payload from 21, and the checksum last.
    return char(0xff) + body + char(checksum(body));
}

QByteArray default_frame(quint8 code, const QString &mac = lab_mac)
{
    return frame(code, mac, default_credential, default_credential);
}

// A read frame with one byte changed and the checksum made right again.
QByteArray altered_read_frame(int offset, quint8 value)
{
    // Drops the checksum first so that `offset` indexes the frame's own bytes; any offset from 0
    // to 20 lands in the header.
    QByteArray bytes = default_frame(read_code);
    bytes.chop(1);
    bytes[offset] = char(value);
    // The checksum is recomputed over everything after the start byte, so even a changed start
    // byte leaves the checksum valid; ignored_datagrams relies on this to fail exactly one check
    // per row.
    return bytes + char(checksum(bytes.mid(1)));
}

QByteArray octets(const QString &ip)
{
    const quint32 address = QHostAddress(ip).toIPv4Address();
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((address >> shift) & 0xff));
    return bytes;
}

QByteArray last_octet_first(const QString &ip)
{
    QByteArray bytes = octets(ip);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// The values settings_payload packs into block bytes 0-66; `allocation` is copied as a raw byte to
// block offset 3, and names and credentials are cut or NUL-padded to their field widths.
struct Ip_settings
{
    quint8 allocation;
    QString ip;
    QString gateway;
    QString mask;
    QByteArray name;
    QByteArray username;
    QByteArray password;
};

// Block bytes 0-66: allocation, address, gateway, mask, name, stored credentials.
QByteArray settings_payload(const Ip_settings &ip, const QString &mac = lab_mac)
{
    // The parts are 3 + 1 + 5 + 4 + 4 + 4 + 16 + 6 + 6 + 4 + 6 + 8 = 67 bytes, placing allocation
    // at 3, address at 9, gateway at 13, mask at 17, name at 21, user name at 37, password at 43
    // and the hardware address at 53, the offsets block_fields_data checks.
    return hex("093803") + char(ip.allocation) + hex("2019500002") + last_octet_first(ip.ip)
        + last_octet_first(ip.gateway) + last_octet_first(ip.mask) + field(ip.name, name_width)
        + field(ip.username, credential_width) + field(ip.password, credential_width)
        + hex("02010000") + QByteArray::fromHex(mac.toLatin1()) + hex("100e000001000000");
}

// Block bytes 67-129: baud rate (little-endian), flow control, fixed text, work mode.
QByteArray serial_payload(quint32 baud, quint8 flow, quint8 work_mode)
{
    // Builds the 63 bytes (4 + 3 + 1 + 8 + 34 + 1 + 1 + 11) that land at block bytes 67-129, so
    // flow control sits at block byte 74 and the work mode at 118.
    QByteArray payload;
    // Least significant byte first: 9600 (0x2580) gives 80 25 00 00, 115200 (0x1c200) gives 00 c2
    // 01 00.
    for (int shift = 0; shift < 32; shift += 8)
        payload.append(char((baud >> shift) & 0xff));
    return payload + hex("080101") + char(flow) + hex("0000000017001700")
        + field("192.168.0.201", 34) + hex("09") + char(work_mode) + hex("0000000000008101010101");
}

QJsonObject lab_device()
{
    return Emulator_process::device(lab_ip, lab_mac, QStringLiteral("Lab"));
}

// The device with each key of `changes` set to its value, or removed where the value is null.
QJsonObject with(QJsonObject device, const QJsonObject &changes)
{
    // Keys absent from `changes` keep their value in `device`; a null value removes the key, which
    // raw_name uses to drop "name" so that only "name_hex" remains.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            device.remove(it.key());
        else
            device.insert(it.key(), it.value());
    }
    return device;
}

// A name field that is not UTF-8: a lone lead byte, stray continuation bytes, a cut
// sequence, bytes that never occur in UTF-8, and no NUL to end it.
const QString raw_name_hex = QStringLiteral("c328a0a1e228a1f0288cbcfffe4c6162");

// Removes "name" and gives the 16 bytes as 32 hex digits; bad_config passes other digit strings to
// see them refused.
QJsonObject raw_name(const QString &name_hex = raw_name_hex)
{
    return QJsonObject { { "name", QJsonValue::Null }, { "name_hex", name_hex } };
}

// Reads the log line's "time" with milliseconds, so the timing tests can measure gaps with
// msecsTo.
QDateTime log_time(const QJsonObject &line)
{
    return QDateTime::fromString(line["time"].toString(), Qt::ISODateWithMs);
}

// The address in text form, compared directly with the "ip" strings of device objects.
QString sender_of(const QNetworkDatagram &datagram)
{
    return datagram.senderAddress().toString();
}

// Reads until `expected` datagrams came (each awaited at most reply_wait_ms), then passes a
// fence so that surplus datagrams, sent before the fence's answer, are seen too.
QList<QNetworkDatagram> collect(QUdpSocket &socket, int expected, const Emulator_process &emulator)
{
    // Gathers datagrams already received from the socket.
    QList<QNetworkDatagram> datagrams;
    // Stops once `expected` datagrams are in, or once a whole reply_wait_ms passes with nothing
    // new; with `expected` 0 it does not wait at all, so a check for silence costs only the fence.
    while (datagrams.size() < expected && socket.waitForReadyRead(reply_wait_ms)) {
        while (socket.hasPendingDatagrams())
            datagrams.append(socket.receiveDatagram());
    }
    // qFail records the failure but does not leave this helper; the caller still gets the list and
    // its count checks fail too.
    if (!emulator.fence(reply_wait_ms))
        QTest::qFail("the emulator did not answer the fence", __FILE__, __LINE__);
    // Drains what arrived before the fence's answer, so a device that sends more than expected
    // shows up in the count.
    while (socket.hasPendingDatagrams())
        datagrams.append(socket.receiveDatagram());
    return datagrams;
}

// The reply of `device` is among `replies`, 36 bytes long, sent from the device's address
// and port, and carries its address, hardware address and name.
void check_discovery_reply(const QList<QNetworkDatagram> &replies, const QJsonObject &device)
{
    // The reply is picked by the 6-byte hardware address at reply offset 9, not by arrival order,
    // since several devices answer one search.
    const QByteArray mac = QByteArray::fromHex(device["mac"].toString().toLatin1());
    const auto reply = std::find_if(replies.begin(), replies.end(),
        [&](const auto &datagram) { return datagram.data().mid(reply_mac_offset, 6) == mac; });
    // A failure here only returns from this helper; callers check QTest::currentTestFailed
    // afterwards.
    QVERIFY2(reply != replies.end(), qPrintable(device["mac"].toString()));
    QCOMPARE(reply->data().size(), discovery_reply_size);
    QCOMPARE(sender_of(*reply), device["ip"].toString());
    QCOMPARE(reply->senderPort(), int(device_port));
    QCOMPARE(reply->data().mid(reply_address_offset, 4), octets(device["ip"].toString()));
    QCOMPARE(reply->data().mid(reply_name_offset, name_width),
        field(device["name"].toString().toUtf8(), name_width));
}

// The tool's side of the exchanges: a discovery socket on port 4244 and a command socket on
// any port, both broadcasting to the device port.
class Tool_side
{
public:
    // Keeps a reference to the emulator for the fences in collect, so the Emulator_process must
    // outlive this object.
    explicit Tool_side(const Emulator_process &emulator)
        : m_emulator(emulator)
    {
    }

    // The discovery socket needs the fixed port 4244, which discovery() checks as the request's
    // peer port; the command socket takes any free port. If the first bind fails, the second is
    // not tried.
    bool bind()
    {
        return m_discovery.bind(QHostAddress::AnyIPv4, discovery_port)
            && m_commands.bind(QHostAddress::AnyIPv4, 0);
    }

    // Broadcasts one search and waits for `expected` replies, then a fence.
    QList<QNetworkDatagram> discover(int expected)
    {
        m_discovery.writeDatagram(discovery_request, QHostAddress::Broadcast, device_port);
        return collect(m_discovery, expected, m_emulator);
    }

    // With the default `expected` of 0 it only sends and passes a fence, which is how tests show
    // that a frame got no answer.
    QList<QNetworkDatagram> command(const QByteArray &bytes, int expected = 0)
    {
        m_commands.writeDatagram(bytes, QHostAddress::Broadcast, device_port);
        return collect(m_commands, expected, m_emulator);
    }

    // Sends without waiting or fencing; callers follow it with wait_for_frames_in or a fence
    // before looking at the emulator's state.
    void send(const QByteArray &bytes)
    {
        m_commands.writeDatagram(bytes, QHostAddress::Broadcast, device_port);
    }

    // Exposed for tests that send bursts of searches themselves or enlarge its receive buffer.
    QUdpSocket &discovery_socket() { return m_discovery; }

private:
    const Emulator_process &m_emulator;
    QUdpSocket m_discovery;
    QUdpSocket m_commands;
};

} // namespace

// Each slot starts its own emulator process, so no state carries from one test to the next; each
// *_data slot supplies the rows of the slot of the same name.
class Tst_device_emulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discovery_data();
    void discovery();
    void discovery_faults_data();
    void discovery_faults();
    void read_data();
    void read();
    void block_fields_data();
    void block_fields();
    void block_rest_is_neutral();
    void silent_device_data();
    void silent_device();
    void read_delay();
    void search_spread();
    void bad_numbers_data();
    void bad_numbers();
    void bad_config_data();
    void bad_config();
    void name_not_utf8();
    void clones_data();
    void clones();
    void clones_take_every_write_data();
    void clones_take_every_write();
    void receive_queue_data();
    void receive_queue();
    void search_fills_the_queue();
    void handling_time();
    void late_reading_data();
    void late_reading();
    void version();
    void settings_frame_data();
    void settings_frame();
    void serial_frame_data();
    void serial_frame();
    void restart_silences_the_device_data();
    void restart_silences_the_device();
    void factory_reset_restores_the_configuration();
    void address_outside_the_local_ranges();
    void ignored_datagrams_data();
    void ignored_datagrams();
    void two_thousand_devices();
    void thousand_small_devices();
};

void Tst_device_emulator::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("sends datagrams: run it through tests/run-in-netns");
}

void Tst_device_emulator::discovery_data()
{
    // `devices` are the configured devices; `generated` is how many the emulator makes up beside
    // them.
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<int>("generated");
    QTest::newRow("one device") << QJsonArray { lab_device() } << 0;
    QTest::newRow("three private ranges")
        << QJsonArray { lab_device(), Emulator_process::device("10.0.0.7", "020000aabbcc", "Ten"),
               Emulator_process::device("172.16.5.9", "020000aabbcd", "Seventeen") }
        << 0;
    QTest::newRow("full and UTF-8 names")
        << QJsonArray { Emulator_process::device("127.0.0.9", "020000aabbce", "SixteenBytesName"),
               Emulator_process::device("192.168.200.1", "020000aabbcf", "Küche-3") }
        << 0;
    QTest::newRow("configured and generated") << QJsonArray { lab_device() } << 3;
    QTest::newRow("generated only") << QJsonArray {} << 2;
}

// Each device answers once, from its own address and the device port, with its address
// (first octet first), its hardware address and its NUL-padded name. Generated devices are
// numbered from 1: 127.10.0.n, 02:00:00:00:00:0n, "Device-000n".
void Tst_device_emulator::discovery()
{
    QFETCH(QJsonArray, devices);
    QFETCH(int, generated);
    // Starts the emulator with the configured devices and asks it for `generated` more.
    Emulator_process emulator(devices, generated);
    QVERIFY(emulator.started());
    // Adds the generated devices to the expectations; the single-digit format holds for n from 1
    // to 9, and the rows ask for at most 3.
    for (int n = 1; n <= generated; ++n)
        devices.append(Emulator_process::device(QStringLiteral("127.10.0.%1").arg(n),
            QStringLiteral("02000000000%1").arg(n), QStringLiteral("Device-000%1").arg(n)));
    // The emulator's state must list exactly the configured plus the generated devices.
    QCOMPARE(emulator.devices_state().size(), devices.size());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // One reply per device is awaited; extra replies would still be counted thanks to the fence.
    const QList<QNetworkDatagram> replies = tool.discover(int(devices.size()));
    QCOMPARE(replies.size(), devices.size());
    for (const QJsonValue &value : std::as_const(devices)) {
        check_discovery_reply(replies, value.toObject());
        // check_discovery_reply's failing QVERIFY only left the helper, so the test stops here
        // explicitly.
        if (QTest::currentTestFailed())
            return;
    }
    // The log's first line is the incoming search (code 1) from the discovery socket's port; after
    // it comes one line per reply, hence one more line than devices.
    const QList<QJsonObject> log = emulator.log();
    QCOMPARE(log.first()["code"].toInt(), 1);
    QCOMPARE(log.first()["peer_port"].toInt(), int(discovery_port));
    QCOMPARE(log.size(), devices.size() + 1);
}

void Tst_device_emulator::discovery_faults_data()
{
    // `faults` are keys added to the lab device; `count` and `size` are how many replies it must
    // send and how long each is.
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::newRow("truncated") << QJsonObject { { "discovery_reply_bytes", 20 } } << 1 << 20;
    QTest::newRow("padded") << QJsonObject { { "discovery_reply_bytes", 40 } } << 1 << 40;
    QTest::newRow("three answers") << QJsonObject { { "discovery_replies", 3 } } << 3 << 36;
    QTest::newRow("no answer") << QJsonObject { { "discovery_replies", 0 } } << 0 << 0;
    QTest::newRow("silent") << QJsonObject { { "silent", true } } << 0 << 0;
}

// The faulty device answers as told; a normal device beside it is not affected.
void Tst_device_emulator::discovery_faults()
{
    QFETCH(QJsonObject, faults);
    QFETCH(int, count);
    QFETCH(int, size);
    const QJsonObject normal = Emulator_process::device("10.0.0.7", "020000aabbcc", "Normal");
    Emulator_process emulator({ with(lab_device(), faults), normal });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // One more than `count` for the normal device's reply; even the rows with no faulty answer
    // still wait for that one reply.
    const QList<QNetworkDatagram> replies = tool.discover(count + 1);
    QCOMPARE(replies.size(), count + 1);
    int normal_replies = 0;
    for (const QNetworkDatagram &reply : replies) {
        // The normal device's reply is only counted; every other reply must be the faulty
        // device's.
        if (sender_of(reply) == "10.0.0.7") {
            ++normal_replies;
            continue;
        }
        QCOMPARE(sender_of(reply), lab_ip);
        QCOMPARE(reply.data().size(), size);
        QCOMPARE(reply.data().mid(reply_address_offset, 4), octets(lab_ip));
        QCOMPARE(reply.data().mid(reply_mac_offset, 6), QByteArray::fromHex(lab_mac.toLatin1()));
        // Bytes past the 36 of a normal reply must be NUL padding: for 40 bytes, 4 NULs; for 20
        // bytes mid() is empty and qMax gives an empty expectation.
        QCOMPARE(reply.data().mid(discovery_reply_size),
            QByteArray(qMax(0, size - discovery_reply_size), '\0'));
    }
    QCOMPARE(normal_replies, 1);
}

void Tst_device_emulator::read_data()
{
    QTest::addColumn<QString>("stored_username");
    QTest::addColumn<QString>("stored_password");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("reply_size");
    // Each row gives the stored credentials, the request, and the reply size expected: 260 for the
    // block, 4 for a refusal, 0 for none.
    const QByteArray plomb = default_credential;
    const auto row = [](const char *name, const QString &stored_username,
                         const QString &stored_password, const QByteArray &request, int size) {
        QTest::newRow(name) << stored_username << stored_password << request << size;
    };
    row("default credentials", "plomb", "plomb", frame(read_code, lab_mac, plomb, plomb),
        block_size);
    row("wrong password", "plomb", "plomb", frame(read_code, lab_mac, plomb, "plomc"),
        refusal_size);
    row("wrong user name", "plomb", "plomb", frame(read_code, lab_mac, "admin", plomb),
        refusal_size);
    row("six-byte credentials", "admin1", "secret", frame(read_code, lab_mac, "admin1", "secret"),
        block_size);
    // "secre" is NUL-padded to six bytes and so differs from "secret" in the last byte, which is
    // enough to refuse.
    row("password prefix", "admin1", "secret", frame(read_code, lab_mac, "admin1", "secre"),
        refusal_size);
    row("empty credentials", "", "", frame(read_code, lab_mac, "", ""), block_size);
    // No configured device has other_mac, so nothing answers and the frame's log line names no
    // device.
    row("other hardware address", "plomb", "plomb", frame(read_code, other_mac, plomb, plomb), 0);
}

// A read gets the block when the credentials match, a 4-byte refusal when they do not, and
// nothing when it names another device; the answer comes from the device's address.
void Tst_device_emulator::read()
{
    QFETCH(QString, stored_username);
    QFETCH(QString, stored_password);
    QFETCH(QByteArray, request);
    QFETCH(int, reply_size);
    const QJsonObject device
        = with(lab_device(), { { "username", stored_username }, { "password", stored_password } });
    Emulator_process emulator({ device });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // Waits for one reply unless none is expected; refusals count as replies.
    const QList<QNetworkDatagram> replies = tool.command(request, reply_size ? 1 : 0);
    QCOMPARE(replies.size(), reply_size ? 1 : 0);
    // The frame's log line can lag the reply, so the test waits for it.
    QVERIFY(emulator.wait_for_frames_in(1));
    const QJsonObject line = emulator.frames_in().first();
    QCOMPARE(line["code"].toInt(), int(read_code));
    QCOMPARE(line["accepted"].toBool(), reply_size == block_size);
    // The "device" key is logged whenever a device was named, refused or not; only the frame
    // naming no device lacks it.
    QCOMPARE(line.contains("device"), reply_size != 0);
    // The logged user name is request bytes 9-14 with the padding NULs removed.
    QCOMPARE(line["username"].toString(),
        QString::fromUtf8(request.mid(username_offset, credential_width)).remove(QChar(0)));
    if (reply_size == 0)
        return;
    QCOMPARE(replies.first().data().size(), reply_size);
    QCOMPARE(sender_of(replies.first()), lab_ip);
    QCOMPARE(replies.first().senderPort(), int(device_port));
    // A block must equal, byte for byte, the block the emulator reports for the device.
    if (reply_size == block_size)
        QCOMPARE(replies.first().data().toHex(),
            emulator.device_state(lab_mac)["block"].toString().toLatin1());
}

void Tst_device_emulator::block_fields_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");
    // Rows with no changes check the bytes the default lab device gives.
    const QJsonObject none;
    QTest::newRow("leading bytes") << none << 0 << hex("093803");
    QTest::newRow("static") << none << 3 << hex("80");
    QTest::newRow("DHCP") << QJsonObject { { "dhcp", true } } << 3 << hex("40");
    QTest::newRow("after allocation") << none << 4 << hex("2019500002");
    QTest::newRow("address") << QJsonObject { { "ip", "192.168.1.5" } } << 9 << hex("0501a8c0");
    QTest::newRow("default gateway") << none << 13 << hex("0101a8c0");
    QTest::newRow("gateway") << QJsonObject { { "gateway", "192.168.1.254" } } << 13
                             << hex("fe01a8c0");
    QTest::newRow("mask") << QJsonObject { { "mask", "255.255.0.0" } } << 17 << hex("0000ffff");
    QTest::newRow("name") << none << 21 << field("Lab", name_width);
    QTest::newRow("name not UTF-8")
        << raw_name() << 21 << QByteArray::fromHex(raw_name_hex.toLatin1());
    QTest::newRow("name given in hex")
        << raw_name("4c616200000000000000000000000000") << 21 << field("Lab", name_width);
    // The 17-byte name keeps its first 16 bytes in the 16-byte field.
    QTest::newRow("long name cut")
        << QJsonObject { { "name", "SeventeenBytes-17" } } << 21 << QByteArray("SeventeenBytes-1");
    // Bytes 37-42 hold "admin" and one NUL, 43-48 hold "pw" and four NULs.
    QTest::newRow("credentials") << QJsonObject { { "username", "admin" }, { "password", "pw" } }
                                 << 37 << hex("61646d696e00707700000000");
    QTest::newRow("after credentials") << none << 49 << hex("02010000");
    QTest::newRow("hardware address") << none << 53 << QByteArray::fromHex(lab_mac.toLatin1());
    QTest::newRow("after hardware address") << none << 59 << hex("100e000001000000");
    QTest::newRow("9600 baud") << QJsonObject { { "baud", 9600 } } << 67 << hex("80250000");
    // Seven bytes: 115200 little-endian and the three bytes after it.
    QTest::newRow("115200 baud") << none << 67 << hex("00c20100080101");
    // Rates and modes the window's lists do not offer, as a device may hold them.
    QTest::newRow("19200 baud") << QJsonObject { { "baud", 19200 } } << 67 << hex("004b0000");
    QTest::newRow("57600 baud") << QJsonObject { { "baud", 57600 } } << 67 << hex("00e10000");
    QTest::newRow("work mode outside the list")
        << QJsonObject { { "work_mode", 7 } } << 118 << hex("07");
    QTest::newRow("work mode 0x0a") << QJsonObject { { "work_mode", 10 } } << 118 << hex("0a");
    QTest::newRow("no flow control") << none << 74 << hex("01");
    QTest::newRow("hardware flow control")
        << QJsonObject { { "flow", "Hardware" } } << 74 << hex("03");
    QTest::newRow("RS485") << QJsonObject { { "flow", "RS485" } } << 74 << hex("05");
    // Bytes 75-117: eight fixed bytes, the 34-byte text field and one more byte.
    QTest::newRow("serial constants")
        << none << 75 << hex("0000000017001700") + field("192.168.0.201", 34) + hex("09");
    QTest::newRow("work mode") << QJsonObject { { "work_mode", 3 } } << 118 << hex("03");
    QTest::newRow("after work mode") << none << 119 << hex("0000000000008101010101");
}

// The block a read returns carries each configured setting at its place.
void Tst_device_emulator::block_fields()
{
    QFETCH(QJsonObject, changes);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    const QJsonObject device = with(lab_device(), changes);
    Emulator_process emulator({ device });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // The request uses the device's own stored credentials, so every row gets the block.
    const QByteArray request = frame(read_code, lab_mac, device["username"].toString().toUtf8(),
        device["password"].toString().toUtf8());
    const QList<QNetworkDatagram> replies = tool.command(request, 1);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().data().size(), block_size);
    // Compared as hex so a failure prints readable bytes.
    QCOMPARE(replies.first().data().mid(offset, expected.size()).toHex(), expected.toHex());
}

// Bytes 130-259 are neither zeros nor hide the bytes of 9600 baud, in any digit alignment.
void Tst_device_emulator::block_rest_is_neutral()
{
    Emulator_process emulator({ lab_device() });
    QVERIFY(emulator.started());
    // The block comes from the emulator's reported state, with no network exchange.
    const QByteArray block
        = QByteArray::fromHex(emulator.device_state(lab_mac)["block"].toString().toLatin1());
    QCOMPARE(block.size(), block_size);
    // Searching the hex text also finds 80 25 00 00 starting at an odd digit, across byte
    // boundaries.
    QVERIFY(!block.toHex().contains("80250000"));
    // Fewer than 65 of the 130 trailing bytes may be zero.
    QVERIFY(block.mid(130).count('\0') < 130 / 2);
}

// A silent device acts on nothing and answers nothing, but its frames are logged.
void Tst_device_emulator::silent_device_data()
{
    QTest::addColumn<QString>("knob");
    QTest::addColumn<int>("discovery_answers");
    QTest::newRow("silent") << "silent" << 0;
    // Found by a search, yet every command goes unanswered, as behind a firewall.
    QTest::newRow("ignores commands") << "ignores commands" << 1;
}

void Tst_device_emulator::silent_device()
{
    QFETCH(QString, knob);
    QFETCH(int, discovery_answers);
    // The knob becomes the device key with spaces turned into underscores ("ignores commands"
    // becomes "ignores_commands"), while the logged reason keeps the spaced form.
    Emulator_process emulator(
        { with(lab_device(), { { QString(knob).replace(' ', '_'), true } }) });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // A silent device answers no search, one that ignores commands answers it.
    QCOMPARE(tool.discover(discovery_answers).size(), discovery_answers);
    // Neither a read nor a restart may be answered; the fence proves nothing came late.
    QCOMPARE(tool.command(default_frame(read_code)).size(), 0);
    QCOMPARE(tool.command(default_frame(restart_code)).size(), 0);
    QVERIFY(emulator.wait_for_frames_in(2));
    for (const QJsonObject &line : emulator.frames_in()) {
        QCOMPARE(line["device"].toString(), lab_mac);
        QCOMPARE(line["reason"].toString(), knob);
    }
    // The restart frame was not acted on either.
    QCOMPARE(emulator.device_state(lab_mac)["restarts"].toInt(), 0);
}

// A device told to wait before it answers a read still answers, and not before its delay.
void Tst_device_emulator::read_delay()
{
    constexpr int delay_ms = 300;
    // The delay is a key of the device itself, in milliseconds.
    Emulator_process emulator({ with(lab_device(), { { "read_delay_ms", delay_ms } }) });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    QCOMPARE(tool.command(default_frame(read_code), 1).size(), 1);
    const QList<QJsonObject> log = emulator.log();
    // Two lines: the incoming read and the outgoing block.
    QCOMPARE(log.size(), 2);
    // The block's log time must be at least the delay after the request's.
    QVERIFY(log_time(log[0]).msecsTo(log_time(log[1])) >= delay_ms);
}

// Three answers spread over 300 ms leave 0, 100 and 200 ms after the request.
void Tst_device_emulator::search_spread()
{
    constexpr int spread_ms = 300;
    constexpr int devices = 3;
    // No configured devices, three generated, and the emulator's option to spread search answers.
    Emulator_process emulator(
        {}, devices, { QStringLiteral("--search-spread-ms"), QString::number(spread_ms) });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    QCOMPARE(tool.discover(devices).size(), devices);
    const QList<QJsonObject> log = emulator.log();
    // The search line plus one line per answer.
    QCOMPARE(log.size(), devices + 1);
    const QDateTime request = log_time(log.first());
    // With 300 ms over 3 devices, answer n leaves at least (n - 1) × 100 ms after the request: 0,
    // 100 and 200 ms.
    for (int n = 1; n <= devices; ++n)
        QVERIFY2(request.msecsTo(log_time(log[n])) >= (n - 1) * spread_ms / devices,
            qPrintable(QString::number(request.msecsTo(log_time(log[n])))));
}

void Tst_device_emulator::bad_numbers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The messages name the option and its whole allowed range, whatever the faulty value.
    const QString devices = QStringLiteral("--devices takes a number from 0 to 60000");
    const QString spread = QStringLiteral("--search-spread-ms takes a number from 0 to 10000");
    QTest::newRow("devices not a number") << QStringList { "--devices", "many" } << devices;
    QTest::newRow("devices below 0") << QStringList { "--devices", "-1" } << devices;
    QTest::newRow("devices above the most") << QStringList { "--devices", "60001" } << devices;
    QTest::newRow("spread a fraction") << QStringList { "--search-spread-ms", "1.5" } << spread;
    QTest::newRow("spread above the most")
        << QStringList { "--search-spread-ms", "10001" } << spread;
    const QString queue = QStringLiteral("--receive-queue takes a number from 0 to 1000000");
    const QString handle = QStringLiteral("--handle-ms takes a number from 0 to 60000");
    QTest::newRow("queue below 0") << QStringList { "--receive-queue", "-1" } << queue;
    QTest::newRow("queue above the most") << QStringList { "--receive-queue", "1000001" } << queue;
    QTest::newRow("handling not a number") << QStringList { "--handle-ms", "slow" } << handle;
    QTest::newRow("handling above the most") << QStringList { "--handle-ms", "60001" } << handle;
}

// Refused before anything listens: exit 2 and the reason.
void Tst_device_emulator::bad_numbers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A plain QProcess rather than Emulator_process, since the emulator must exit on its own.
    QProcess emulator;
    emulator.start(QStringLiteral(VESK_EMULATOR_PATH), arguments);
    QVERIFY(emulator.waitForFinished(reply_wait_ms));
    // Exit code 2 is the refusal of bad arguments.
    QCOMPARE(emulator.exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(emulator.readAllStandardError()).trimmed(),
        QStringLiteral("vesk-device-emulator: ") + message);
    // Nothing goes to standard output on refusal.
    QVERIFY(emulator.readAllStandardOutput().isEmpty());
}

// Prints the project's version and exits at once, listening on nothing.
void Tst_device_emulator::version()
{
    QProcess emulator;
    // VESK_EMULATOR_PATH and VESK_VERSION are build-time macros.
    emulator.start(QStringLiteral(VESK_EMULATOR_PATH), { QStringLiteral("--version") });
    QVERIFY(emulator.waitForFinished(reply_wait_ms));
    QCOMPARE(emulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(emulator.exitCode(), 0);
    // Exactly the program name, the version and one newline, with nothing on standard error.
    QCOMPARE(QString::fromLocal8Bit(emulator.readAllStandardOutput()),
        QStringLiteral("vesk-device-emulator " VESK_VERSION "\n"));
    QVERIFY(emulator.readAllStandardError().isEmpty());
}

void Tst_device_emulator::bad_config_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("message");
    // 32 digits are 16 bytes, the name field's width; the too-short row has 30 digits and the
    // too-long row 34.
    const QString digits = QStringLiteral("\"name_hex\" must be 32 hex digits: ");
    QTest::newRow("name_hex too short") << raw_name("c328a0a1e228a1f0288cbcfffe4c61")
                                        << digits + "\"c328a0a1e228a1f0288cbcfffe4c61\"";
    QTest::newRow("name_hex too long")
        << raw_name(raw_name_hex + "00") << digits + "\"" + raw_name_hex + "00\"";
    QTest::newRow("name_hex not hex") << raw_name("x328a0a1e228a1f0288cbcfffe4c6162")
                                      << digits + "\"x328a0a1e228a1f0288cbcfffe4c6162\"";
    // lab_device keeps its "name" and the change adds "name_hex", so both are present.
    QTest::newRow("name and name_hex") << QJsonObject { { "name_hex", raw_name_hex } }
                                       << QStringLiteral("give \"name\" or \"name_hex\", not both");
    // The same range rules hold for a device's own keys as for the matching command-line options.
    QTest::newRow("receive_queue below 0")
        << QJsonObject { { "receive_queue", -1 } }
        << QStringLiteral("\"receive_queue\" must be an integer from 0 to 1000000");
    QTest::newRow("handle_ms a fraction")
        << QJsonObject { { "handle_ms", 2.5 } }
        << QStringLiteral("\"handle_ms\" must be an integer from 0 to 60000");
}

// A configuration file with an unusable entry is refused before anything listens: exit 2,
// and the file, the entry and the reason.
void Tst_device_emulator::bad_config()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first entry is valid and the second carries the fault, so the message must name device
    // 1, counted from 0.
    const QJsonArray devices { lab_device(), with(lab_device(), changes) };
    // The configuration file is a JSON object whose "devices" array holds the entries.
    file.write(QJsonDocument(QJsonObject { { "devices", devices } }).toJson());
    file.close();
    QProcess emulator;
    emulator.start(QStringLiteral(VESK_EMULATOR_PATH), { QStringLiteral("--config"), path });
    QVERIFY(emulator.waitForFinished(reply_wait_ms));
    QCOMPARE(emulator.exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(emulator.readAllStandardError()).trimmed(),
        QStringLiteral("vesk-device-emulator: %1, device 1: %2").arg(path, message));
    QVERIFY(emulator.readAllStandardOutput().isEmpty());
}

// A name given byte for byte reaches the tool as those bytes, in the discovery reply and in
// the block alike, however little UTF-8 they are; a factory reset brings them back.
void Tst_device_emulator::name_not_utf8()
{
    const QByteArray raw = QByteArray::fromHex(raw_name_hex.toLatin1());
    // raw_name removes "name", so the device is named only by its hex bytes.
    Emulator_process emulator({ with(lab_device(), raw_name()) });
    QVERIFY(emulator.started());
    // The state reports the name as hex, unchanged from the configuration.
    QCOMPARE(emulator.device_state(lab_mac)["name_hex"].toString(), raw_name_hex);
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    const QList<QNetworkDatagram> found = tool.discover(1);
    QCOMPARE(found.size(), 1);
    // The discovery reply carries the raw bytes, unaltered by any UTF-8 conversion.
    QCOMPARE(found.first().data().mid(reply_name_offset, name_width).toHex(), raw.toHex());
    // The settings frame renames the device but stores the same credentials, so the factory reset
    // sent next with the default credentials is still accepted.
    const Ip_settings ip { 0x80, lab_ip, "192.168.1.1", "255.255.255.0", "Renamed", "plomb",
        "plomb" };
    tool.send(frame(
        settings_code, lab_mac, default_credential, default_credential, settings_payload(ip)));
    tool.send(default_frame(factory_reset_code));
    // Both frames must be handled before the read, or the read could see the name before the
    // reset.
    QVERIFY(emulator.wait_for_frames_in(2));
    // value(0) gives an empty datagram when no reply came, so the size check fails instead of
    // indexing an empty list.
    const QByteArray block = tool.command(default_frame(read_code), 1).value(0).data();
    QCOMPARE(block.size(), block_size);
    // Block bytes 21-36 hold the name.
    QCOMPARE(block.mid(21, name_width).toHex(), raw.toHex());
    QCOMPARE(emulator.device_state(lab_mac)["factory_resets"].toInt(), 1);
}

void Tst_device_emulator::clones_data()
{
    QTest::addColumn<QJsonObject>("clone_changes");
    QTest::addColumn<int>("clone_reply_size");
    // With the lab device's credentials the clone returns its block; with others it refuses.
    QTest::newRow("same credentials") << QJsonObject {} << block_size;
    QTest::newRow("other credentials")
        << QJsonObject { { "username", "admin" }, { "password", "vesk42" } } << refusal_size;
}

// Two devices with one hardware address (a cloned address): each answers a search from its
// own address, and a read naming that address reaches both: each answers with its own
// block, or refuses it by its own credentials.
void Tst_device_emulator::clones()
{
    QFETCH(QJsonObject, clone_changes);
    QFETCH(int, clone_reply_size);
    const QString clone_ip = QStringLiteral("10.0.0.7");
    // The clone shares lab_mac but has its own address and name.
    const QJsonArray devices { lab_device(),
        with(Emulator_process::device(clone_ip, lab_mac, "Clone"), clone_changes) };
    Emulator_process emulator(devices);
    QVERIFY(emulator.started());
    // device_states lists every device with that hardware address; below, index 0 is taken as the
    // lab device and 1 as the clone, in configuration order.
    const QJsonArray states = emulator.device_states(lab_mac);
    QCOMPARE(states.size(), 2);
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // Each device answers the search from its own address, both carrying the same hardware
    // address.
    const QList<QNetworkDatagram> found = tool.discover(2);
    QCOMPARE(found.size(), 2);
    for (const QJsonValue &device : devices) {
        const QString ip = device["ip"].toString();
        const auto reply = std::find_if(found.begin(), found.end(),
            [&](const QNetworkDatagram &datagram) { return sender_of(datagram) == ip; });
        QVERIFY2(reply != found.end(), qPrintable(ip));
        QCOMPARE(reply->data().mid(reply_address_offset, 4), octets(ip));
        QCOMPARE(reply->data().mid(reply_mac_offset, 6), QByteArray::fromHex(lab_mac.toLatin1()));
        QCOMPARE(reply->data().mid(reply_name_offset, name_width),
            field(device["name"].toString().toUtf8(), name_width));
    }

    // A single read reaches both devices, so two replies are awaited.
    const QList<QNetworkDatagram> replies = tool.command(default_frame(read_code), 2);
    QCOMPARE(replies.size(), 2);
    // Replies are told apart by sender address, not by arrival order.
    QHash<QString, QByteArray> by_sender;
    for (const QNetworkDatagram &reply : replies)
        by_sender.insert(sender_of(reply), reply.data());
    QCOMPARE(by_sender.value(lab_ip).toHex(), states[0]["block"].toString().toLatin1());
    QCOMPARE(by_sender.value(clone_ip).size(), clone_reply_size);
    if (clone_reply_size == block_size)
        QCOMPARE(by_sender.value(clone_ip).toHex(), states[1]["block"].toString().toLatin1());
    const QList<QJsonObject> lines = emulator.frames_in();
    // One incoming line per clone, the lab device's first, as configured.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["device_ip"].toString(), lab_ip);
    QCOMPARE(lines[1]["device_ip"].toString(), clone_ip);
    QCOMPARE(lines[1]["accepted"].toBool(), clone_reply_size == block_size);
}

void Tst_device_emulator::clones_take_every_write_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    // Each row gives a write frame and the state key and value every clone must have after it.
    const Ip_settings ip { 0x80, "192.168.1.60", "192.168.1.1", "255.255.255.0", "Both", "plomb",
        "plomb" };
    QTest::newRow("settings") << frame(
        settings_code, lab_mac, default_credential, default_credential, settings_payload(ip))
                              << "name" << QJsonValue("Both");
    QTest::newRow("serial") << frame(
        serial_code, lab_mac, default_credential, default_credential, serial_payload(9600, 0x05, 2))
                            << "baud" << QJsonValue(9600);
    QTest::newRow("restart") << default_frame(restart_code) << "restarts" << QJsonValue(1);
    QTest::newRow("factory reset")
        << default_frame(factory_reset_code) << "factory_resets" << QJsonValue(1);
}

// A write naming a cloned hardware address is taken by every device that has it.
void Tst_device_emulator::clones_take_every_write()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    Emulator_process emulator(
        { lab_device(), Emulator_process::device("10.0.0.7", lab_mac, "Clone"),
            Emulator_process::device("10.0.0.8", other_mac, "Other") });
    QVERIFY(emulator.started());
    // The other device's value before the write, to show afterwards that the write left it alone.
    const QJsonValue untouched = emulator.device_state(other_mac)[key];
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // Writes get no answer.
    QCOMPARE(tool.command(request).size(), 0);
    const QList<QJsonObject> lines = emulator.frames_in();
    // One accepted line per clone; the device with other_mac logs nothing.
    QCOMPARE(lines.size(), 2);
    QSet<QString> addresses;
    for (const QJsonObject &line : lines) {
        QVERIFY(line["accepted"].toBool());
        QCOMPARE(line["device"].toString(), lab_mac);
        addresses.insert(line["device_ip"].toString());
    }
    // Both clones' addresses, each once.
    QCOMPARE(addresses, (QSet<QString> { lab_ip, "10.0.0.7" }));
    const QJsonArray states = emulator.device_states(lab_mac);
    QCOMPARE(states.size(), 2);
    for (const QJsonValue &state : states)
        QCOMPARE(state[key], value);
    QCOMPARE(emulator.device_state(other_mac)[key], untouched);
}

void Tst_device_emulator::receive_queue_data()
{
    QTest::addColumn<QString>("targets"); // of the burst's frames: S small device, N the other
    QTest::addColumn<bool>("by_options"); // or by the small device's own keys
    QTest::addColumn<int>("small_work_mode");
    QTest::addColumn<int>("other_work_mode");
    QTest::addColumn<int>("lost");
    // Eight frames at the small device: it keeps frames 1-4, so its work mode ends at 4, and loses
    // 5-8.
    QTest::newRow("burst at the small device") << "SSSSSSSS" << false << 4 << 0 << 4;
    // Frames 1-4, all for the other device, fill the small device's queue, so it loses frames 5-9,
    // its own frame 9 among them, and keeps work mode 0; the other device takes all eight N frames
    // and ends at 8.
    QTest::newRow("burst at another device") << "NNNNNNNNS" << false << 0 << 8 << 5;
    // Four frames fit the queue: the small device keeps frames 2 and 4 and ends at 4, the other
    // takes 1 and 3 and ends at 3.
    QTest::newRow("within the queue") << "NSNS" << false << 4 << 3 << 0;
    QTest::newRow("burst at the small device, by options") << "SSSSSSSS" << true << 4 << 0 << 4;
    QTest::newRow("burst at another device, by options") << "NNNNNNNNS" << true << 0 << 8 << 5;
}

// A small device holds four datagrams and spends 200 ms on each: of a burst it keeps the
// first four, whichever devices they name, and loses the rest; a device beside it with no
// such limit takes every frame. Frame k of the burst sets its target's work mode to k.
void Tst_device_emulator::receive_queue()
{
    QFETCH(QString, targets);
    QFETCH(bool, by_options);
    QFETCH(int, small_work_mode);
    QFETCH(int, other_work_mode);
    QFETCH(int, lost);
    constexpr int queue = 4;
    constexpr int handle_ms = 200; // far longer than it takes to send the burst
    // A queue of 4 and 200 ms per datagram; zeros in free_pace lift both limits.
    const QJsonObject small_pace { { "receive_queue", queue }, { "handle_ms", handle_ms } };
    const QJsonObject free_pace { { "receive_queue", 0 }, { "handle_ms", 0 } };
    const QJsonObject other = Emulator_process::device("10.0.0.7", other_mac, "Other");
    // Either the lab device gets the pace by its own keys, or the options give it and the other
    // device's own zero keys keep it free.
    Emulator_process emulator(by_options ? QJsonArray { lab_device(), with(other, free_pace) }
                                         : QJsonArray { with(lab_device(), small_pace), other },
        0, by_options ? Emulator_process::pace_options(queue, handle_ms) : QStringList {});
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    QList<QByteArray> burst;
    // Frame k names its target by the k-th letter and sets that target's work mode to k.
    for (int k = 1; k <= targets.size(); ++k) {
        const QString mac = targets[k - 1] == 'S' ? lab_mac : other_mac;
        burst.append(frame(serial_code, mac, default_credential, default_credential,
            serial_payload(9600, 0x01, quint8(k))));
        tool.send(burst.last());
    }
    // The small device spends 200 ms on each frame it keeps, so the fence's bound grows with the
    // burst.
    QVERIFY(emulator.fence(reply_wait_ms + int(targets.size()) * handle_ms));
    QCOMPARE(emulator.device_state(lab_mac)["work_mode"].toInt(), small_work_mode);
    QCOMPARE(emulator.device_state(other_mac)["work_mode"].toInt(), other_work_mode);
    QCOMPARE(emulator.dropped(lab_mac), lost);
    QCOMPARE(emulator.dropped(other_mac), 0);
    QStringList lost_frames;
    // Each dropped frame is logged once, naming only the small device, with the frame's bytes in
    // hex.
    for (const QJsonObject &line : emulator.log()) {
        if (line["event"] == "dropped") {
            QCOMPARE(line["devices"].toArray(), QJsonArray { lab_mac });
            lost_frames.append(line["hex"].toString());
        }
    }
    QStringList expected;
    // The lost frames are the burst's frames after the first four, in sending order, as many as
    // the row loses.
    for (const QByteArray &datagram : burst.mid(queue))
        expected.append(QString::fromLatin1(datagram.toHex()));
    QCOMPARE(lost_frames, expected.mid(0, lost));
}

// Searches take a place in the queue as any datagram does: of five in a burst, a device that
// holds two answers two, its neighbour all five.
void Tst_device_emulator::search_fills_the_queue()
{
    constexpr int handle_ms = 200;
    // A queue of only two datagrams.
    const QJsonObject small_pace { { "receive_queue", 2 }, { "handle_ms", handle_ms } };
    Emulator_process emulator({ with(lab_device(), small_pace),
        Emulator_process::device("10.0.0.7", other_mac, "Other") });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // The searches go out on the discovery socket so that their answers come back to it.
    for (int n = 0; n < 5; ++n)
        tool.discovery_socket().writeDatagram(
            discovery_request, QHostAddress::Broadcast, device_port);
    // Two answers from the small device and five from its neighbour.
    const QList<QNetworkDatagram> replies = collect(tool.discovery_socket(), 7, emulator);
    QCOMPARE(replies.size(), 7);
    const qsizetype small_replies = std::count_if(replies.begin(), replies.end(),
        [](const QNetworkDatagram &reply) { return sender_of(reply) == lab_ip; });
    QCOMPARE(small_replies, 2);
    // The three searches beyond its queue are counted as dropped.
    QCOMPARE(emulator.dropped(lab_mac), 3);
}

// A device acts on each datagram only after its handling time, one datagram after the
// other; with no limit on its queue it loses none.
void Tst_device_emulator::handling_time()
{
    constexpr int handle_ms = 150;
    constexpr int reads = 3;
    Emulator_process emulator({ with(lab_device(), { { "handle_ms", handle_ms } }) });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());
    // The reads go out from a socket of their own, and the reply times are measured there.
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, 0));

    QElapsedTimer since_sent;
    since_sent.start();
    // All three reads go out together, so the time to each reply is due to the device's handling
    // alone.
    for (int n = 0; n < reads; ++n)
        socket.writeDatagram(default_frame(read_code), QHostAddress::Broadcast, device_port);
    QList<qint64> answered_ms;
    while (answered_ms.size() < reads && socket.waitForReadyRead(reply_wait_ms)) {
        while (socket.hasPendingDatagrams()) {
            QCOMPARE(socket.receiveDatagram().data().size(), block_size);
            answered_ms.append(since_sent.elapsed());
        }
    }
    QCOMPARE(answered_ms.size(), reads);
    // One after the other: reply n comes at least (n + 1) × 150 ms after sending, at 150, 300 and
    // 450 ms.
    for (int n = 0; n < reads; ++n)
        QVERIFY2(
            answered_ms[n] >= (n + 1) * handle_ms, qPrintable(QString::number(answered_ms[n])));
    // Called without a bound; the losses are counted only after it.
    QVERIFY(emulator.fence());
    QCOMPARE(emulator.dropped(lab_mac), 0);
}

void Tst_device_emulator::late_reading_data()
{
    QTest::addColumn<int>("spacing_ms");
    QTest::addColumn<int>("lost");
    // 200 ms apart, each frame is handled before the next arrives; in a burst three arrive while
    // the first is handled.
    QTest::newRow("spaced wider than the handling") << 200 << 0;
    QTest::newRow("in a burst") << 0 << 3;
}

// A device that holds one datagram and handles it in 100 ms loses none of four frames sent
// 200 ms apart, even when the emulator reads them all at once long after; sent in a burst,
// it keeps only the first. What counts is when a frame arrived, not when it was read.
void Tst_device_emulator::late_reading()
{
    QFETCH(int, spacing_ms);
    QFETCH(int, lost);
    constexpr int frames = 4;
    // Holds one datagram and spends 100 ms on it.
    Emulator_process emulator(
        { with(lab_device(), { { "receive_queue", 1 }, { "handle_ms", 100 } }) });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // While paused the emulator reads nothing, and the frames wait in the socket.
    emulator.pause();
    for (int k = 1; k <= frames; ++k) {
        if (k > 1 && spacing_ms > 0)
            QTest::qWait(spacing_ms); // the frames' spacing on the wire, not a wait for them
        tool.send(frame(serial_code, lab_mac, default_credential, default_credential,
            serial_payload(9600, 0x01, quint8(k))));
    }
    // Now the emulator reads all four at once; losses must still follow the frames' arrival times.
    emulator.resume();
    QVERIFY(emulator.fence());
    QCOMPARE(emulator.dropped(lab_mac), lost);
    // In a burst only frame 1 is kept, setting work mode 1; spaced, all are kept and the last sets
    // 4.
    QCOMPARE(emulator.device_state(lab_mac)["work_mode"].toInt(), lost ? 1 : frames);
}

void Tst_device_emulator::settings_frame_data()
{
    QTest::addColumn<quint8>("allocation");
    QTest::addColumn<QString>("new_ip");
    QTest::addColumn<quint8>("read_back");
    // An allocation byte of 0x00 reads back as 0x40 and 0x80 as itself, the values of the DHCP and
    // static rows of block_fields_data.
    QTest::newRow("to DHCP") << quint8(0x00) << "10.20.30.40" << quint8(0x40);
    QTest::newRow("to static") << quint8(0x80) << "172.16.9.8" << quint8(0x80);
}

// A settings frame takes block bytes 0-66: the device then answers discovery under its new
// name and address and reads only with the credentials it now stores.
void Tst_device_emulator::settings_frame()
{
    QFETCH(quint8, allocation);
    QFETCH(QString, new_ip);
    QFETCH(quint8, read_back);
    Emulator_process emulator({ lab_device() });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());
    // New credentials, so later frames with the default ones must be refused.
    const Ip_settings ip { allocation, new_ip, "10.20.30.1", "255.0.0.0", "Renamed", "newusr",
        "newpwd" };

    tool.send(frame(
        settings_code, lab_mac, default_credential, default_credential, settings_payload(ip)));
    // The commit frame still carries the default credentials, which the settings frame has just
    // replaced.
    tool.send(default_frame(commit_code));
    QVERIFY(emulator.wait_for_frames_in(2));
    QVERIFY(emulator.frames_in()[0]["accepted"].toBool());
    QVERIFY(!emulator.frames_in()[1]["accepted"].toBool()); // old credentials by then
    const QJsonObject state = emulator.device_state(lab_mac);
    QCOMPARE(state["ip"].toString(), new_ip);
    QCOMPARE(state["name"].toString(), "Renamed");
    QCOMPARE(state["username"].toString(), "newusr");
    QCOMPARE(state["password"].toString(), "newpwd");
    // An allocation of 0x00 makes the device DHCP.
    QCOMPARE(state["dhcp"].toBool(), allocation == 0x00);
    QCOMPARE(state["gateway"].toString(), "10.20.30.1");
    QCOMPARE(state["mask"].toString(), "255.0.0.0");

    const QList<QNetworkDatagram> found = tool.discover(1);
    QCOMPARE(found.size(), 1);
    QCOMPARE(sender_of(found.first()), new_ip);
    QCOMPARE(found.first().data().mid(reply_address_offset, 4), octets(new_ip));
    QCOMPARE(found.first().data().mid(reply_name_offset, name_width), field("Renamed", name_width));
    // The old credentials get the 4-byte refusal.
    QCOMPARE(tool.command(default_frame(read_code), 1).value(0).data().size(), refusal_size);
    const QList<QNetworkDatagram> block
        = tool.command(frame(read_code, lab_mac, "newusr", "newpwd"), 1);
    QCOMPARE(block.size(), 1);
    // The block's first 67 bytes equal the sent payload except for the allocation byte at 3, which
    // is replaced by the value read back.
    QByteArray expected = settings_payload(ip);
    expected[3] = char(read_back);
    QCOMPARE(block.first().data().left(67).toHex(), expected.toHex());
}

void Tst_device_emulator::serial_frame_data()
{
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<quint8>("flow");
    QTest::addColumn<quint8>("work_mode");
    QTest::addColumn<QString>("flow_name");
    // Each row gives baud, flow byte and work mode as sent, and the flow name the state must show.
    QTest::newRow("9600, None, UDP") << 9600u << quint8(0x01) << quint8(0) << "None";
    QTest::newRow("115200, Hardware, TCP Server")
        << 115200u << quint8(0x03) << quint8(3) << "Hardware";
    QTest::newRow("9600, RS485, HTTPD Client") << 9600u << quint8(0x05) << quint8(4) << "RS485";
}

// A serial frame takes block bytes 67-129 and leaves the rest alone.
void Tst_device_emulator::serial_frame()
{
    QFETCH(quint32, baud);
    QFETCH(quint8, flow);
    QFETCH(quint8, work_mode);
    QFETCH(QString, flow_name);
    // The device starts at 9600 baud with hardware flow, so each row changes at least one thing.
    Emulator_process emulator({ with(lab_device(), { { "baud", 9600 }, { "flow", "Hardware" } }) });
    QVERIFY(emulator.started());
    // The block before the write, taken from the state, for the splice check at the end.
    const QByteArray before
        = QByteArray::fromHex(emulator.device_state(lab_mac)["block"].toString().toLatin1());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    const QByteArray payload = serial_payload(baud, flow, work_mode);
    tool.send(frame(serial_code, lab_mac, default_credential, default_credential, payload));
    QVERIFY(emulator.wait_for_frames_in(1));
    QVERIFY(emulator.frames_in().first()["accepted"].toBool());
    const QJsonObject state = emulator.device_state(lab_mac);
    QCOMPARE(state["baud"].toInt(), int(baud));
    QCOMPARE(state["flow"].toString(), flow_name);
    QCOMPARE(state["work_mode"].toInt(), int(work_mode));
    const QByteArray block = tool.command(default_frame(read_code), 1).value(0).data();
    // Bytes 0-66 and 130-259 stay as before, and bytes 67-129 are the sent payload.
    QCOMPARE(block.toHex(), (before.left(67) + payload + before.mid(130)).toHex());
}

// After a restart command the device answers nothing for restart_ms, then as before.
void Tst_device_emulator::restart_silences_the_device_data()
{
    QTest::addColumn<QString>("knob");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("restarts");
    // A restart command counts a restart; a commit frame silences the device through
    // settings_restart_ms without counting one.
    QTest::newRow("restart command") << "restart_ms" << int(restart_code) << 1;
    // As a real device restarts to take new IP settings.
    QTest::newRow("settings write") << "settings_restart_ms" << int(commit_code) << 0;
}

void Tst_device_emulator::restart_silences_the_device()
{
    QFETCH(QString, knob);
    QFETCH(int, code);
    QFETCH(int, restarts);
    constexpr int restart_ms = 3000;
    // The row's knob key is set to the silence time.
    Emulator_process emulator({ with(lab_device(), { { knob, restart_ms } }) });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // Starts just before the frame that silences the device.
    QElapsedTimer since_restart;
    since_restart.start();
    tool.send(default_frame(quint8(code)));
    QVERIFY(emulator.wait_for_frames_in(1));
    // The frame must be logged before the counter is read.
    QCOMPARE(emulator.device_state(lab_mac)["restarts"].toInt(), restarts);
    // Both zero counts pass only through the fence, so the silence is checked within about one
    // fence's time.
    QCOMPARE(tool.discover(0).size(), 0);
    QCOMPARE(tool.command(default_frame(read_code)).size(), 0);
    // The silence checks must all end inside the 3000 ms, or no reply would prove nothing.
    QVERIFY2(since_restart.elapsed() < restart_ms, "too slow to see the silence");
    // Waits out the rest of the silence plus 100 ms.
    QTest::qWait(int(restart_ms - since_restart.elapsed()) + 100);
    QCOMPARE(tool.discover(1).size(), 1);
    QCOMPARE(tool.command(default_frame(read_code), 1).size(), 1);
}

// A factory reset brings back the configured address, name, credentials and serial settings.
void Tst_device_emulator::factory_reset_restores_the_configuration()
{
    Emulator_process emulator({ lab_device() });
    QVERIFY(emulator.started());
    const QJsonObject initial = emulator.device_state(lab_mac);
    Tool_side tool(emulator);
    QVERIFY(tool.bind());
    // The settings frame stores the credentials "u" and "p".
    const Ip_settings ip { 0x80, "192.168.9.9", "192.168.9.1", "255.255.255.0", "Moved", "u", "p" };

    tool.send(frame(
        settings_code, lab_mac, default_credential, default_credential, settings_payload(ip)));
    // After the settings frame, the serial and reset frames must carry the new credentials to be
    // accepted.
    tool.send(frame(serial_code, lab_mac, "u", "p", serial_payload(9600, 0x05, 2)));
    tool.send(frame(factory_reset_code, lab_mac, "u", "p"));
    // All three frames must be in and accepted before the state is read.
    QVERIFY(emulator.wait_for_frames_in(3));
    for (const QJsonObject &line : emulator.frames_in())
        QVERIFY(line["accepted"].toBool());

    QJsonObject state = emulator.device_state(lab_mac);
    // take() removes the counter from the state and returns it, so the rest can be compared whole.
    QCOMPARE(state.take("factory_resets").toInt(), 1);
    QJsonObject expected = initial;
    expected.remove("factory_resets");
    // Every other part of the state is back to the values before the writes.
    QCOMPARE(state, expected);
    const QList<QNetworkDatagram> found = tool.discover(1);
    QCOMPARE(found.size(), 1);
    QCOMPARE(sender_of(found.first()), lab_ip);
    // The reply carries the configured name again, first three bytes checked.
    QCOMPARE(found.first().data().mid(reply_name_offset, 3), QByteArray("Lab"));
}

// A device moved to an address this host cannot send from still answers (from the host's
// own address), carries its new address in the reply, and logs the error.
void Tst_device_emulator::address_outside_the_local_ranges()
{
    Emulator_process emulator({ lab_device() });
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());
    // A documentation address: not local in the namespace, and routed nowhere.
    const Ip_settings ip { 0x80, "203.0.113.5", "203.0.113.1", "255.255.255.0", "Far", "plomb",
        "plomb" };

    tool.send(frame(
        settings_code, lab_mac, default_credential, default_credential, settings_payload(ip)));
    QVERIFY(emulator.wait_for_frames_in(1));
    // Clears the settings frame's lines, so the log holds only the search and its reply.
    emulator.clear_log();
    const QList<QNetworkDatagram> found = tool.discover(1);
    QCOMPARE(found.size(), 1);
    // The reply still carries the new address, though it is not sent from it.
    QCOMPARE(found.first().data().mid(reply_address_offset, 4), octets("203.0.113.5"));
    const QList<QJsonObject> log = emulator.log();
    // The search line and the reply line, the latter holding the error.
    QCOMPARE(log.size(), 2);
    QVERIFY(log[1]["error"].toString().contains("203.0.113.5"));
    // Reads are still answered after the failed send.
    QCOMPARE(tool.command(default_frame(read_code), 1).size(), 1);
}

void Tst_device_emulator::ignored_datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // flags_ok lists, space-separated, the checks the emulator must report as passed.
    QTest::addColumn<QString>("flags_ok"); // which of start, length, size, checksum hold
    QTest::addColumn<QString>("reason");
    const auto row = [](const char *name, const QByteArray &datagram, const char *flags_ok,
                         const char *reason) {
        QTest::newRow(name) << datagram << QString(flags_ok) << QString(reason);
    };
    const char *all_ok = "start length size checksum";
    const QByteArray read_frame = default_frame(read_code);
    // Adding 1 to the last byte breaks only the checksum.
    QByteArray bad_checksum = read_frame;
    bad_checksum.back() = char(bad_checksum.back() + 1);
    const QByteArray payload
        = settings_payload({ 0x80, "10.9.9.9", "10.9.9.1", "255.0.0.0", "X", "a", "b" });

    // An empty datagram passes no check.
    row("empty", {}, "", "malformed");
    row("start byte only", hex("ff"), "start", "malformed");
    // Twelve bytes keep a valid start byte and length byte but have the wrong size, and the
    // checksum fails.
    row("cut read frame", read_frame.left(12), "start length", "malformed");
    // One extra byte leaves start and length as they were but breaks the size and the checksum.
    row("read frame and one byte more", read_frame + hex("00"), "start length", "malformed");
    row("wrong checksum", bad_checksum, "start length size", "malformed");
    // The checksum was recomputed, so only the start byte is wrong.
    row("wrong start byte", altered_read_frame(0, 0xfe), "length size checksum", "malformed");
    // The length says 20 where a read frame has 19; size and checksum still hold.
    row("wrong length byte", altered_read_frame(1, 0x14), "start size checksum", "malformed");
    // A settings code on a 22-byte frame fails length and size; the recomputed checksum holds.
    row("settings code, command size", altered_read_frame(2, settings_code), "start checksum",
        "malformed");
    row("unknown code", altered_read_frame(2, 0x07), "start checksum", "malformed");
    // Six hundred bytes of 0x5a start without the start byte and pass nothing.
    row("garbage", QByteArray(600, char(0x5a)), "", "malformed");
    // The credentials rows are well formed and only fail on the stored credentials.
    row("settings, wrong password", frame(settings_code, lab_mac, "plomb", "wrong", payload),
        all_ok, "credentials");
    row("serial, wrong user name",
        frame(serial_code, lab_mac, "wrong", "plomb", serial_payload(9600, 0x03, 1)), all_ok,
        "credentials");
    row("restart, wrong password", frame(restart_code, lab_mac, "plomb", ""), all_ok,
        "credentials");
    row("factory reset, wrong password", frame(factory_reset_code, lab_mac, "plomb", "x"), all_ok,
        "credentials");
    // Well formed, but naming a hardware address no device has.
    row("settings for another device", frame(settings_code, other_mac, "plomb", "plomb", payload),
        all_ok, "no such device");
}

// Datagrams a device must not act on are logged with the checks they failed, change
// nothing, get no answer, and leave the emulator answering as before.
void Tst_device_emulator::ignored_datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, flags_ok);
    QFETCH(QString, reason);
    Emulator_process emulator({ lab_device() });
    QVERIFY(emulator.started());
    // The state of every device before the datagram, compared with the state after it.
    const QJsonArray initial = emulator.devices_state();
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    // No answer may come, checked through the fence.
    QCOMPARE(tool.command(datagram).size(), 0);
    QVERIFY(emulator.wait_for_frames_in(1));
    const QJsonObject line = emulator.frames_in().first();
    // The whole datagram is logged in hex, even when it is empty or too long to parse.
    QCOMPARE(line["hex"].toString(), QString::fromLatin1(datagram.toHex()));
    QCOMPARE(line["accepted"].toBool(), false);
    QCOMPARE(line["reason"].toString(), reason);
    const QStringList ok = flags_ok.split(' ', Qt::SkipEmptyParts);
    // Each check is logged under its name with "_ok" appended.
    for (const char *flag : { "start", "length", "size", "checksum" })
        QCOMPARE(line[QString(flag) + "_ok"].toBool(), ok.contains(flag));
    // Nothing in any device changed.
    QCOMPARE(emulator.devices_state(), initial);
    // A search still gets its answer.
    QCOMPARE(tool.discover(1).size(), 1);
}

// One process plays 2,000 devices; each answers one discovery from its own address. The
// kernel may drop a few datagrams when the receiver falls behind, hence the margin.
void Tst_device_emulator::two_thousand_devices()
{
    constexpr int devices = 2000;
    // 8 MiB for the socket; the system may grant less, and the size it did grant is printed.
    constexpr int receive_buffer = 8 * 1024 * 1024;
    Emulator_process emulator({}, devices);
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());
    QUdpSocket &socket = tool.discovery_socket();
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receive_buffer);

    // Waits for up to 2000 replies, stopping once reply_wait_ms passes with none.
    const QList<QNetworkDatagram> replies = tool.discover(devices);
    QSet<QByteArray> macs;
    for (const QNetworkDatagram &reply : replies) {
        QCOMPARE(reply.data().size(), discovery_reply_size);
        // Each reply carries the address it was sent from.
        QCOMPARE(reply.data().mid(reply_address_offset, 4), octets(sender_of(reply)));
        macs.insert(reply.data().mid(reply_mac_offset, 6));
    }
    qInfo("%d of %d devices answered (receive buffer %d bytes)", int(macs.size()), devices,
        socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt());
    // No device answered twice.
    QCOMPARE(int(macs.size()), int(replies.size()));
    // At least 95 percent, 1900 devices, must have answered.
    QVERIFY(macs.size() >= devices * 95 / 100);
}

// A search of 1,000 small devices (4 datagrams, 1 ms each) and bursts of 2,000 reads in all,
// naming them in turn. They all hold the same datagrams, so each read of the burst is kept
// by every device, and answered by the one it names, or lost to all of them, each loss
// logged once with all their addresses. Prints how long the emulator took; asserts nothing
// of it.
void Tst_device_emulator::thousand_small_devices()
{
    constexpr int devices = 1000;
    constexpr int burst = 2000;
    // A queue of 4 and 1 ms per datagram for every device, set by options.
    Emulator_process emulator({}, devices, Emulator_process::pace_options(4, 1));
    QVERIFY(emulator.started());
    Tool_side tool(emulator);
    QVERIFY(tool.bind());

    QElapsedTimer took;
    took.start();
    // The search goes first, so every device keeps it in its queue and answers it.
    tool.discovery_socket().writeDatagram(discovery_request, QHostAddress::Broadcast, device_port);
    for (int k = 0; k < burst; ++k) {
        // A fence now and then, so that a socket buffer held to the system's default size
        // (a quarter of a megabyte or so) never overflows before the emulator reads it.
        if (k > 0 && k % 250 == 0)
            QVERIFY(emulator.fence());
        // Device numbers go 1 to 1000 twice; written as four hex digits, 1 is 0001 and 1000 is
        // 03e8.
        const int number = k % devices + 1;
        tool.send(
            default_frame(read_code, QStringLiteral("02000000%1").arg(number, 4, 16, QChar('0'))));
    }
    // Up to a minute for the whole burst to be handled.
    QVERIFY(emulator.fence(60000));
    const qint64 elapsed_ms = took.elapsed();

    int answered_searches = 0;
    int blocks = 0;
    int kept = 0;
    int lost = 0;
    // Each log line is either a drop, a kept read, or an outgoing reply to a search or a read.
    for (const QJsonObject &line : emulator.log()) {
        if (line["event"] == "dropped") {
            ++lost;
            // Every device holds the same datagrams, so each drop names all 1000.
            QCOMPARE(line["devices"].toArray().size(), devices);
        } else if (line["direction"] == "in" && line["code"] == read_code) {
            ++kept;
            QVERIFY(line["accepted"].toBool());
        } else if (line["direction"] == "out") {
            // The conditional picks which counter to increment.
            ++(line["reply"] == "discovery" ? answered_searches : blocks);
        }
    }
    qInfo("a search and %d reads at %d small devices: %lld ms to the fence; %d reads kept, "
          "%d lost",
        burst, devices, elapsed_ms, kept, lost);
    // One answer per device to the single search.
    QCOMPARE(answered_searches, devices);
    // Each read is either kept or lost, never both and never left out.
    QCOMPARE(kept + lost, burst);
    // Each kept read is answered once, by the device it names.
    QCOMPARE(blocks, kept);
    QVERIFY(lost > 0);
    // The first and the last device lose exactly the logged drops, as every device does.
    QCOMPARE(emulator.dropped("020000000001"), lost);
    QCOMPARE(emulator.dropped("0200000003e8"), lost);
}

QTEST_GUILESS_MAIN(Tst_device_emulator)
#include "tst_device_emulator.moc"
