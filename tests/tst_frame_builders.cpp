// Every frame the tool builds, byte for byte, and the device lookup that feeds them. The
// discovery results are filled by hand with the target already listed, so the lookup never
// has to search; the expected frames are written out from the frame layout, checksums
// included.
#include "config_block.h"
#include "device_connection.h"
#include "device_error.h"
#include "discovery.h"
#include "emulator_process.h"
#include "frame_builders.h"
#include "protocol_test_support.h"
#include "shared_texts.h"

#include <QHostAddress>
#include <QString>
#include <QtTest>

#include <exception>
#include <memory>

namespace {

const QString target_ip = QStringLiteral("192.168.1.50");
const QString mac = QStringLiteral("0012a3b4c5d6");
const QString lab_name_field = QStringLiteral("4c6162") + QString(26, u'0');

// A 36-byte discovery reply: five uninterpreted bytes, the address first octet first, the
// hardware address, four uninterpreted bytes, the name field, one uninterpreted byte.
QString discovery_reply(const QString &ip_hex, const QString &mac_hex, const QString &name_field)
{
    return QStringLiteral("0102030405") + ip_hex + mac_hex + QStringLiteral("00000000") + name_field
        + QStringLiteral("00");
}

void list_replies(const QList<QPair<QString, QString>> &sender_and_reply)
{
    discovered_addresses().clear();
    discovery_replies().clear();
    for (const auto &entry : sender_and_reply) {
        discovered_addresses().append(QHostAddress(entry.first));
        discovery_replies().append(entry.second);
    }
}

} // namespace

class TestFrameBuilders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void locate_fills_the_device_values();
    void locate_takes_the_last_matching_reply();
    void locate_with_hardware_key_takes_that_device();
    void locate_ignores_a_reply_carrying_another_address();

    void command_frames_data();
    void command_frames();
    void serial_frame();
    void settings_frame();

    void no_frame_for_an_unlocated_device();
    void no_frame_for_a_code_without_a_command_layout();
    void no_serial_frame_outside_the_lists_data();
    void no_serial_frame_outside_the_lists();
    void no_settings_frame_without_an_allocation_choice_data();
    void no_settings_frame_without_an_allocation_choice();
    void no_settings_frame_with_an_octet_above_255();
    void no_frame_with_credentials_too_long_for_their_fields();

private:
    // A connection for the listed device, located, with the pair in force differing from
    // the pair it would ask the device to store.
    void make_located_connection();

    std::unique_ptr<Device_connection> m_connection;
};

