// The one reader of a discovery reply and the hardware-address display that every tool
// shows: pure functions, no network.
#include "discovery_reply.h"

#include <QtTest>

class TestDiscoveryReply : public QObject
{
    Q_OBJECT

private slots:
    void reads_the_fields_data();
    void reads_the_fields();
    void hardware_address_display_data();
    void hardware_address_display();
};

// A full reply is 36 bytes: five header bytes, the address, the hardware address, four zero bytes,
// a 16-byte name and one final byte.
void TestDiscoveryReply::reads_the_fields_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hardware_hex");
    QTest::addColumn<QString>("name");

    const QString lab_field = QStringLiteral("4c6162") + QString(26, u'0'); // "Lab"
    const QString head = QStringLiteral("0102030405");
    const QString whole = head + QStringLiteral("c0a80132") + QStringLiteral("0012a3b4c5d6")
        + QStringLiteral("00000000") + lab_field + QStringLiteral("00");
    QTest::newRow("36 bytes") << whole << "192.168.1.50"
                              << "0012a3b4c5d6"
                              << "Lab";
    // A name that fills all 16 bytes has no terminating zero byte and is still read whole.
    QTest::newRow("name of 16 bytes") << head + QStringLiteral("0a14000e0a1b2c3d4e6000000000")
            + QStringLiteral("426f696c657220526f6f6d2031323334") + QStringLiteral("00")
                                      << "10.20.0.14"
                                      << "0a1b2c3d4e60"
                                      << "Boiler Room 1234";
    // 24 digits hold the header, the whole address and three bytes of the hardware address. The
    // partial hardware digits are returned, and the name is empty.
    QTest::newRow("cut inside the hardware address") << whole.left(24) << "192.168.1.50"
                                                     << "0012a3"
                                                     << "";
    // 14 digits cut the address after two bytes. An incomplete address reads as empty, and none of
    // the fields after it are read.
    QTest::newRow("cut inside the address") << whole.left(14) << ""
                                            << ""
                                            << "";
}

void TestDiscoveryReply::reads_the_fields()
{
    QFETCH(QString, reply);
    QFETCH(QString, address);
    QFETCH(QString, hardware_hex);
    QFETCH(QString, name);
    const Discovery_reply fields = read_discovery_reply(reply);
    QCOMPARE(fields.address(), address);
    QCOMPARE(fields.hardware_hex, hardware_hex);
    QCOMPARE(fields.name(), name);
}

void TestDiscoveryReply::hardware_address_display_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("shown");
    QTest::newRow("twelve digits") << "0a1b2c3d4e5f"
                                   << "0A-1B-2C-3D-4E-5F";
    QTest::newRow("empty") << ""
                           << "";
    // Digits are grouped in pairs and upper-cased, and an odd trailing digit forms a group of its
    // own.
    QTest::newRow("odd length") << "abc"
                                << "AB-C";
}

void TestDiscoveryReply::hardware_address_display()
{
    QFETCH(QString, digits);
    QFETCH(QString, shown);
    // The global qualifier is needed because this slot's own name hides the free function.
    QCOMPARE(::hardware_address_display(digits), shown);
}

QTEST_GUILESS_MAIN(TestDiscoveryReply)
#include "tst_discovery_reply.moc"
