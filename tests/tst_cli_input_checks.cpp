// The command-line tool's checks of what the user typed, in-process: each value is
// accepted in its normal form, or refused as bad input with a message that names it,
// before any device is asked anything.
#include "cli_error.h"
#include "device_search.h"
#include "input_checks.h"
#include "serial_choices.h"

#include <QtTest>

#include <functional>

namespace {

using Check = std::function<QString(const QString &text)>;

// Every check below is given this one option name; refused() looks only for the typed text in the
// message, not for the option.
const QString option = QStringLiteral("--option");

// Maps a kind to a callable that returns the accepted value's normal form as text, so one table
// can compare every kind as strings. Any kind not matched, "wait" included, falls through to the
// wait-seconds check at the end.
Check check_named(const QString &kind)
{
    if (kind == "device")
        return [](const QString &text) {
            // Device_selector::parse reports bad text by throwing Device_failure, which is recast
            // below so refused() can catch Cli_error for every kind alike.
            try {
                const Device_selector selector = Device_selector::parse(text);
                // A hardware-address selector yields its hex form, lower case with no separators
                // ("0A-1B-2C-3D-4E-60" gives "0a1b2c3d4e60"); an IP selector yields its address.
                return selector.by_hardware_address() ? selector.hardware_hex()
                                                      : selector.address();
            } catch (const Device_failure &failure) {
                // The exit code comes from the failure's kind through exit_code_of, and refused()
                // expects it to equal exit_bad_input.
                throw Cli_error(exit_code_of(failure.kind()), failure.message());
            }
        };
    if (kind == "address")
        return [](const QString &text) { return checked_device_address(text, option); };
    if (kind == "mask")
        return [](const QString &text) { return checked_subnet_mask(text, option); };
    if (kind == "gateway")
        return [](const QString &text) { return checked_gateway(text, option); };
    if (kind == "name")
        return [](const QString &text) { return checked_device_name(text, option); };
    if (kind == "baud")
        return [](const QString &text) {
            // checked_choice returns a position in the word list, not the rate; the "baud 115200"
            // row expects "1".
            return QString::number(checked_choice(baud_rate_words(), text, option));
        };
    if (kind == "flow")
        return [](const QString &text) {
            return QString::number(checked_choice(flow_control_words(), text, option));
        };
    if (kind == "mode")
        return [](const QString &text) {
            return QString::number(checked_choice(work_mode_words(), text, option));
        };
    // Reached for "wait" and for any other unmatched kind.
    return [](const QString &text) { return QString::number(checked_wait_seconds(text, option)); };
}

} // namespace

// Two table-driven tests fed by their _data slots, plus one direct test of hardware_hex_of.
class TestCliInputChecks : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void hardware_address_is_the_whole_text();
};

void TestCliInputChecks::accepted_data()
{
    // Each row names a check, the text typed and the normal form it must come back as.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal_form");

    QTest::newRow("device by address") << "device"
                                       << "192.168.1.50"
                                       << "192.168.1.50";
    // Upper-case hex comes back lower case.
    QTest::newRow("device by bare hardware address") << "device"
                                                     << "0A1B2C3D4E5F"
                                                     << "0a1b2c3d4e5f";
    // Dashes and colons are both removed, giving the same bare form.
    QTest::newRow("device by dashed hardware address") << "device"
                                                       << "0A-1B-2C-3D-4E-60"
                                                       << "0a1b2c3d4e60";
    QTest::newRow("device by hardware address with colons") << "device"
                                                            << "0a:1b:2c:3d:4e:60"
                                                            << "0a1b2c3d4e60";
    // Leading zeros are dropped from each part, and three digits per part are still allowed;
    // "0010" is refused below.
    QTest::newRow("address with leading zeros") << "address"
                                                << "010.001.002.003"
                                                << "10.1.2.3";
    QTest::newRow("last unicast address") << "address"
                                          << "223.255.255.254"
                                          << "223.255.255.254";
    QTest::newRow("mask of 24 bits") << "mask"
                                     << "255.255.255.0"
                                     << "255.255.255.0";
    // All zeros is accepted as a gateway although the same text is refused as a device address.
    QTest::newRow("gateway none") << "gateway"
                                  << "0.0.0.0"
                                  << "0.0.0.0";
    // Sixteen bytes is accepted and comes back unchanged.
    QTest::newRow("name of 16 bytes") << "name"
                                      << "Boiler Room 1234"
                                      << "Boiler Room 1234";
    // "1" is the position of 115200 in baud_rate_words, not the rate.
    QTest::newRow("baud 115200") << "baud"
                                 << "115200"
                                 << "1";
    // Words match whatever their case.
    QTest::newRow("flow in capitals") << "flow"
                                      << "RS485"
                                      << "2";
    QTest::newRow("mode tcp-server") << "mode"
                                     << "tcp-server"
                                     << "3";
    // 600 is accepted and 601 is refused, so 600 is the upper bound.
    QTest::newRow("wait 600") << "wait"
                              << "600"
                              << "600";
}