void TestFrameBuilders::initTestCase()
{
    // A mistake in the lookup would start a discovery: never outside a private namespace.
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

void TestFrameBuilders::init()
{
    reset_process_wide_values();
    list_replies(
        { { target_ip, discovery_reply(QStringLiteral("c0a80132"), mac, lab_name_field) } });
}

void TestFrameBuilders::cleanup()
{
    m_connection.reset();
    reset_process_wide_values();
}

void TestFrameBuilders::make_located_connection()
{
    m_connection = std::make_unique<Device_connection>(
        target_ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    m_connection->locate_device();
    // As after a login through the dialog: another pair is in force than the stored one.
    set_current_username(QStringLiteral("admin"));
    set_current_password(QStringLiteral("s3cret"));
}

void TestFrameBuilders::locate_fills_the_device_values()
{
    const QStringList replies_before = discovery_replies();
    Device_connection connection(target_ip);
    connection.locate_device();
    QCOMPARE(connection.device_ip_hex(), QStringLiteral("c0a80132"));
    QCOMPARE(connection.hardware_address_hex(), mac);
    QCOMPARE(connection.name_field_hex(), lab_name_field);
    QCOMPARE(current_device_name(), QStringLiteral("Lab"));
    // Listed already: no discovery ran, so the results are as they were.
    QCOMPARE(discovery_replies(), replies_before);
    QCOMPARE(discovered_addresses().size(), 1);
}

void TestFrameBuilders::locate_takes_the_last_matching_reply()
{
    const QString other_name = QStringLiteral("4f74686572") + QString(22, u'0'); // "Other"
    list_replies({ { target_ip, discovery_reply(QStringLiteral("c0a80132"), mac, lab_name_field) },
        { QStringLiteral("192.168.1.51"),
            discovery_reply(
                QStringLiteral("c0a80133"), QStringLiteral("0012a3b4c5d7"), lab_name_field) },
        { target_ip,
            discovery_reply(
                QStringLiteral("c0a80132"), QStringLiteral("0012a3b4c5d8"), other_name) } });
    Device_connection connection(target_ip);
    connection.locate_device();
    QCOMPARE(connection.hardware_address_hex(), QStringLiteral("0012a3b4c5d8"));
    QCOMPARE(connection.name_field_hex(), other_name);
    QCOMPARE(current_device_name(), QStringLiteral("Other"));
}

void TestFrameBuilders::locate_with_hardware_key_takes_that_device()
{
    const QString other_name = QStringLiteral("4f74686572") + QString(22, u'0'); // "Other"
    list_replies({ { target_ip, discovery_reply(QStringLiteral("c0a80132"), mac, lab_name_field) },
        { target_ip,
            discovery_reply(
                QStringLiteral("c0a80132"), QStringLiteral("0012a3b4c5d8"), other_name) } });
    Device_connection connection(target_ip);
    connection.set_hardware_key(QStringLiteral("0012A3B4C5D6"));
    connection.locate_device();
    QCOMPARE(connection.hardware_address_hex(), mac);
    QCOMPARE(connection.name_field_hex(), lab_name_field);
    QCOMPARE(current_device_name(), QStringLiteral("Lab"));
    QCOMPARE(discovery_replies().size(), 2);
}

void TestFrameBuilders::locate_ignores_a_reply_carrying_another_address()
{
    // The sender matches, but the reply reports 192.168.1.51: the device is not located.
    list_replies(
        { { target_ip, discovery_reply(QStringLiteral("c0a80133"), mac, lab_name_field) } });
    set_current_device_name(QStringLiteral("before"));
    Device_connection connection(target_ip);
    connection.locate_device();
    QVERIFY(connection.device_ip_hex().isEmpty());
    QVERIFY(connection.hardware_address_hex().isEmpty());
    QVERIFY(connection.name_field_hex().isEmpty());
    QCOMPARE(current_device_name(), QStringLiteral("before"));
    QCOMPARE(discovery_replies().size(), 1);
}

void TestFrameBuilders::command_frames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("frame");

    // ff, length 0x13, code, hardware address, "admin", "s3cret", checksum.
    QTest::newRow("restart 0x02") << int(Command_code::restart)
                                  << QStringLiteral("ff1302"
                                                    "0012a3b4c5d6"
                                                    "61646d696e00"
                                                    "733363726574"
                                                    "76");
    QTest::newRow("read 0x03") << int(Command_code::read_config)
                               << QStringLiteral("ff1303"
                                                 "0012a3b4c5d6"
                                                 "61646d696e00"
                                                 "733363726574"
                                                 "77");
    QTest::newRow("commit 0x04") << int(Command_code::commit_settings)
                                 << QStringLiteral("ff1304"
                                                   "0012a3b4c5d6"
                                                   "61646d696e00"
                                                   "733363726574"
                                                   "78");
    QTest::newRow("factory reset 0x0b") << int(Command_code::factory_reset)
                                        << QStringLiteral("ff130b"
                                                          "0012a3b4c5d6"
                                                          "61646d696e00"
                                                          "733363726574"
                                                          "7f");
}

void TestFrameBuilders::command_frames()
{
    QFETCH(int, code);
    QFETCH(QString, frame);
    make_located_connection();
    QCOMPARE(
        build_command_frame(m_connection->hardware_address_hex(), Command_code(code)).toLower(),
        frame);
}

void TestFrameBuilders::serial_frame()
{
    make_located_connection();
    // 115200 (00c20100), RS485 (08010105), the fixed middle, TCP Server (03), the tail.
    const QString expected = QStringLiteral("ff5206"
                                            "0012a3b4c5d6"
                                            "61646d696e00"
                                            "733363726574"
                                            "00c20100"
                                            "08010105"
                                            "00000000"
                                            "1700"
                                            "1700"
                                            "3139322e3136382e302e323031"
                                            "000000000000000000000000000000000000000000"
                                            "09"
                                            "03"
                                            "0000000000008101010101"
                                            "d2");
    QCOMPARE(build_serial_frame(m_connection->hardware_address_hex(), 1, 3, 2).toLower(), expected);
}

void TestFrameBuilders::settings_frame()
{
    make_located_connection();
    set_ip_allocation_choice(QStringLiteral("80"));
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(QStringLiteral("192.168.1.1"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    // Authenticates with the pair in force; the stored pair inside is the connection's own.
    const QString expected = QStringLiteral("ff5605"
                                            "0012a3b4c5d6"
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
                                            "0012a3b4c5d6"
                                            "100e000001000000"
                                            "76");
    QCOMPARE(m_connection->settings_frame().toLower(), expected);
    QVERIFY(!m_connection->name_pending());
}

void TestFrameBuilders::no_frame_for_an_unlocated_device()
{
    set_current_username(QStringLiteral("plomb"));
    set_current_password(QStringLiteral("plomb"));
    set_ip_allocation_choice(QStringLiteral("80"));
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(QStringLiteral("192.168.1.1"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    Device_connection connection(target_ip);
    QVERIFY_THROWS_EXCEPTION(Device_error,
        build_command_frame(connection.hardware_address_hex(), Command_code::read_config));
    QVERIFY_THROWS_EXCEPTION(
        Device_error, build_serial_frame(connection.hardware_address_hex(), 1, 3, 2));
    QVERIFY_THROWS_EXCEPTION(Device_error, connection.settings_frame());
}

void TestFrameBuilders::no_frame_for_a_code_without_a_command_layout()
{
    make_located_connection();
    QVERIFY_THROWS_EXCEPTION(Device_error,
        build_command_frame(m_connection->hardware_address_hex(), Command_code::settings));
    QVERIFY_THROWS_EXCEPTION(Device_error,
        build_command_frame(m_connection->hardware_address_hex(), Command_code::serial));
}

void TestFrameBuilders::no_serial_frame_outside_the_lists_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("work_mode");
    QTest::addColumn<int>("flow_control");

    QTest::newRow("baud 2") << 2 << 0 << 0;
    QTest::newRow("work mode 5") << 0 << 5 << 0;
    QTest::newRow("flow control 3") << 0 << 0 << 3;
    QTest::newRow("negative") << -1 << -1 << -1;
}

void TestFrameBuilders::no_serial_frame_outside_the_lists()
{
    QFETCH(int, baud);
    QFETCH(int, work_mode);
    QFETCH(int, flow_control);
    make_located_connection();
    QVERIFY_THROWS_EXCEPTION(Device_error,
        build_serial_frame(m_connection->hardware_address_hex(), baud, work_mode, flow_control));
}

void TestFrameBuilders::no_settings_frame_without_an_allocation_choice_data()
{
    QTest::addColumn<QString>("choice");

    QTest::newRow("empty") << QString();
    QTest::newRow("the block's DHCP byte, not a choice") << QStringLiteral("40");
    QTest::newRow("error text of a query") << QStringLiteral("-1");
}

void TestFrameBuilders::no_settings_frame_without_an_allocation_choice()
{
    QFETCH(QString, choice);
    make_located_connection();
    set_ip_allocation_choice(choice);
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(QStringLiteral("192.168.1.1"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    QVERIFY_THROWS_EXCEPTION(Device_error, m_connection->settings_frame());
}

void TestFrameBuilders::no_settings_frame_with_an_octet_above_255()
{
    make_located_connection();
    set_ip_allocation_choice(QStringLiteral("80"));
    set_pending_ip_address(QStringLiteral("192.168.1.50"));
    set_pending_default_gateway(QStringLiteral("192.168.1.256"));
    set_pending_subnet_mask(QStringLiteral("255.255.255.0"));
    QVERIFY_THROWS_EXCEPTION(std::exception, m_connection->settings_frame());
}

void TestFrameBuilders::no_frame_with_credentials_too_long_for_their_fields()
{
    make_located_connection();
    // Seven characters in force: the user name would push the password one byte along.
    set_current_username(QStringLiteral("admin12"));
    QVERIFY_THROWS_EXCEPTION(std::exception,
        build_command_frame(m_connection->hardware_address_hex(), Command_code::read_config));
    // Four characters, but eight bytes of UTF-8.
    set_current_username(QStringLiteral("admin"));
    set_current_password(QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"));
    QVERIFY_THROWS_EXCEPTION(std::exception,
        build_command_frame(m_connection->hardware_address_hex(), Command_code::read_config));
}

QTEST_GUILESS_MAIN(TestFrameBuilders)
#include "tst_frame_builders.moc"
