// Every frame the tool builds, byte for byte, from its target, the pair that authenticates
// it and its payload values alone: no connection, no process-wide value, no network. The
// expected frames are written out from the frame layout, checksums included.
#include "config_block.h"
#include "credential_pair.h"
#include "device_error.h"
#include "frame_builders.h"
#include "protocol_test_support.h"
#include "shared_texts.h"

#include <QString>
#include <QtTest>

#include <exception>

// Registers both types so that they can serve as QTest data columns read by QFETCH.
Q_DECLARE_METATYPE(Credential_pair)
Q_DECLARE_METATYPE(Settings_frame_values)

namespace {

const QString mac = QStringLiteral("0012a3b4c5d6");
// Each credential fills a 6-byte field: "admin" takes 5 bytes plus one zero, and "s3cret" takes
// all 6.
const Credential_pair admin_pair { QStringLiteral("admin"), QStringLiteral("s3cret") };
// Hardware address, "admin" and "s3cret", each zero-padded to its field.
const QString admin_auth = QStringLiteral("0012a3b4c5d6"
                                          "61646d696e00"
                                          "733363726574");

// The fixed bytes 75-117 of the serial payload, between flow control and work mode: four
// zero bytes, two 16-bit 23s, "192.168.0.201" padded to 34 bytes, then 0x09.
const QString serial_middle = QStringLiteral("00000000"
                                             "1700"
                                             "1700"
                                             "3139322e3136382e302e323031")
    + QString(42, u'0') + QStringLiteral("09");
// The 11 bytes that follow the work mode byte and come before the checksum.
const QString serial_tail = QStringLiteral("0000000000008101010101");

// A static-allocation set with a full 16-byte name field and "plomb" as the pair to store. The
// failure rows change one field of it at a time.
Settings_frame_values static_lab_values()
{
    return { static_allocation, QStringLiteral("192.168.1.50"), QStringLiteral("192.168.1.1"),
        QStringLiteral("255.255.255.0"), QStringLiteral("4c6162") + QString(26, u'0'),
        QStringLiteral("plomb"), QStringLiteral("plomb") };
}

} // namespace

class TestFrameBuilders : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void command_frames_data();
    void command_frames();
    void serial_frames_data();
    void serial_frames();
    void settings_frames_data();
    void settings_frames();
    void frames_carry_the_pair_given_not_the_pair_in_force();

    void no_frame_without_a_hardware_address_data();
    void no_frame_without_a_hardware_address();
    void no_frame_for_a_code_without_a_command_layout_data();
    void no_frame_for_a_code_without_a_command_layout();
    void no_serial_frame_outside_the_lists_data();
    void no_serial_frame_outside_the_lists();
    void no_settings_frame_from_incomplete_values_data();
    void no_settings_frame_from_incomplete_values();
    void no_frame_with_credentials_too_long_for_their_fields_data();
    void no_frame_with_credentials_too_long_for_their_fields();
};

// Clears the current pair that frames_carry_the_pair_given_not_the_pair_in_force sets, so it
// doesn't reach later tests.
void TestFrameBuilders::cleanup()
{
    reset_process_wide_values();
}

