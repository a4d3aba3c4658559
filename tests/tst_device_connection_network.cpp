// The device connection against emulated devices: what the queries decode, which frames go
// on the wire and when nothing may be sent, logins, renames and the stored credentials. The
// emulator's log shows every datagram it received and its state file what each device now
// holds; expected frames are written out from the frame layout, checksums included.
#include "credential_warning.h"
#include "device_connection.h"
#include "device_error.h"
#include "discovery.h"
#include "emulator_process.h"
#include "protocol_test_support.h"
#include "shared_texts.h"
#include "transport.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Device settings as the emulator is told them; the expected values below follow from
// these, not from anything the connection decodes.
const QString plc_ip = QStringLiteral("192.168.1.50");
// Hardware addresses are twelve lowercase hex digits without separators. This is the form of
// hardware_address_hex(), of the log's target_mac and of the emulator's state keys, so all of them
// compare as plain text.
const QString plc_mac = QStringLiteral("0a1b2c3d4e5f");
const QString scale_ip = QStringLiteral("192.168.1.73");
const QString scale_mac = QStringLiteral("0a1b2c3d4e60");
const QString spare_ip = QStringLiteral("10.20.0.14");
const QString spare_mac = QStringLiteral("0a1b2c3d4e61");

// Frame digit positions: the settings payload starts at byte 21, its name field at payload
// byte 21 and the stored pair right after it.
constexpr int frame_name_digit = 84;
// Digit positions are twice the byte offsets. The name field starts at byte 42 (21 + 21), so digit
// 84. Its 16 bytes take 32 digits, so the stored user starts at 84 + 32 = 116 and, after its 6
// bytes, the stored password at 116 + 12 = 128. In the block, byte 21 gives block_name_digit 42.
constexpr int frame_stored_user_digit = 116;
constexpr int frame_stored_password_digit = 128;
// The name field in the block (bytes 21-36).
constexpr int block_name_digit = 42;

// queries_decode_the_device_settings reads this device back as allocation 80, baud index 0, flow
// index 1 and work mode index 3. Its pair is the default one, so connections built with
// plomb/plomb are accepted.
QJsonObject plc_device()
{
    // 9600 baud, hardware flow control, TCP Server, static, the default pair.
    return device_with(Emulator_process::device(plc_ip, plc_mac, QStringLiteral("Line 3")),
        { { "baud", 9600 }, { "flow", "Hardware" }, { "work_mode", 3 }, { "restart_ms", 0 } });
}

// Because it stores admin/vesk42, this device refuses connections that use plomb/plomb, which
// log_in and apply_settings_keeps_the_pair_in_force rely on. queries_decode_the_device_settings
// puts the default pair in so it can read it back: allocation 00, baud index 1, flow index 2, work
// mode index 4.
QJsonObject scale_device()
{
    // DHCP, 115200 baud, RS485, HTTPD Client, a pair of its own.
    return device_with(Emulator_process::device(scale_ip, scale_mac, QStringLiteral("Scale")),
        { { "dhcp", true }, { "mask", "255.255.0.0" }, { "gateway", "192.168.0.254" },
            { "flow", "RS485" }, { "work_mode", 4 }, { "username", "admin" },
            { "password", "vesk42" }, { "restart_ms", 0 } });
}

// Serves as a bystander beside other devices, whose state and listed reply must stay as they were,
// and as the only device when the PLC is missing.
QJsonObject spare_device()
{
    return device_with(Emulator_process::device(spare_ip, spare_mac, QStringLiteral("Spare")),
        { { "restart_ms", 0 } });
}

// QByteArray::toHex gives lowercase digits, as the frames in the log have. No terminator or
// padding is added, so callers pad with '0' up to a field's width; "Pump 7" takes 12 digits plus
// 20 zeros to fill 32.
QString hex_of(const char *text)
{
    return QString::fromLatin1(QByteArray(text).toHex());
}

// The frames the emulator received from one local port, in order.
QList<QJsonObject> frames_from(const Emulator_process &emulator, quint16 port)
{
    QList<QJsonObject> frames;
    // Port 0 is what command_port() reports when no command socket was bound. Returning nothing
    // keeps such a connection from matching log lines without a peer_port, which toInt() would
    // read as 0.
    if (port == 0)
        return frames;
    // Lines keep the log's order, so codes_of gives the operations in the order they were sent.
    for (const QJsonObject &line : emulator.frames_in()) {
        if (line.value("peer_port").toInt() == port)
            frames.append(line);
    }
    return frames;
}

// Codes as ints in frame order; a frame without a code reads as 0.
QList<int> codes_of(const QList<QJsonObject> &frames)
{
    QList<int> codes;
    for (const QJsonObject &frame : frames)
        codes.append(frame.value("code").toInt());
    return codes;
}

// Counts search requests, code 1 received, over the whole log rather than per port. frames_in()
// does not hold them, as frames_on_the_wire shows: frames_in() has only its six command frames
// although one search ran.
int discovery_requests(const Emulator_process &emulator)
{
    int count = 0;
    for (const QJsonObject &line : emulator.log()) {
        if (line.value("direction") == "in" && line.value("code").toInt() == 1)
            ++count;
    }
    return count;
}

// The block as the emulator holds it now, in the same hex text that config_hex() returns, so a
// fetched block and a device's state compare directly.
QString block_of(const Emulator_process &emulator, const QString &mac)
{
    return emulator.device_state(mac).value("block").toString();
}

// A 36-byte discovery reply: five uninterpreted bytes, the address first octet first, the
// hardware address, four uninterpreted bytes, the name field, one uninterpreted byte.
QString discovery_reply(const QString &ip_hex, const QString &mac_hex, const QString &name_field)
{
    // In digits: 10 for the five leading bytes, 8 for the address, 12 for the hardware address, 8
    // more, 32 for a 16-byte name field and 2, making 72 digits or 36 bytes. So the hardware
    // address starts at digit 18 and the name field at 38, the offsets used by listed_reply_of and
    // the rename checks.
    return QStringLiteral("0102030405") + ip_hex + mac_hex + QStringLiteral("00000000") + name_field
        + QStringLiteral("00");
}

// Search results filled by hand: the device already listed, so no lookup has to search.
void list_replies(const QList<QPair<QString, QString>> &sender_and_reply)
{
    // Both lists are emptied and filled in step, so the address at an index is the sender of the
    // reply at the same index. A lookup checks the sender and also the address inside the reply,
    // as locate_ignores_a_reply_carrying_another_address shows.
    discovered_addresses().clear();
    discovery_replies().clear();
    for (const auto &entry : sender_and_reply) {
        discovered_addresses().append(QHostAddress(entry.first));
        discovery_replies().append(entry.second);
    }
}

// Six digits of name and 26 zeros make 32 digits, a zero-padded 16-byte name field;
// locate_fills_the_device_values reads its name as Lab.
const QString lab_name_field = QStringLiteral("4c6162") + QString(26, u'0');
const QString other_name_field = QStringLiteral("4f74686572") + QString(22, u'0'); // "Other"

// The block with another hardware address repeated in its settings part (bytes 53-58).
QString block_naming(QString block, const QString &mac)
{
    // 106 is byte 53 doubled, and 12 digits are six bytes. The block is taken by value, so
    // replace() leaves the caller's copy alone.
    return block.replace(106, 12, mac);
}

