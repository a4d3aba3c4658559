// The device layer's checks of the values a device can work with, as both front ends use
// them: the static IP settings as a whole, each refused with a reason that names the value.
#include "value_checks.h"

#include <QtTest>

// QtTest runs each private slot as one test, and feeds ip_settings once for every row that
// ip_settings_data adds.
class TestValueChecks : public QObject
{
    Q_OBJECT

private slots:
    void ip_settings_data();
    void ip_settings();
    void leading_zeros_are_decimal();
};

void TestValueChecks::ip_settings_data()
{
    // refused_for only has to appear somewhere within the refusal message, so the wording around
    // that key phrase may change.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("refused_for"); // empty: accepted

    QTest::newRow("host with gateway") << "192.168.1.50"
                                       << "255.255.255.0"
                                       << "192.168.1.1"
                                       << "";
    QTest::newRow("no gateway") << "192.168.1.50"
                                << "255.255.255.0"
                                << "0.0.0.0"
                                << "";
    QTest::newRow("point-to-point /31") << "10.0.0.0"
                                        << "255.255.255.254"
                                        << "0.0.0.0"
                                        << "";
    QTest::newRow("network address") << "192.168.1.0"
                                     << "255.255.255.0"
                                     << "0.0.0.0"
                                     << "network address of its subnet 192.168.1.0/24";
    QTest::newRow("broadcast address") << "192.168.1.255"
                                       << "255.255.255.0"
                                       << "0.0.0.0"
                                       << "broadcast address of its subnet 192.168.1.0/24";
    // A one bit follows a zero bit in this mask, so it is refused as not contiguous.
    QTest::newRow("mask with a gap") << "192.168.1.50"
                                     << "255.0.255.0"
                                     << "0.0.0.0"
                                     << "contiguous";
    QTest::newRow("mask of zeros") << "192.168.1.50"
                                   << "0.0.0.0"
                                   << "0.0.0.0"
                                   << "0.0.0.0";
    // The first octets 0, 224 and 240 each fall outside 1 to 223, so all three rows expect the
    // same phrase.
    QTest::newRow("zero network") << "0.1.2.3"
                                  << "255.0.0.0"
                                  << "0.0.0.0"
                                  << "1 to 223";
    QTest::newRow("multicast") << "224.0.0.5"
                               << "255.255.255.0"
                               << "0.0.0.0"
                               << "1 to 223";
    QTest::newRow("reserved") << "240.0.0.5"
                              << "255.255.255.0"
                              << "0.0.0.0"
                              << "1 to 223";
    QTest::newRow("gateway is the device") << "192.168.1.50"
                                           << "255.255.255.0"
                                           << "192.168.1.50"
                                           << "device's own address";
    QTest::newRow("gateway elsewhere") << "10.4.3.21"
                                       << "255.255.255.0"
                                       << "192.168.1.1"
                                       << "outside the device's subnet 10.4.3.0/24";
    // 256 does not fit in an octet, and the refusal quotes the gateway text as typed.
    QTest::newRow("gateway not an address") << "10.4.3.21"
                                            << "255.255.255.0"
                                            << "10.4.3.256"
                                            << "default gateway \"10.4.3.256\"";
}

void TestValueChecks::ip_settings()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, refused_for);
    const std::optional<QString> refusal = ip_settings_refusal(address, mask, gateway);
    if (refused_for.isEmpty()) {
        // On failure the message shows the refusal that an accepted row got.
        QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
        return;
    }
    QVERIFY(refusal);
    QVERIFY2(refusal->contains(refused_for), qPrintable(*refusal));
}

void TestValueChecks::leading_zeros_are_decimal()
{
    // Leading zeros are read as decimal, so 010 is ten, not the octal eight that C-style address
    // parsers read.
    QCOMPARE(normal_ipv4("127.0.010.001"), QStringLiteral("127.0.10.1"));
    // The first octet lands in the high byte: 127 = 0x7f, then 0, then 10 = 0x0a, then 0.
    QCOMPARE(address_value("127.0.010.0"), 0x7f000a00u);
    // A hex octet, a three-part address and surrounding whitespace must each give no result.
    QVERIFY(!normal_ipv4("127.0.0x10.1"));
    QVERIFY(!normal_ipv4("1.2.3"));
    QVERIFY(!normal_ipv4(" 1.2.3.4"));
}

// No QApplication is built, since these checks use no widgets.
QTEST_GUILESS_MAIN(TestValueChecks)
#include "tst_value_checks.moc"