// The length byte 0x13 = 19 counts the code, the 6-byte address and the two 6-byte credentials.
// With ff, the length byte and the checksum that makes 22 bytes. The checksum is the low byte of
// the sum from the length byte through the last payload byte. For restart, the address and
// credential bytes sum to 1889; adding 0x13 and 0x02 gives 1910, whose low byte is 0x76.
void TestFrameBuilders::command_frames_data()
{
    QTest::addColumn<QString>("hardware");
    QTest::addColumn<int>("code");
    QTest::addColumn<Credential_pair>("pair");
    QTest::addColumn<QString>("frame");

    // ff, length 0x13, code, hardware address, user, password, checksum.
    QTest::newRow("restart 0x02") << mac << int(Command_code::restart) << admin_pair
                                  << QStringLiteral("ff1302") + admin_auth + QStringLiteral("76");
    // Only the code byte differs from restart, so the checksum moves with it: 0x76 plus 1 gives
    // 0x77 here, and 0x76 plus 9 gives 0x7f for 0x0b.
    QTest::newRow("read 0x03") << mac << int(Command_code::read_config) << admin_pair
                               << QStringLiteral("ff1303") + admin_auth + QStringLiteral("77");
    QTest::newRow("commit 0x04") << mac << int(Command_code::commit_settings) << admin_pair
                                 << QStringLiteral("ff1304") + admin_auth + QStringLiteral("78");
    QTest::newRow("factory reset 0x0b")
        << mac << int(Command_code::factory_reset) << admin_pair
        << QStringLiteral("ff130b") + admin_auth + QStringLiteral("7f");
    // The worked checksum: 13 03 and eighteen zero bytes sum to 0x16.
    QTest::newRow("read, every field zero")
        << QStringLiteral("000000000000") << int(Command_code::read_config) << Credential_pair()
        << QStringLiteral("ff1303") + QString(36, u'0') + QStringLiteral("16");
    // Fields count bytes, not characters. The user is 2 bytes of UTF-8 padded with zeros, and the
    // password is 6 bytes that fill its field exactly. The sum is 772 + 364 + 1056 + 0x13 + 0x03 =
    // 2214, whose low byte is 0xa6.
    QTest::newRow("read, pair of multi-byte characters")
        << mac << int(Command_code::read_config)
        << Credential_pair { QString::fromUtf8("\xc3\xa9"),
               QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac") }
        << QStringLiteral("ff1303"
                          "0012a3b4c5d6"
                          "c3a900000000"
                          "e282ace282ac"
                          "a6");
    // Upper-case digits are the same bytes: the checksum reads them alike.
    QTest::newRow("read, upper-case hardware address")
        << mac.toUpper() << int(Command_code::read_config) << admin_pair
        << QStringLiteral("ff1303") + admin_auth + QStringLiteral("77");
}

void TestFrameBuilders::command_frames()
{
    QFETCH(QString, hardware);
    QFETCH(int, code);
    QFETCH(Credential_pair, pair);
    QFETCH(QString, frame);
    const QString built = build_command_frame(hardware, Command_code(code), pair);
    // 44 digits are 22 bytes. The output is lowered before it is compared, so the case of the
    // built digits isn't fixed.
    QCOMPARE(built.size(), 44);
    QCOMPARE(built.toLower(), frame);
}

// The serial frame is 85 bytes, and its length byte 0x52 = 82 leaves out ff, the length byte and
// the checksum. Baud indexes 0 and 1 are stored as 32-bit little-endian values: 9600 = 0x2580
// becomes 80 25 00 00. Flow control comes right after the baud even though it is passed last. The
// work mode byte equals its index and follows serial_middle.
void TestFrameBuilders::serial_frames_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("work_mode");
    QTest::addColumn<int>("flow_control");
    QTest::addColumn<QString>("frame");

    const QString start = QStringLiteral("ff5206") + admin_auth;
    // The worked example: 115200 (00c20100), RS485 (08010105), TCP Server (03).
    QTest::newRow("115200, tcp server, rs485") << 1 << 3 << 2
                                               << start
            + QStringLiteral("00c20100"
                             "08010105")
            + serial_middle + QStringLiteral("03") + serial_tail + QStringLiteral("d2");
    // Compared with the first row, the baud bytes sum to 30 less, flow control to 4 less and work
    // mode to 3 less, so the checksum drops by 37, from 0xd2 to 0xad.
    QTest::newRow("9600, udp, none") << 0 << 0 << 0
                                     << start
            + QStringLiteral("80250000"
                             "08010101")
            + serial_middle + QStringLiteral("00") + serial_tail + QStringLiteral("ad");
    QTest::newRow("9600, httpd client, hardware") << 0 << 4 << 1
                                                  << start
            + QStringLiteral("80250000"
                             "08010103")
            + serial_middle + QStringLiteral("04") + serial_tail + QStringLiteral("b3");
    QTest::newRow("115200, udp server, none") << 1 << 2 << 0
                                              << start
            + QStringLiteral("00c20100"
                             "08010101")
            + serial_middle + QStringLiteral("02") + serial_tail + QStringLiteral("cd");
}