// Sends one datagram again and again to a local port until destroyed: another device
// answering every read that reaches it, as far as the reader can tell.
class Repeated_answer
{
public:
    // The thread starts in the member initializer and touches m_stop and m_sent at once. They are
    // declared before m_thread, so both are built before the thread exists.
    Repeated_answer(const QByteArray &datagram, quint16 port)
        : m_thread([this, datagram, port] {
            QUdpSocket socket;
            // Loops until the destructor sets m_stop. The socket is created inside the thread that
            // uses it, and each datagram goes to the given port on the loopback address.
            while (!m_stop) {
                socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
                ++m_sent;
                // With a 2 ms pause between sends, the stream runs at no more than about 500
                // datagrams a second.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~Repeated_answer()
    {
        // Stop first, then join, so the thread is done with m_stop and m_sent before they are
        // destroyed. A std::thread still joinable at destruction would end the program.
        m_stop = true;
        m_thread.join();
    }
    // Lets the caller wait until at least one datagram has gone out before the read it wants to
    // disturb.
    int sent() const { return m_sent; }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_sent { 0 };
    std::thread m_thread;
};

// The search result of the device with this hardware address.
QString listed_reply_of(const QString &mac)
{
    // Digits 18 to 29 of a listed reply hold the hardware address. An empty text comes back when
    // no listed reply has it.
    for (const QString &reply : discovery_replies()) {
        if (reply.mid(18, 12) == mac)
            return reply;
    }
    return {};
}

} // namespace

// Each test function starts its own emulator through start() and checks its log and state
// afterwards. The pending texts, the allocation choice, the pair in force and the search lists are
// process-wide, and init and cleanup reset them.
class TestDeviceConnectionNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queries_decode_the_device_settings_data();
    void queries_decode_the_device_settings();
    void frames_on_the_wire();
    void commands_reach_only_the_addressed_device();

    void refused_pair_sends_no_command();
    void log_in_data();
    void log_in();
    void fetch_without_an_answer_gives_up_after_the_attempt_limit();
    void fetch_never_sends_for_a_device_not_found_data();
    void fetch_never_sends_for_a_device_not_found();
    void fetch_refuses_answers_joined_together();
    void fetch_refuses_a_block_that_names_another_device();
    void two_blocks_on_two_reads_in_a_row_are_two_devices();

    void save_com_outside_the_lists_sends_nothing_data();
    void save_com_outside_the_lists_sends_nothing();
    void apply_settings_without_allocation_choice_sends_nothing();
    void apply_settings_without_a_block_sends_nothing();
    void apply_settings_keeps_the_pair_in_force();

    void set_name_renames_and_stores_the_new_pair();
    void set_name_input_data();
    void set_name_input();
    void set_name_refused_keeps_the_pair_in_force();
    void set_name_failed_build_clears_the_pending_name();
    void set_name_unchanged_sends_the_field_as_received_data();
    void set_name_unchanged_sends_the_field_as_received();

    void hardware_key_picks_one_of_two_devices_on_one_address();

    void locate_fills_the_device_values();
    void locate_takes_the_last_matching_reply();
    void locate_with_hardware_key_takes_that_device();
    void locate_ignores_a_reply_carrying_another_address();
    void settings_frame_from_the_pending_values();
    void no_settings_frame_for_an_unlocated_device();
    void no_settings_frame_from_the_pending_values_data();
    void no_settings_frame_from_the_pending_values();

private:
    // A connection for the listed device at plc_ip, located, with the pair in force
    // differing from the pair it would ask the device to store.
    std::unique_ptr<Device_connection> located_connection();

    std::unique_ptr<Emulator_process> start(const QJsonArray &devices);

    QStringList m_warnings;
};

void TestDeviceConnectionNetwork::initTestCase()
{
    // When not inside a private network namespace, every test function of the class is skipped at
    // once, before any init runs.
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

// As in the offline tests: reset the shared values, then collect credential warnings into an
// emptied m_warnings.
void TestDeviceConnectionNetwork::init()
{
    reset_process_wide_values();
    m_warnings.clear();
    set_credential_warning_handler([this](const QString &text) { m_warnings.append(text); });
}

void TestDeviceConnectionNetwork::cleanup()
{
    // The handler captures this, so it is removed before the reset and no longer points at
    // m_warnings once the test function ends.
    set_credential_warning_handler(nullptr);
    reset_process_wide_values();
}

std::unique_ptr<Emulator_process> TestDeviceConnectionNetwork::start(const QJsonArray &devices)
{
    auto emulator = std::make_unique<Emulator_process>(devices);
    // Gives a null pointer when the emulator did not start, so each caller's QVERIFY(emulator)
    // ends the test function instead of running against no devices.
    return emulator->started() ? std::move(emulator) : nullptr;
}

void TestDeviceConnectionNetwork::queries_decode_the_device_settings_data()
{
    QTest::addColumn<QJsonObject>("device");
    QTest::addColumn<QString>("allocation");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("address_hex");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("work_mode");
    QTest::addColumn<QString>("name");

    QTest::newRow("static, 9600, hardware, tcp server")
        << plc_device() << QStringLiteral("80") << plc_ip << QStringLiteral("c0a80132")
        << QStringLiteral("192.168.1.1") << QStringLiteral("255.255.255.0") << 0 << 1 << 3
        << QStringLiteral("Line 3");
    // The scale device with the default pair put in, so the read is accepted; with its own pair it
    // would be refused, as in apply_settings_keeps_the_pair_in_force.
    QTest::newRow("dhcp, 115200, rs485, httpd client")
        << device_with(scale_device(), { { "username", "plomb" }, { "password", "plomb" } })
        << QStringLiteral("00") << scale_ip << QStringLiteral("c0a80149")
        << QStringLiteral("192.168.0.254") << QStringLiteral("255.255.0.0") << 1 << 2 << 4
        << QStringLiteral("Scale");
    // A non-ASCII name, and flow None, which decodes to index 0 where Hardware gives 1 and RS485
    // gives 2.
    QTest::newRow("other ranges, none, work mode byte 7")
        << device_with(Emulator_process::device(QStringLiteral("172.16.5.9"), spare_mac,
                           QString::fromUtf8("K\xc3\xb6ln")),
               { { "mask", "255.240.0.0" }, { "gateway", "172.16.0.254" }, { "flow", "None" },
                   { "work_mode", 7 } })
        << QStringLiteral("80") << QStringLiteral("172.16.5.9") << QStringLiteral("ac100509")
        << QStringLiteral("172.16.0.254") << QStringLiteral("255.240.0.0") << 1 << 0 << 7
        << QString::fromUtf8("K\xc3\xb6ln");
    // A rate and a mode outside the window's lists: no list entry, not the nearest one.
    QTest::newRow("19200, none, work mode byte 10")
        << device_with(Emulator_process::device(
                           QStringLiteral("172.16.5.10"), spare_mac, QStringLiteral("Odd")),
               { { "mask", "255.240.0.0" }, { "gateway", "172.16.0.254" }, { "flow", "None" },
                   { "baud", 19200 }, { "work_mode", 10 } })
        << QStringLiteral("80") << QStringLiteral("172.16.5.10") << QStringLiteral("ac10050a")
        << QStringLiteral("172.16.0.254") << QStringLiteral("255.240.0.0") << -1 << 0 << 10
        << QStringLiteral("Odd");
}

void TestDeviceConnectionNetwork::queries_decode_the_device_settings()
{
    QFETCH(QJsonObject, device);
    QFETCH(QString, allocation);
    QFETCH(QString, address);
    QFETCH(QString, address_hex);
    QFETCH(QString, gateway);
    QFETCH(QString, mask);
    QFETCH(int, baud);
    QFETCH(int, flow);
    QFETCH(int, work_mode);
    QFETCH(QString, name);
    // Another device beside it, so that the answers must come from the right one.
    const QJsonObject other
        = device_with(Emulator_process::device(QStringLiteral("192.168.3.3"),
                          QStringLiteral("0a1b2c3d4e99"), QStringLiteral("Other")),
            { { "baud", 9600 }, { "flow", "Hardware" }, { "work_mode", 2 } });
    // The other device is listed first and differs in address, hardware address and work mode, so
    // matching the wrong device would show in the decoded values.
    const auto emulator = start({ other, device });
    QVERIFY(emulator);

    const QString ip = device.value("ip").toString();
    // There is no explicit fetch: the first query reads the block, and each later getter decodes
    // from the cached copy.
    Device_connection connection(ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QCOMPARE(connection.ip_allocation(), allocation);
    // Besides returning the values, the queries fill the process-wide allocation choice and
    // pending IP texts with them.
    QCOMPARE(ip_allocation_choice(), allocation);
    QCOMPARE(connection.ip_address(), address);
    QCOMPARE(pending_ip_address(), address);
    QCOMPARE(connection.device_ip_hex(), address_hex);
    QCOMPARE(connection.default_gateway(), gateway);
    QCOMPARE(pending_default_gateway(), gateway);
    QCOMPARE(connection.subnet_mask(), mask);
    QCOMPARE(pending_subnet_mask(), mask);
    QCOMPARE(connection.baud_rate_index(), baud);
    QCOMPARE(connection.flow_control_index(), flow);
    QCOMPARE(connection.work_mode_index(), work_mode);
    QCOMPARE(current_device_name(), name);
    QCOMPARE(connection.hardware_address_hex(), device.value("mac").toString());
    // config_hex() is the whole block as the device holds it.
    QCOMPARE(connection.config_hex(), block_of(*emulator, device.value("mac").toString()));

    // The block was read once and then served from the cache; one search found the device.
    QVERIFY(emulator->fence());
    // Exactly one read, code 3, although many getters ran before it.
    QCOMPARE(codes_of(frames_from(*emulator, connection.command_port())), QList<int> { 3 });
    QCOMPARE(discovery_requests(*emulator), 1);
}

void TestDeviceConnectionNetwork::frames_on_the_wire()
{
    const auto emulator = start({ scale_device(), plc_device() });
    QVERIFY(emulator);

    // Each call adds frames in call order: the fetch's read, the restart, the factory reset, the
    // serial settings, then apply_settings' settings frame and the code 4 frame after it.
    // ip_allocation() adds none because the block is cached.
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QVERIFY(connection.fetch_config());
    connection.restart_device();
    connection.factory_reset();
    // The arguments are the baud, work mode and flow indexes: 1 gives 115200, 3 TCP Server and 2
    // RS485, as the expected frame and the state checks below confirm.
    connection.save_com(1, 3, 2);
    QCOMPARE(connection.ip_allocation(), QStringLiteral("80"));
    // 1 means the settings frame was sent; the refusal cases give -1.
    QCOMPARE(connection.apply_settings(), 1);
    QVERIFY(emulator->fence());

    // Start byte, length, code, hardware address, "plomb" twice, payload, checksum.
    const QString auth = QStringLiteral("0a1b2c3d4e5f"
                                        "706c6f6d6200"
                                        "706c6f6d6200");
    // The four short frames differ only in their code, and their checksums differ by the same
    // amounts: 03 gives 85, 02 gives 84, 0b gives 8d, 04 gives 86.
    const QStringList expected {
        QStringLiteral("ff1303") + auth + QStringLiteral("85"),
        QStringLiteral("ff1302") + auth + QStringLiteral("84"),
        QStringLiteral("ff130b") + auth + QStringLiteral("8d"),
        // 115200, RS485, the fixed middle, TCP Server, the fixed tail.
        QStringLiteral("ff5206") + auth
            + QStringLiteral("00c20100"
                             "08010105"
                             "00000000"
                             "1700"
                             "1700"
                             "3139322e3136382e302e323031"
                             "000000000000000000000000000000000000000000"
                             "09"
                             "03"
                             "0000000000008101010101"
                             "e0"),
        // Static; 192.168.1.50, gateway 192.168.1.1, mask 255.255.255.0, each last octet
        // first; the name as discovered; the pair in force to be stored; the address again.
        QStringLiteral("ff5605") + auth
            + QStringLiteral("093803"
                             "80"
                             "2019500002"
                             "3201a8c0"
                             "0101a8c0"
                             "00ffffff"
                             "4c696e65203300000000000000000000"
                             "706c6f6d6200"
                             "706c6f6d6200"
                             "02010000"
                             "0a1b2c3d4e5f"
                             "100e000001000000"
                             "87"),
        QStringLiteral("ff1304") + auth + QStringLiteral("86"),
    };
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    QStringList sent;
    for (const QJsonObject &frame : frames) {
        sent << frame.value("hex").toString();
        // Each frame must have been accepted and matched to the PLC's hardware address, not the
        // scale's, although both devices were listed.
        QCOMPARE(frame.value("accepted").toBool(), true);
        QCOMPARE(frame.value("device").toString(), plc_mac);
    }
    QCOMPARE(sent, expected);
    // Every exchange left from the one command socket: nothing else reached the devices.
    QCOMPARE(emulator->frames_in().size(), expected.size());
    QCOMPARE(discovery_requests(*emulator), 1);

    const QJsonObject state = emulator->device_state(plc_mac);
    // The counters record the restart and reset the device acted on. Baud and flow carry
    // save_com's values, while work mode and name are kept.
    QCOMPARE(state.value("restarts").toInt(), 1);
    QCOMPARE(state.value("factory_resets").toInt(), 1);
    QCOMPARE(state.value("baud").toInt(), 115200);
    QCOMPARE(state.value("flow").toString(), QStringLiteral("RS485"));
    QCOMPARE(state.value("work_mode").toInt(), 3);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Line 3"));
}

void TestDeviceConnectionNetwork::commands_reach_only_the_addressed_device()
{
    const auto emulator = start({ plc_device(), spare_device() });
    QVERIFY(emulator);
    const QString plc_block = block_of(*emulator, plc_mac);

    // The connection targets the spare device while the PLC is listed first.
    Device_connection connection(spare_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // Indexes 0, 1, 1 give 9600, work mode 1 and Hardware flow, as read back from the spare's
    // state.
    connection.save_com(0, 1, 1);
    QVERIFY(emulator->fence());
    QJsonObject spare = emulator->device_state(spare_mac);
    QCOMPARE(spare.value("baud").toInt(), 9600);
    QCOMPARE(spare.value("flow").toString(), QStringLiteral("Hardware"));
    QCOMPARE(spare.value("work_mode").toInt(), 1);

    connection.restart_device();
    connection.factory_reset();
    QVERIFY(emulator->fence());
    spare = emulator->device_state(spare_mac);
    QCOMPARE(spare.value("restarts").toInt(), 1);
    QCOMPARE(spare.value("factory_resets").toInt(), 1);
    // After the factory reset the emulator reports 115200, not the 9600 that save_com wrote.
    QCOMPARE(spare.value("baud").toInt(), 115200);

    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    // save_com reads the block first (3) and then sends 6. The restart (2) and the reset (11)
    // reuse the cached block and send no read.
    QCOMPARE(codes_of(frames), (QList<int> { 3, 6, 2, 11 }));
    for (const QJsonObject &frame : frames)
        QCOMPARE(frame.value("target_mac").toString(), spare_mac);
    // The PLC kept its counters and its block byte for byte.
    const QJsonObject plc = emulator->device_state(plc_mac);
    QCOMPARE(plc.value("restarts").toInt(), 0);
    QCOMPARE(plc.value("factory_resets").toInt(), 0);
    QCOMPARE(plc.value("block").toString(), plc_block);
}

void TestDeviceConnectionNetwork::refused_pair_sends_no_command()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    const QString block_before = block_of(*emulator, plc_mac);
    // Valid pending values and a choice are set first, so any failure below comes from the refused
    // pair alone.
    set_ip_allocation_choice(QStringLiteral("80"));
    set_pending_ip_address(QStringLiteral("192.168.1.51"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    set_pending_default_gateway(QStringLiteral("192.168.1.1"));

    // The device stores the default pair, so wrong1 is refused at every read.
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("wrong1"));
    // On a refused read the queries answer with the text "-1" or the index -1, and config_hex()
    // stays empty.
    QCOMPARE(connection.ip_allocation(), QStringLiteral("-1"));
    // A refused read clears the process-wide allocation choice.
    QVERIFY(ip_allocation_choice().isEmpty());
    QVERIFY(connection.config_hex().isEmpty());
    QCOMPARE(connection.ip_address(), QStringLiteral("-1"));
    QCOMPARE(connection.default_gateway(), QStringLiteral("-1"));
    QCOMPARE(connection.subnet_mask(), QStringLiteral("-1"));
    QCOMPARE(connection.baud_rate_index(), -1);
    QCOMPARE(connection.flow_control_index(), -1);
    QCOMPARE(connection.work_mode_index(), -1);
    // A failed query leaves the pending texts alone.
    QCOMPARE(pending_ip_address(), QStringLiteral("192.168.1.51"));
    connection.restart_device();
    connection.factory_reset();
    connection.save_com(1, 3, 2);
    // The choice is set again after the query cleared it, so apply_settings fails on the refused
    // read and not on a missing choice.
    set_ip_allocation_choice(QStringLiteral("80"));
    QCOMPARE(connection.apply_settings(), -1);
    QVERIFY(emulator->fence());

    // Eleven operations, each one read that was refused at once: no second attempt, and no
    // restart, reset, serial or settings frame.
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    // Seven queries (allocation, address, gateway, mask, baud, flow, work mode) and four commands
    // (restart, reset, serial, apply) make eleven code 3 reads.
    QCOMPARE(codes_of(frames), QList<int>(11, 3));
    for (const QJsonObject &frame : frames)
        QCOMPARE(frame.value("reason").toString(), QStringLiteral("credentials"));
    QCOMPARE(discovery_requests(*emulator), 1);
    const QJsonObject state = emulator->device_state(plc_mac);
    QCOMPARE(state.value("restarts").toInt(), 0);
    QCOMPARE(state.value("factory_resets").toInt(), 0);
    QCOMPARE(state.value("block").toString(), block_before);
}

// reads is the number of code 3 frames expected and also of searches. A pair refused by the local
// check raises its warning and sends nothing, not even a search.
void TestDeviceConnectionNetwork::log_in_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<int>("reads");

    const QString euro = QString::fromUtf8("\xe2\x82\xac");

    QTest::newRow("pair the device stores")
        << QStringLiteral("admin") << QStringLiteral("vesk42") << true << QStringList() << 1;
    QTest::newRow("pair the device refuses")
        << QStringLiteral("admin") << QStringLiteral("wrong1") << false << QStringList() << 1;
    QTest::newRow("user 7 characters")
        << QStringLiteral("admin12") << QStringLiteral("vesk42") << false
        << QStringList { QStringLiteral("Username is too long") } << 0;
    QTest::newRow("both empty") << QString() << QString() << false
                                << QStringList { QStringLiteral("Enter username") } << 0;
    QTest::newRow("password 9 bytes")
        << QStringLiteral("admin") << euro.repeated(3) << false
        << QStringList { QStringLiteral("Password is too long") } << 0;
}

void TestDeviceConnectionNetwork::log_in()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QStringList, warnings);
    QFETCH(int, reads);
    const auto emulator = start({ scale_device() });
    QVERIFY(emulator);
    // The pair in force is the default one, which this device refuses, so an accepted login shows
    // as a change of that pair.
    set_current_username(QStringLiteral("plomb"));
    set_current_password(QStringLiteral("plomb"));

    // Built without credentials, so the constructor changes nothing. log_in checks the pair and
    // then reads the block with it.
    Device_connection connection(scale_ip);
    QCOMPARE(connection.log_in(user, password), accepted);
    QCOMPARE(m_warnings, warnings);
    // A refused pair does not stay in force.
    QCOMPARE(current_username(), accepted ? user : QStringLiteral("plomb"));
    QCOMPARE(current_password(), accepted ? password : QStringLiteral("plomb"));
    QCOMPARE(connection.config_hex(), accepted ? block_of(*emulator, scale_mac) : QString());
    // The pair a settings frame would store is not the login's business.
    QVERIFY(connection.device_username().isEmpty());
    QVERIFY(connection.device_password().isEmpty());

    QVERIFY(emulator->fence());
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    QCOMPARE(frames.size(), reads);
    QCOMPARE(discovery_requests(*emulator), reads);
    for (const QJsonObject &frame : frames) {
        QCOMPARE(frame.value("code").toInt(), 3);
        // Each read authenticates with the pair given to log_in, not with the pair in force before
        // it.
        QCOMPARE(frame.value("username").toString(), user);
        QCOMPARE(frame.value("password").toString(), password);
    }
    // With no read at all, the command socket was never bound.
    if (reads == 0)
        QCOMPARE(connection.command_port(), quint16(0));
}

void TestDeviceConnectionNetwork::fetch_without_an_answer_gives_up_after_the_attempt_limit()
{
    // Answers the search but each read only long after the fetch has stopped waiting.
    const auto emulator
        = start({ device_with(plc_device(), { { "read_delay_ms", 3000 } }), spare_device() });
    // The spare device is listed too, so the search result holds more than the PLC.
    QVERIFY(emulator);

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // The fetch fails although the device was located: its hardware address is known, and three
    // reads went unanswered.
    QVERIFY(!connection.fetch_config());
    QVERIFY(connection.config_hex().isEmpty());
    QCOMPARE(connection.hardware_address_hex(), plc_mac);
    QVERIFY(emulator->fence());
    QCOMPARE(codes_of(frames_from(*emulator, connection.command_port())),
        QList<int>(3, 3)); // three attempts, each one read
    // One search for the whole fetch, not one per attempt.
    QCOMPARE(discovery_requests(*emulator), 1);
}

void TestDeviceConnectionNetwork::fetch_never_sends_for_a_device_not_found_data()
{
    QTest::addColumn<QJsonArray>("devices");

    // Either the device is listed but does not answer the search, or no device has the address at
    // all; both leave it unfound.
    QTest::newRow("silent device")
        << QJsonArray { device_with(plc_device(), { { "silent", true } }), spare_device() };
    QTest::newRow("no device at that address") << QJsonArray { spare_device() };
}

void TestDeviceConnectionNetwork::fetch_never_sends_for_a_device_not_found()
{
    QFETCH(QJsonArray, devices);
    const auto emulator = start(devices);
    QVERIFY(emulator);

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // The failed lookup leaves the hardware address, the block and the process-wide device name
    // empty.
    QVERIFY(!connection.fetch_config());
    QVERIFY(connection.config_hex().isEmpty());
    QVERIFY(connection.hardware_address_hex().isEmpty());
    QVERIFY(current_device_name().isEmpty());
    QVERIFY(emulator->fence());
    // No frame without a hardware address: the command socket was never even bound.
    QCOMPARE(connection.command_port(), quint16(0));
    QVERIFY(emulator->frames_in().isEmpty());
    QCOMPARE(discovery_requests(*emulator), 1);
}

void TestDeviceConnectionNetwork::fetch_refuses_answers_joined_together()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QVERIFY(connection.fetch_config());
    const QString block = block_of(*emulator, plc_mac);
    QCOMPARE(connection.config_hex(), block);