// Any exception escapes this test uncaught and fails the row.
void TestCliInputChecks::accepted()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, normal_form);
    QCOMPARE(check_named(kind)(text), normal_form);
}

// Each row must be refused with the bad-input code and a one-line message that holds the typed
// text.
void TestCliInputChecks::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("device address of three parts") << "device"
                                                   << "192.168.1";
    // Five groups are refused; six are needed.
    QTest::newRow("hardware address too short") << "device"
                                                << "0a-1b-2c-3d-4e";
    // Separators must all be of one kind.
    QTest::newRow("mixed separators") << "device"
                                      << "0a-1b:2c-3d-4e-5f";
    QTest::newRow("device neither address") << "device"
                                            << "plc";
    QTest::newRow("octet above 255") << "address"
                                     << "192.168.1.256";
    // Four digits are refused even when the value would fit in an octet.
    QTest::newRow("address with a four-digit part") << "address"
                                                    << "0010.1.2.3";
    QTest::newRow("address with a sign") << "address"
                                         << "+10.1.2.3";
    QTest::newRow("multicast address") << "address"
                                       << "224.0.0.5";
    // The same text that passes as a gateway.
    QTest::newRow("address of zeros") << "address"
                                      << "0.0.0.0";
    // The one-bits of a mask must be contiguous.
    QTest::newRow("mask with a gap") << "mask"
                                     << "255.0.255.0";
    QTest::newRow("mask of zeros") << "mask"
                                   << "0.0.0.0";
    QTest::newRow("mask of octal-looking text") << "mask"
                                                << "255.255.255.0x";
    // For empty text, contains() holds for any message, so this row tests only the exit code and
    // the single line.
    QTest::newRow("empty name") << "name"
                                << "";
    QTest::newRow("gateway of 999") << "gateway"
                                    << "999.1.1.1";
    QTest::newRow("name of 15 characters and 18 bytes")
        << "name" << QString::fromUtf8("Halle \xc3\xa4\xc3\xb6\xc3\xbc 12345");
    QTest::newRow("name with a tab") << "name"
                                     << "Line\t3";
    // A rate not in baud_rate_words is refused.
    QTest::newRow("baud 19200") << "baud"
                                << "19200";
    QTest::newRow("flow xon") << "flow"
                              << "xon";
    QTest::newRow("mode tcp") << "mode"
                              << "tcp";
    // Both ends of the wait range are refused just outside: -1 here, 601 below.
    QTest::newRow("negative wait") << "wait"
                                   << "-1";
    QTest::newRow("wait past ten minutes") << "wait"
                                           << "601";
}

// A check that returns reaches QFAIL; an exception other than Cli_error escapes the catch and also
// fails the row.
void TestCliInputChecks::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    try {
        check_named(kind)(text);
        QFAIL("accepted");
    } catch (const Cli_error &error) {
        QCOMPARE(error.code(), exit_bad_input);
        QVERIFY2(error.message().contains(text), qPrintable(error.message()));
        // The message must fit on one line.
        QVERIFY(!error.message().contains(u'\n'));
    }
}

// hardware_hex_of must match the whole text: a line end before or after gives an empty string, not
// the trimmed value.
void TestCliInputChecks::hardware_address_is_the_whole_text()
{
    QCOMPARE(hardware_hex_of("0a1b2c3d4e5f"), QStringLiteral("0a1b2c3d4e5f"));
    QCOMPARE(hardware_hex_of("0a1b2c3d4e5f\n"), QString());
    QCOMPARE(hardware_hex_of("0A-1B-2C-3D-4E-5F\n"), QString());
    QCOMPARE(hardware_hex_of("\n0a1b2c3d4e5f"), QString());
}

QTEST_GUILESS_MAIN(TestCliInputChecks)
#include "tst_cli_input_checks.moc"