void TestFrameBuilders::serial_frames()
{
    QFETCH(int, baud);
    QFETCH(int, work_mode);
    QFETCH(int, flow_control);
    QFETCH(QString, frame);
    const QString built = build_serial_frame(mac, admin_pair, baud, work_mode, flow_control);
    // 170 digits are the 85-byte frame.
    QCOMPARE(built.size(), 170);
    QCOMPARE(built.toLower(), frame);
}

void TestFrameBuilders::settings_frames_data()
{
    QTest::addColumn<Settings_frame_values>("values");
    QTest::addColumn<QString>("frame");

    const QString start = QStringLiteral("ff5605") + admin_auth;
    // Authenticated by one pair, asking the device to store another.
    QTest::newRow("static, Lab, the factory pair stored") << static_lab_values()
                                                          << start
            + QStringLiteral("093803"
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
    // 192.168.1.5 is c0a80105, stored last octet first as 05 01 a8 c0.
    QTest::newRow("dhcp, Pump 7, a short pair stored") << Settings_frame_values { dhcp_allocation,
        QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.254"), QStringLiteral("255.255.0.0"),
        QStringLiteral("50756d702037") + QString(20, u'0'), QStringLiteral("op"),
        QStringLiteral("pw2") }
                                                       << start
            + QStringLiteral("093803"
                             "00"
                             "2019500002"
                             "0501a8c0"
                             "fe00000a"
                             "0000ffff"
                             "50756d70203700000000000000000000"
                             "6f7000000000"
                             "707732000000"
                             "02010000"
                             "0012a3b4c5d6"
                             "100e000001000000"
                             "16");
}

void TestFrameBuilders::settings_frames()
{
    QFETCH(Settings_frame_values, values);
    QFETCH(QString, frame);
    const QString built = build_settings_frame(mac, admin_pair, values);
    QCOMPARE(built.size(), 178);
    // 178 digits are the 89-byte frame.
    QCOMPARE(built.toLower(), frame);
}

// The process-wide pair is set to "plomb", yet every frame must carry admin_pair. Digits 18 to 41,
// after ff, the length, the code and the address, hold exactly the user and password fields.
void TestFrameBuilders::frames_carry_the_pair_given_not_the_pair_in_force()
{
    set_current_username(QStringLiteral("plomb"));
    set_current_password(QStringLiteral("plomb"));
    const QString auth_digits = admin_auth.mid(12);
    QCOMPARE(build_command_frame(mac, Command_code::restart, admin_pair).mid(18, 24).toLower(),
        auth_digits);
    QCOMPARE(build_serial_frame(mac, admin_pair, 1, 3, 2).mid(18, 24).toLower(), auth_digits);
    QCOMPARE(build_settings_frame(mac, admin_pair, static_lab_values()).mid(18, 24).toLower(),
        auth_digits);
}

// A hardware address must be exactly 12 digits. An empty one (device not located), 11 digits and
// 13 digits all make every builder throw Device_error.
void TestFrameBuilders::no_frame_without_a_hardware_address_data()
{
    QTest::addColumn<QString>("hardware");

    QTest::newRow("device not located") << QString();
    QTest::newRow("11 digits") << mac.left(11);
    QTest::newRow("13 digits") << mac + QStringLiteral("0");
}

void TestFrameBuilders::no_frame_without_a_hardware_address()
{
    QFETCH(QString, hardware);
    QVERIFY_THROWS_EXCEPTION(
        Device_error, build_command_frame(hardware, Command_code::read_config, admin_pair));
    QVERIFY_THROWS_EXCEPTION(Device_error, build_serial_frame(hardware, admin_pair, 1, 3, 2));
    QVERIFY_THROWS_EXCEPTION(
        Device_error, build_settings_frame(hardware, admin_pair, static_lab_values()));
}

// The command builder takes restart, read, commit and factory reset only. Settings and serial have
// their own builders, and 0x01 is passed as a raw int converted to Command_code.
void TestFrameBuilders::no_frame_for_a_code_without_a_command_layout_data()
{
    QTest::addColumn<int>("code");

    QTest::newRow("settings 0x05") << int(Command_code::settings);
    QTest::newRow("serial 0x06") << int(Command_code::serial);
    QTest::newRow("discovery 0x01") << 0x01;
}

void TestFrameBuilders::no_frame_for_a_code_without_a_command_layout()
{
    QFETCH(int, code);
    QVERIFY_THROWS_EXCEPTION(
        Device_error, build_command_frame(mac, Command_code(code), admin_pair));
}

// The accepted rows use baud 0 to 1, work mode 0 and 2 to 4, and flow control 0 to 2. The first
// value past each range, and negative values, must throw.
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
    QVERIFY_THROWS_EXCEPTION(
        Device_error, build_serial_frame(mac, admin_pair, baud, work_mode, flow_control));
}