    // A block-sized answer and a refusal from elsewhere, queued before the next read: with
    // the device's answer they make one long reply, which is no block.
    QUdpSocket other;
    // The 260-byte and 4-byte datagrams wait in the command socket's queue before the second fetch
    // reads.
    other.writeDatagram(
        QByteArray(260, '\xee'), QHostAddress::LocalHost, connection.command_port());
    other.writeDatagram(
        QByteArray("\xff\x01\x03\x04", 4), QHostAddress::LocalHost, connection.command_port());
    // The second fetch still succeeds and ends with the same block the first fetch got.
    QVERIFY(connection.fetch_config());
    QCOMPARE(connection.config_hex(), block);
    QVERIFY(emulator->fence());
    const QList<int> codes = codes_of(frames_from(*emulator, connection.command_port()));
    // The first read, then at least two for the second fetch: the joined reply was retried.
    QVERIFY2(codes.size() >= 3, qPrintable(QString::number(codes.size())));
    // One read for the first fetch plus at most three for the second, the attempt limit, makes
    // four at most.
    QVERIFY(codes.size() <= 1 + 3);
    QCOMPARE(codes, QList<int>(codes.size(), 3));
}

void TestDeviceConnectionNetwork::fetch_refuses_a_block_that_names_another_device()
{
    // Answers the search, and each read only long after the fetch has stopped waiting.
    const auto emulator = start({ device_with(plc_device(), { { "read_delay_ms", 3000 } }) });
    QVERIFY(emulator);
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // The first fetch fails after its three reads, but it located the device and bound the command
    // socket that the datagram below is sent to.
    QVERIFY(!connection.fetch_config());
    QVERIFY(connection.command_port() != 0);

    // Block-sized, alone, but it names another device: not this device's block.
    const QString other_block = block_naming(block_of(*emulator, plc_mac), spare_mac);
    QUdpSocket other;
    other.writeDatagram(QByteArray::fromHex(other_block.toLatin1()), QHostAddress::LocalHost,
        connection.command_port());
    QVERIFY(!connection.fetch_config());
    QVERIFY(connection.config_hex().isEmpty());
    // A block naming another device counts as no answer, not as a second device.
    QCOMPARE(connection.last_outcome(), Device_connection::Outcome::no_answer);
    QVERIFY(emulator->fence());
    // Three reads for each of the two failed fetches.
    QCOMPARE(codes_of(frames_from(*emulator, connection.command_port())), QList<int>(6, 3));
}

void TestDeviceConnectionNetwork::two_blocks_on_two_reads_in_a_row_are_two_devices()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QVERIFY(connection.fetch_config());
    // Kept both for the twin's datagrams and for comparing the block once the twin is gone.
    const QString block = connection.config_hex();
    const quint16 port = connection.command_port();

    {
        // A second device with the same hardware address: its block too answers every read.
        Repeated_answer twin(QByteArray::fromHex(block.toLatin1()), port);
        // Waits until the twin has sent at least once, so its block is already queued when the
        // fetch reads.
        QVERIFY(QTest::qWaitFor([&] { return twin.sent() > 0; }));
        QVERIFY(!connection.fetch_config());
        // Two blocks of the same device on two reads in a row give two_devices, and the fetch
        // fails instead of picking one.
        QCOMPARE(connection.last_outcome(), Device_connection::Outcome::two_devices);
        QVERIFY(connection.config_hex().isEmpty());
        // work_mode_index() runs a query of its own, which sees two devices too and gives
        // no_block_index.
        QCOMPARE(connection.work_mode_index(), no_block_index);
    }
    // The first fetch, then two reads for the failed fetch and two for the query's: each
    // got two blocks, and the second of them settled it.
    QVERIFY(emulator->fence());
    QCOMPARE(codes_of(frames_from(*emulator, port)), QList<int>(1 + 2 + 2, 3));

    // Blocks of the second device still queued are not taken for a second device again:
    // the next read has the device's block alone.
    QVERIFY(connection.fetch_config());
    QCOMPARE(connection.config_hex(), block);
    QCOMPARE(connection.last_outcome(), Device_connection::Outcome::done);
    QVERIFY(emulator->fence());
    const qsizetype reads = frames_from(*emulator, port).size() - (1 + 2 + 2);
    // Either count is accepted, because how many of the twin's datagrams are still queued depends
    // on timing.
    QVERIFY2(reads == 1 || reads == 2, qPrintable(QString::number(reads)));
}