// Each row has one defect. After the allocation rows, every row starts again from
// static_lab_values, so only one field is wrong at a time. Any std::exception is accepted, not
// only Device_error.
void TestFrameBuilders::no_settings_frame_from_incomplete_values_data()
{
    QTest::addColumn<Settings_frame_values>("values");

    Settings_frame_values values = static_lab_values();
    values.allocation.clear();
    QTest::newRow("no allocation chosen") << values;
    // The allocation must be one of the named choices, so a raw block byte or a query's error text
    // is refused.
    values.allocation = QStringLiteral("40");
    QTest::newRow("the block's DHCP byte, not a choice") << values;
    values.allocation = QStringLiteral("-1");
    QTest::newRow("error text of a query") << values;
    values = static_lab_values();
    values.default_gateway = QStringLiteral("192.168.1.256");
    QTest::newRow("gateway octet above 255") << values;
    values = static_lab_values();
    values.ip_address = QStringLiteral("192.168.1");
    QTest::newRow("address of three parts") << values;
    values = static_lab_values();
    values.subnet_mask.clear();
    QTest::newRow("no mask") << values;
    values = static_lab_values();
    // Removing two digits leaves 30, one byte short of the 16-byte field.
    values.name_field_hex.chop(2);
    QTest::newRow("name field of 15 bytes") << values;
}

void TestFrameBuilders::no_settings_frame_from_incomplete_values()
{
    QFETCH(Settings_frame_values, values);
    QVERIFY_THROWS_EXCEPTION(std::exception, build_settings_frame(mac, admin_pair, values));
}

// Both the authenticating pair and the pair to store go into 6-byte fields, so each is tried too
// long while the other one fits.
void TestFrameBuilders::no_frame_with_credentials_too_long_for_their_fields_data()
{
    QTest::addColumn<Credential_pair>("pair");
    QTest::addColumn<Credential_pair>("stored");

    const Credential_pair fitting { QStringLiteral("plomb"), QStringLiteral("plomb") };
    // Seven characters: the user name would push the password one byte along.
    const Credential_pair long_user { QStringLiteral("admin12"), QStringLiteral("s3cret") };
    // Four characters, but eight bytes of UTF-8.
    const Credential_pair long_password { QStringLiteral("admin"),
        QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9") };
    QTest::newRow("user name of 7 characters") << long_user << fitting;
    QTest::newRow("password of 8 bytes") << long_password << fitting;
    QTest::newRow("stored user name of 7 characters") << fitting << long_user;
    QTest::newRow("stored password of 8 bytes") << fitting << long_password;
}

void TestFrameBuilders::no_frame_with_credentials_too_long_for_their_fields()
{
    QFETCH(Credential_pair, pair);
    QFETCH(Credential_pair, stored);
    Settings_frame_values values = static_lab_values();
    values.stored_user = stored.user;
    values.stored_password = stored.password;
    QVERIFY_THROWS_EXCEPTION(std::exception, build_settings_frame(mac, pair, values));
    // The authenticating pair is the long one only when the stored pair fits. Only then must the
    // command and serial builders, which carry no stored pair, refuse as well.
    if (stored.user == QStringLiteral("plomb") && stored.password == QStringLiteral("plomb")) {
        QVERIFY_THROWS_EXCEPTION(
            std::exception, build_command_frame(mac, Command_code::read_config, pair));
        QVERIFY_THROWS_EXCEPTION(std::exception, build_serial_frame(mac, pair, 1, 3, 2));
    }
}

// Provides main() with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestFrameBuilders)
#include "tst_frame_builders.moc"