// Each row changes one index of the accepted save_com(1, 3, 2) call to a value outside its list.
void TestDeviceConnectionNetwork::save_com_outside_the_lists_sends_nothing_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("work_mode");
    QTest::addColumn<int>("flow_control");

    QTest::newRow("baud 2") << 2 << 3 << 2;
    QTest::newRow("work mode 5") << 1 << 5 << 2;
    QTest::newRow("flow control 3") << 1 << 3 << 3;
    QTest::newRow("negative baud") << -1 << 3 << 2;
}

void TestDeviceConnectionNetwork::save_com_outside_the_lists_sends_nothing()
{
    QFETCH(int, baud);
    QFETCH(int, work_mode);
    QFETCH(int, flow_control);
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    const QString block_before = block_of(*emulator, plc_mac);

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // Refused before any read: the command socket stays unbound and the device's block is
    // untouched.
    connection.save_com(baud, work_mode, flow_control);
    QVERIFY(emulator->fence());
    QCOMPARE(connection.command_port(), quint16(0));
    QVERIFY(emulator->frames_in().isEmpty());
    QCOMPARE(block_of(*emulator, plc_mac), block_before);
}

void TestDeviceConnectionNetwork::apply_settings_without_allocation_choice_sends_nothing()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    const QString block_before = block_of(*emulator, plc_mac);

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QVERIFY(connection.fetch_config());
    connection.set_ip_address(QStringLiteral("192.168.1.51"));
    connection.set_subnet_mask(QStringLiteral("255.255.255.0"));
    connection.set_default_gateway(QStringLiteral("192.168.1.1"));
    // The fetch does not set the choice, unlike the queries in queries_decode_the_device_settings,
    // and the setters do not either.
    QVERIFY(ip_allocation_choice().isEmpty());
    QCOMPARE(connection.apply_settings(), -1);
    QVERIFY(emulator->fence());
    // Only the fetch's read reached the device; apply_settings sent nothing without a choice.
    QCOMPARE(codes_of(frames_from(*emulator, connection.command_port())), QList<int> { 3 });
    QCOMPARE(block_of(*emulator, plc_mac), block_before);
}

void TestDeviceConnectionNetwork::apply_settings_without_a_block_sends_nothing()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    const QString block_before = block_of(*emulator, plc_mac);

    // Everything a frame needs is there, but the device refuses the pair in force.
    Device_connection connection(plc_ip, QStringLiteral("admin"), QStringLiteral("vesk42"));
    set_ip_allocation_choice(QStringLiteral("80"));
    connection.set_ip_address(QStringLiteral("192.168.1.51"));
    connection.set_subnet_mask(QStringLiteral("255.255.255.0"));
    connection.set_default_gateway(QStringLiteral("192.168.1.1"));
    QCOMPARE(connection.apply_settings(), -1);
    QVERIFY(emulator->fence());
    // One refused read and no settings frame.
    QCOMPARE(codes_of(frames_from(*emulator, connection.command_port())), QList<int> { 3 });
    QCOMPARE(block_of(*emulator, plc_mac), block_before);
}

void TestDeviceConnectionNetwork::apply_settings_keeps_the_pair_in_force()
{
    const auto emulator = start({ scale_device() });
    QVERIFY(emulator);

    // The main window's connection is built with the default pair, which this device
    // refuses; the login dialog then puts the device's own pair in force.
    Device_connection main_connection(scale_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // The refused read gives "-1" and leaves the block unread.
    QCOMPARE(main_connection.ip_allocation(), QStringLiteral("-1"));
    {
        // The login connection is destroyed at the closing brace, but the pair it put in force
        // stays process-wide.
        Device_connection login(scale_ip);
        QVERIFY(login.log_in(QStringLiteral("admin"), QStringLiteral("vesk42")));
    }
    // The main connection now reads with the pair the login put in force, and the scale, being on
    // DHCP, reports 00.
    QCOMPARE(main_connection.ip_allocation(), QStringLiteral("00"));

    // Apply IP: static, a new address, mask and gateway.
    set_ip_allocation_choice(QStringLiteral("80"));
    main_connection.set_ip_address(QStringLiteral("192.168.1.74"));
    main_connection.set_subnet_mask(QStringLiteral("255.255.255.0"));
    main_connection.set_default_gateway(QStringLiteral("192.168.1.254"));
    // apply_settings takes the pair in force as the connection's device pair, which the settings
    // frame stores. So the device keeps admin/vesk42 instead of being given plomb/plomb.
    QCOMPARE(main_connection.apply_settings(), 1);
    QCOMPARE(main_connection.device_username(), QStringLiteral("admin"));
    QCOMPARE(main_connection.device_password(), QStringLiteral("vesk42"));
    QVERIFY(emulator->fence());

    const QList<QJsonObject> frames = frames_from(*emulator, main_connection.command_port());
    // The refused and the accepted read of the two ip_allocation() calls, then the settings frame
    // (5) and the frame after it (4). apply_settings reads no block of its own.
    QCOMPARE(codes_of(frames), (QList<int> { 3, 3, 5, 4 }));
    const QString settings = frames.at(2).value("hex").toString();
    // "admin" is 5 bytes, so one zero byte pads it to 6; "vesk42" fills all 6 bytes.
    QCOMPARE(settings.mid(frame_stored_user_digit, 12), hex_of("admin") + QStringLiteral("00"));
    QCOMPARE(settings.mid(frame_stored_password_digit, 12), hex_of("vesk42"));
    QCOMPARE(frames.at(2).value("accepted").toBool(), true);
    QCOMPARE(frames.at(3).value("accepted").toBool(), true);

    const QJsonObject state = emulator->device_state(scale_mac);
    QCOMPARE(state.value("username").toString(), QStringLiteral("admin"));
    QCOMPARE(state.value("password").toString(), QStringLiteral("vesk42"));
    QCOMPARE(state.value("ip").toString(), QStringLiteral("192.168.1.74"));
    QCOMPARE(state.value("mask").toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(state.value("gateway").toString(), QStringLiteral("192.168.1.254"));
    // The allocation choice 80 turned DHCP off, and the name was carried over unchanged.
    QCOMPARE(state.value("dhcp").toBool(), false);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Scale"));
}

void TestDeviceConnectionNetwork::set_name_renames_and_stores_the_new_pair()
{
    const auto emulator = start({ spare_device(), plc_device() });
    QVERIFY(emulator);
    // "Pump 7" is 6 bytes, 12 digits, padded with 20 zeros to the 32 digits of the name field.
    const QString pump_field = hex_of("Pump 7") + QString(20, u'0');

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QCOMPARE(connection.ip_allocation(), QStringLiteral("80"));
    // Saved before the rename, to show that the spare's listed reply is left exactly as it was.
    const QString spare_reply = listed_reply_of(spare_mac);
    QVERIFY(
        connection.set_name(QStringLiteral("Pump 7"), QStringLiteral("op"), QStringLiteral("pw2")));
    QCOMPARE(current_username(), QStringLiteral("op"));
    QCOMPARE(current_password(), QStringLiteral("pw2"));
    QCOMPARE(connection.device_username(), QStringLiteral("op"));
    QCOMPARE(connection.device_password(), QStringLiteral("pw2"));
    QCOMPARE(connection.name_field_hex(), pump_field);
    QCOMPARE(current_device_name(), QStringLiteral("Pump 7"));
    QVERIFY(!connection.name_pending());
    // The search results carry the new name, and only for this device.
    QCOMPARE(listed_reply_of(plc_mac).mid(38, 32), pump_field);
    QCOMPARE(listed_reply_of(spare_mac), spare_reply);

    // A later Apply IP authenticates with the new pair and keeps the new name.
    QCOMPARE(connection.apply_settings(), 1);
    QVERIFY(emulator->fence());
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    // One read for ip_allocation(), then a settings frame and a code 4 frame for set_name, and the
    // same two for apply_settings; the block stays cached throughout.
    QCOMPARE(codes_of(frames), (QList<int> { 3, 5, 4, 5, 4 }));
    QCOMPARE(frames.at(1).value("username").toString(), QStringLiteral("plomb"));
    QCOMPARE(frames.at(1).value("hex").toString().mid(frame_name_digit, 32), pump_field);
    // "op" is 2 bytes, padded by four zero bytes to 6; "pw2" is 3 bytes, padded by three.
    QCOMPARE(frames.at(1).value("hex").toString().mid(frame_stored_user_digit, 12),
        hex_of("op") + QString(8, u'0'));
    QCOMPARE(frames.at(1).value("hex").toString().mid(frame_stored_password_digit, 12),
        hex_of("pw2") + QString(6, u'0'));
    // The second settings frame authenticates with the new pair, which the device accepts because
    // the rename stored it.
    QCOMPARE(frames.at(3).value("username").toString(), QStringLiteral("op"));
    QCOMPARE(frames.at(3).value("password").toString(), QStringLiteral("pw2"));
    QCOMPARE(frames.at(3).value("accepted").toBool(), true);
    QCOMPARE(frames.at(3).value("hex").toString().mid(frame_name_digit, 32), pump_field);
    QCOMPARE(discovery_requests(*emulator), 1);

    const QJsonObject state = emulator->device_state(plc_mac);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Pump 7"));
    QCOMPARE(state.value("username").toString(), QStringLiteral("op"));
    QCOMPARE(state.value("password").toString(), QStringLiteral("pw2"));
    QCOMPARE(emulator->device_state(spare_mac).value("name").toString(), QStringLiteral("Spare"));
}

// Names may take up to 16 UTF-8 bytes and each credential up to 6, counted in bytes: eight
// two-byte characters fit, nine do not.
void TestDeviceConnectionNetwork::set_name_input_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");

    const QString e = QString::fromUtf8("\xc3\xa9");
    QTest::newRow("name 16 characters")
        << QStringLiteral("ABCDEFGHIJKLMNOP") << QStringLiteral("plomb") << QStringLiteral("plomb")
        << true;
    QTest::newRow("name 8 characters, 16 bytes")
        << e.repeated(8) << QStringLiteral("plomb") << QStringLiteral("plomb") << true;
    QTest::newRow("name 17 characters")
        << QStringLiteral("ABCDEFGHIJKLMNOPQ") << QStringLiteral("plomb") << QStringLiteral("plomb")
        << false;
    QTest::newRow("name 9 characters, 18 bytes")
        << e.repeated(9) << QStringLiteral("plomb") << QStringLiteral("plomb") << false;
    QTest::newRow("user 7 characters")
        << QStringLiteral("Pump") << QStringLiteral("abcdefg") << QStringLiteral("plomb") << false;
    // Three two-byte characters and one ASCII character make 7 bytes.
    QTest::newRow("password 4 characters, 7 bytes")
        << QStringLiteral("Pump") << QStringLiteral("plomb") << e.repeated(3) + QStringLiteral("x")
        << false;
}

void TestDeviceConnectionNetwork::set_name_input()
{
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    // A choice is set so that an accepted name can go out in a settings frame.
    set_ip_allocation_choice(QStringLiteral("80"));

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QCOMPARE(connection.set_name(name, user, password), accepted);
    // Neither outcome leaves a name pending, and set_name raises no credential warning even for a
    // refused pair.
    QVERIFY(!connection.name_pending());
    QVERIFY(m_warnings.isEmpty());
    QVERIFY(emulator->fence());
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    const QJsonObject state = emulator->device_state(plc_mac);
    if (accepted) {
        QCOMPARE(codes_of(frames), (QList<int> { 3, 5, 4 }));
        QCOMPARE(state.value("name").toString(), name);
        QCOMPARE(current_device_name(), name);
    } else {
        // Refused before anything is sent or changed.
        QCOMPARE(connection.command_port(), quint16(0));
        QCOMPARE(discovery_requests(*emulator), 0);
        QCOMPARE(state.value("name").toString(), QStringLiteral("Line 3"));
        QCOMPARE(current_username(), QStringLiteral("plomb"));
        // The device pair stays plomb/plomb, as the constructor set it.
        QCOMPARE(connection.device_username(), QStringLiteral("plomb"));
        QCOMPARE(connection.device_password(), QStringLiteral("plomb"));
    }
}

void TestDeviceConnectionNetwork::set_name_refused_keeps_the_pair_in_force()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    set_ip_allocation_choice(QStringLiteral("80"));

    // The pair in force is one the device refuses, so no block and no settings frame.
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("wrong1"));
    QVERIFY(!connection.set_name(
        QStringLiteral("Pump 7"), QStringLiteral("op"), QStringLiteral("pw2")));
    // The new pair op/pw2 is neither put in force nor taken as the device pair.
    QCOMPARE(current_username(), QStringLiteral("plomb"));
    QCOMPARE(current_password(), QStringLiteral("wrong1"));
    QCOMPARE(connection.device_username(), QStringLiteral("plomb"));
    QCOMPARE(connection.device_password(), QStringLiteral("wrong1"));
    // The pending name field goes back to the field as received, so a later settings frame carries
    // the old name.
    QCOMPARE(connection.new_name_field_hex(), connection.name_field_hex());
    // The name field still comes from the search result, which does not depend on the refused
    // read.
    QCOMPARE(connection.name_field_hex(), hex_of("Line 3") + QString(20, u'0'));
    QCOMPARE(current_device_name(), QStringLiteral("Line 3"));
    QVERIFY(!connection.name_pending());
    QVERIFY(emulator->fence());
    QCOMPARE(codes_of(frames_from(*emulator, connection.command_port())), QList<int> { 3 });
    QCOMPARE(emulator->device_state(plc_mac).value("name").toString(), QStringLiteral("Line 3"));
}

void TestDeviceConnectionNetwork::set_name_failed_build_clears_the_pending_name()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    set_ip_allocation_choice(QStringLiteral("80"));

    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    connection.set_ip_address(QStringLiteral("192.168.1.50"));
    connection.set_subnet_mask(QStringLiteral("255.255.255.0"));
    connection.set_default_gateway(QStringLiteral("192.168.1.256")); // passes the pattern only
    // Building the settings frame fails on the gateway, so set_name returns false after its read
    // and sends nothing else.
    QVERIFY(!connection.set_name(
        QStringLiteral("Pump 7"), QStringLiteral("plomb"), QStringLiteral("plomb")));
    QVERIFY(!connection.name_pending());
    QCOMPARE(connection.new_name_field_hex(), connection.name_field_hex());

    // The next Apply IP writes the old name, not the one of the failed rename.
    connection.set_default_gateway(QStringLiteral("192.168.1.1"));
    QCOMPARE(connection.apply_settings(), 1);
    QVERIFY(emulator->fence());
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    // set_name's read, then apply_settings' settings and code 4 frames; the failed rename added
    // nothing.
    QCOMPARE(codes_of(frames), (QList<int> { 3, 5, 4 }));
    QCOMPARE(frames.at(1).value("hex").toString().mid(frame_name_digit, 32),
        hex_of("Line 3") + QString(20, u'0'));
    QCOMPARE(emulator->device_state(plc_mac).value("name").toString(), QStringLiteral("Line 3"));
}

// Each field is 32 digits: 6 + 26, 8 + 24, and 32 given whole. The shown name is decoded as UTF-8
// up to the first nul byte, with U+FFFD in place of a byte that is not valid UTF-8.
void TestDeviceConnectionNetwork::set_name_unchanged_sends_the_field_as_received_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");

    const QChar replacement(0xfffd);
    QTest::newRow("bytes that are not utf-8") << QStringLiteral("4cff62")
            + QString(26, u'0') << QStringLiteral("L") + replacement + QStringLiteral("b");
    QTest::newRow("bytes after the first nul")
        << QStringLiteral("4c00ff41") + QString(24, u'0') << QStringLiteral("L");
    QTest::newRow("16 bytes without nul")
        << QStringLiteral("4142434445464748494a4b4c4d4e4f50") << QStringLiteral("ABCDEFGHIJKLMNOP");
}

void TestDeviceConnectionNetwork::set_name_unchanged_sends_the_field_as_received()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    // The device as a search listed it, with a name field the emulator would not produce.
    discovered_addresses() = { QHostAddress(plc_ip) };
    discovery_replies() = { QStringLiteral("ff22010000") + QStringLiteral("c0a80132") + plc_mac
        + QStringLiteral("00000000") + field + QStringLiteral("00") };

    // As after a row click: the device is located and its block read.
    Device_connection connection(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QCOMPARE(connection.ip_allocation(), QStringLiteral("80"));
    QCOMPARE(current_device_name(), name);
    // Renaming to the name just shown sends the field's received bytes, not the shown text encoded
    // again, which would give other bytes for the first two rows.
    QVERIFY(connection.set_name(name, QStringLiteral("plomb"), QStringLiteral("plomb")));
    QCOMPARE(connection.name_field_hex(), field);
    QVERIFY(emulator->fence());
    const QList<QJsonObject> frames = frames_from(*emulator, connection.command_port());
    QCOMPARE(codes_of(frames), (QList<int> { 3, 5, 4 }));
    QCOMPARE(frames.at(1).value("hex").toString().mid(frame_name_digit, 32), field);
    QCOMPARE(block_of(*emulator, plc_mac).mid(block_name_digit, 32), field);
    QCOMPARE(discovery_requests(*emulator), 0);
}

void TestDeviceConnectionNetwork::hardware_key_picks_one_of_two_devices_on_one_address()
{
    // Two devices answer from one address; the last reply would win without a key.
    const QString first_mac = QStringLiteral("0a1b2c3d4e71");
    const QString second_mac = QStringLiteral("0a1b2c3d4e72");
    // Both devices share plc_ip and differ in hardware address and work mode, so the work mode
    // read back shows which one answered.
    const auto emulator
        = start({ device_with(Emulator_process::device(plc_ip, first_mac, QStringLiteral("First")),
                      { { "work_mode", 1 } }),
            device_with(Emulator_process::device(plc_ip, second_mac, QStringLiteral("Second")),
                { { "work_mode", 2 } }) });
    QVERIFY(emulator);

    Device_connection keyed(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // The key is given in upper case and still matches the lowercase address, so the match ignores
    // case.
    keyed.set_hardware_key(first_mac.toUpper());
    QCOMPARE(keyed.work_mode_index(), 1);
    QCOMPARE(keyed.hardware_address_hex(), first_mac);
    QCOMPARE(current_device_name(), QStringLiteral("First"));
    // Both replies stay listed: the key selects among them without dropping either.
    QCOMPARE(discovery_replies().size(), 2);
    const QString second_reply = listed_reply_of(second_mac);

    // A rename through the keyed connection touches the first device alone.
    QCOMPARE(keyed.ip_allocation(), QStringLiteral("80"));
    QVERIFY(keyed.set_name(
        QStringLiteral("Renamed"), QStringLiteral("plomb"), QStringLiteral("plomb")));
    // "Renamed" is 7 bytes, 14 digits, padded with 18 zeros to 32.
    QCOMPARE(listed_reply_of(first_mac).mid(38, 32), hex_of("Renamed") + QString(18, u'0'));
    QCOMPARE(listed_reply_of(second_mac), second_reply);
    QVERIFY(emulator->fence());
    for (const QJsonObject &frame : frames_from(*emulator, keyed.command_port()))
        QCOMPARE(frame.value("target_mac").toString(), first_mac);
    QCOMPARE(emulator->device_state(first_mac).value("name").toString(), QStringLiteral("Renamed"));
    QCOMPARE(emulator->device_state(second_mac).value("name").toString(), QStringLiteral("Second"));

    // Without a key the connection takes the last matching reply, here the second device's.
    Device_connection unkeyed(plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QCOMPARE(unkeyed.work_mode_index(), 2);
    QCOMPARE(unkeyed.hardware_address_hex(), second_mac);
}

std::unique_ptr<Device_connection> TestDeviceConnectionNetwork::located_connection()
{
    list_replies(
        { { plc_ip, discovery_reply(QStringLiteral("c0a80132"), plc_mac, lab_name_field) } });
    auto connection = std::make_unique<Device_connection>(
        plc_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    // Located from the hand-filled list. The constructor's plomb/plomb becomes the device pair,
    // which the settings frame stores.
    connection->locate_device();
    // As after a login through the dialog: another pair is in force than the stored one.
    set_current_username(QStringLiteral("admin"));
    set_current_password(QStringLiteral("s3cret"));
    return connection;
}

// locate_device fills the address, the hardware address and the name field from the listed reply
// whose sender is plc_ip, and sets the process-wide device name.
void TestDeviceConnectionNetwork::locate_fills_the_device_values()
{
    list_replies(
        { { plc_ip, discovery_reply(QStringLiteral("c0a80132"), plc_mac, lab_name_field) } });
    const QStringList replies_before = discovery_replies();
    Device_connection connection(plc_ip);
    connection.locate_device();
    QCOMPARE(connection.device_ip_hex(), QStringLiteral("c0a80132"));
    QCOMPARE(connection.hardware_address_hex(), plc_mac);
    QCOMPARE(connection.name_field_hex(), lab_name_field);
    QCOMPARE(current_device_name(), QStringLiteral("Lab"));
    // Listed already: no discovery ran, so the results are as they were.
    QCOMPARE(discovery_replies(), replies_before);
    QCOMPARE(discovered_addresses().size(), 1);
}

void TestDeviceConnectionNetwork::locate_takes_the_last_matching_reply()
{
    // Two replies come from plc_ip and the later one, with spare_mac, wins; the scale's reply
    // between them is skipped because of its sender.
    list_replies({ { plc_ip, discovery_reply(QStringLiteral("c0a80132"), plc_mac, lab_name_field) },
        { scale_ip, discovery_reply(QStringLiteral("c0a80149"), scale_mac, lab_name_field) },
        { plc_ip, discovery_reply(QStringLiteral("c0a80132"), spare_mac, other_name_field) } });
    Device_connection connection(plc_ip);
    connection.locate_device();
    QCOMPARE(connection.hardware_address_hex(), spare_mac);
    QCOMPARE(connection.name_field_hex(), other_name_field);
    QCOMPARE(current_device_name(), QStringLiteral("Other"));
}

void TestDeviceConnectionNetwork::locate_with_hardware_key_takes_that_device()
{
    list_replies({ { plc_ip, discovery_reply(QStringLiteral("c0a80132"), plc_mac, lab_name_field) },
        { plc_ip, discovery_reply(QStringLiteral("c0a80132"), spare_mac, other_name_field) } });
    Device_connection connection(plc_ip);
    // The key picks the first reply over the later one that would otherwise win.
    connection.set_hardware_key(plc_mac.toUpper());
    connection.locate_device();
    QCOMPARE(connection.hardware_address_hex(), plc_mac);
    QCOMPARE(connection.name_field_hex(), lab_name_field);
    QCOMPARE(current_device_name(), QStringLiteral("Lab"));
    QCOMPARE(discovery_replies().size(), 2);
}

void TestDeviceConnectionNetwork::locate_ignores_a_reply_carrying_another_address()
{
    // The sender matches, but the reply reports 192.168.1.51: the device is not located.
    list_replies(
        { { plc_ip, discovery_reply(QStringLiteral("c0a80133"), plc_mac, lab_name_field) } });
    // A known device name first, so the check below can show that a failed lookup leaves it
    // untouched.
    set_current_device_name(QStringLiteral("before"));
    Device_connection connection(plc_ip);
    connection.locate_device();
    QVERIFY(connection.device_ip_hex().isEmpty());
    QVERIFY(connection.hardware_address_hex().isEmpty());
    QVERIFY(connection.name_field_hex().isEmpty());
    QCOMPARE(current_device_name(), QStringLiteral("before"));
    // The hand-filled list is still the only search result.
    QCOMPARE(discovery_replies().size(), 1);
}

void TestDeviceConnectionNetwork::settings_frame_from_the_pending_values()
{
    // No emulator is started: the frame is built only from the located device and the process-wide
    // values.
    const auto connection = located_connection();
    set_ip_allocation_choice(QStringLiteral("80"));
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(QStringLiteral("192.168.1.1"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    // Authenticates with the pair in force; the stored pair inside is the connection's own.
    const QString expected = QStringLiteral("ff5605"
                                            "0a1b2c3d4e5f"
                                            "61646d696e00"
                                            "733363726574"
                                            "093803"
                                            "80"
                                            "2019500002"
                                            "3201a8c0"
                                            "0101a8c0"
                                            "00ffffff"
                                            "4c616200000000000000000000000000"
                                            "706c6f6d6200"
                                            "706c6f6d6200"
                                            "02010000"
                                            "0a1b2c3d4e5f"
                                            "100e000001000000"
                                            "e4");
    // Lowercased before comparing, so the case of settings_frame()'s digits does not matter.
    // Against the settings frame in frames_on_the_wire, only the authenticating pair, the name
    // field and the checksum differ.
    QCOMPARE(connection->settings_frame().toLower(), expected);
    // Building the frame leaves no name pending.
    QVERIFY(!connection->name_pending());
}

void TestDeviceConnectionNetwork::no_settings_frame_for_an_unlocated_device()
{
    // Nothing is listed and every pending value is valid, so the refusal can come only from the
    // device not being located.
    list_replies({});
    set_current_username(QStringLiteral("plomb"));
    set_current_password(QStringLiteral("plomb"));
    set_ip_allocation_choice(QStringLiteral("80"));
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(QStringLiteral("192.168.1.1"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    Device_connection connection(plc_ip);
    QVERIFY_THROWS_EXCEPTION(Device_error, connection.settings_frame());
}

void TestDeviceConnectionNetwork::no_settings_frame_from_the_pending_values_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("gateway");

    // The allocation must be a chosen value: an empty choice, the DHCP byte 40 and a query's error
    // text -1 are all refused. So is a gateway octet above 255, which the setters' pattern lets
    // through.
    const QString gateway = QStringLiteral("192.168.1.1");
    QTest::newRow("no allocation chosen") << QString() << gateway;
    QTest::newRow("the block's DHCP byte, not a choice") << QStringLiteral("40") << gateway;
    QTest::newRow("error text of a query") << QStringLiteral("-1") << gateway;
    QTest::newRow("gateway octet above 255")
        << QStringLiteral("80") << QStringLiteral("192.168.1.256");
}

void TestDeviceConnectionNetwork::no_settings_frame_from_the_pending_values()
{
    QFETCH(QString, choice);
    QFETCH(QString, gateway);
    const auto connection = located_connection();
    set_ip_allocation_choice(choice);
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(gateway);
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    // Any std::exception is accepted here, Device_error included.
    QVERIFY_THROWS_EXCEPTION(std::exception, connection->settings_frame());
}

QTEST_GUILESS_MAIN(TestDeviceConnectionNetwork)
#include "tst_device_connection_network.moc"
