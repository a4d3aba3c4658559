// Selecting devices by pattern and network: pure, table-tested.

#include "device_filter.h"

#include <QtTest>

// Each slot named with _data fills a table that QtTest runs the matching slot against once per
// row, so a new case needs only a new row.
class Device_filter_test : public QObject
{
    Q_OBJECT

private slots:
    void network_text_data();
    void network_text();
    void matches_data();
    void matches();
};

void Device_filter_test::network_text_data()
{
    // A text with accepted false must make set_network return false and leave the filter empty; a
    // true one must make it return true and fill it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("/24") << "192.168.1.0/24" << true;
    // Host bits past the prefix are accepted rather than rejected.
    QTest::newRow("host bits set") << "192.168.1.77/24" << true;
    QTest::newRow("/1") << "128.0.0.0/1" << true;
    // A /0 prefix is refused because it would select every device; match_all is the way to ask for
    // that.
    QTest::newRow("/0: every device is --all") << "0.0.0.0/0" << false;
    // The prefix must be plain decimal digits with no sign, space or leading zero, so /-0, /+24, /
    // 24 and /024 are all refused.
    QTest::newRow("/-0") << "10.0.0.0/-0" << false;
    QTest::newRow("/+24") << "10.0.0.0/+24" << false;
    QTest::newRow("/ 24") << "10.0.0.0/ 24" << false;
    QTest::newRow("/024") << "10.0.0.0/024" << false;
    // Octets with leading zeros are read as decimal, so 010 means ten; the matches rows below
    // check the network this gives.
    QTest::newRow("leading zero octet is decimal") << "010.0.0.0/8" << true;
    QTest::newRow("/32") << "10.0.0.1/32" << true;
    QTest::newRow("no prefix") << "192.168.1.0" << false;
    QTest::newRow("prefix 33") << "192.168.1.0/33" << false;
    QTest::newRow("negative prefix") << "192.168.1.0/-1" << false;
    QTest::newRow("mask as prefix") << "192.168.1.0/255.255.255.0" << false;
    QTest::newRow("octet 256") << "192.168.256.0/24" << false;
    // Only the full four-octet form is accepted, so 10.1/16 is refused.
    QTest::newRow("short form") << "10.1/16" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("name") << "plant/24" << false;
}

void Device_filter_test::network_text()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Each row builds a new filter, so no state carries over between rows.
    Device_filter filter;
    QCOMPARE(filter.set_network(text), accepted);
    // A refused network must leave the filter empty, and an accepted one must make it non-empty.
    QCOMPARE(filter.is_empty(), !accepted);
}

void Device_filter_test::matches_data()
{
    // With all set, match_all is called; an empty pattern or network means that criterion is not
    // given.
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matched");
    const QString ip = QStringLiteral("192.168.1.50");
    // A filter with no criteria matches nothing, not everything.
    QTest::newRow("nothing given") << false << ""
                                   << "" << ip << "Line 3" << false;
    QTest::newRow("all") << true << ""
                         << "" << ip << "Line 3" << true;
    // Name patterns are globs: * for any run, ? for exactly one character, [..] and [!..] for
    // classes; they must match the whole name and are case-sensitive.
    QTest::newRow("pattern *") << false << "Line*"
                               << "" << ip << "Line 3" << true;
    QTest::newRow("pattern, other name") << false << "Line*"
                                         << "" << ip << "Boiler" << false;
    QTest::newRow("pattern ?") << false << "Line ?"
                               << "" << ip << "Line 3" << true;
    QTest::newRow("pattern ? needs one") << false << "Line ?"
                                         << "" << ip << "Line 30" << false;
    QTest::newRow("pattern class") << false << "Line [1-3]"
                                   << "" << ip << "Line 2" << true;
    QTest::newRow("pattern is whole") << false << "Line"
                                      << "" << ip << "Line 3" << false;
    QTest::newRow("pattern is case-sensitive") << false << "line*"
                                               << "" << ip << "Line 3" << false;
    // * also matches a slash, so names are not split into path parts.
    QTest::newRow("pattern with slash") << false << "A/*"
                                        << "" << ip << "A/B" << true;
    QTest::newRow("empty name, *") << false << "*"
                                   << "" << ip << "" << true;
    QTest::newRow("pattern negated class") << false << "Line [!3]"
                                           << "" << ip << "Line 3" << false;
    QTest::newRow("dot is itself") << false << "A.B"
                                   << "" << ip << "AxB" << false;
    // A bracket that never closes is taken as a literal character.
    QTest::newRow("unclosed bracket is itself") << false << "A["
                                                << "" << ip << "A[" << true;
    QTest::newRow("in network") << false << ""
                                << "192.168.1.0/24" << ip << "x" << true;
    QTest::newRow("outside network") << false << ""
                                     << "192.168.2.0/24" << ip << "x" << false;
    // Read as octal, 010 would be the eight network.
    QTest::newRow("010/8 is the ten network") << false << ""
                                              << "010.0.0.0/8"
                                              << "10.1.2.3"
                                              << "x" << true;
    QTest::newRow("010/8 is not the eight network") << false << ""
                                                    << "010.0.0.0/8"
                                                    << "8.1.2.3"
                                                    << "x" << false;
    // A device address that is not four dotted octets never matches a network.
    QTest::newRow("device address not dotted") << false << ""
                                               << "10.0.0.0/8"
                                               << "10.1.2"
                                               << "x" << false;
    QTest::newRow("network edge") << false << ""
                                  << "192.168.1.48/30"
                                  << "192.168.1.51"
                                  << "x" << true;
    QTest::newRow("past network edge") << false << ""
                                       << "192.168.1.48/30"
                                       << "192.168.1.52"
                                       << "x" << false;
    // When both are given, both the pattern and the network must match.
    QTest::newRow("pattern and network") << false << "Fresh*"
                                         << "192.168.1.0/24" << ip << "Fresh 1" << true;
    QTest::newRow("pattern but not network") << false << "Fresh*"
                                             << "10.0.0.0/8" << ip << "Fresh 1" << false;
    // match_all does not override a network: the device still has to be inside it.
    QTest::newRow("all and network") << true << ""
                                     << "10.0.0.0/8" << ip << "x" << false;
}

void Device_filter_test::matches()
{
    QFETCH(bool, all);
    QFETCH(QString, pattern);
    QFETCH(QString, network);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(bool, matched);
    Device_filter filter;
    if (all)
        filter.match_all();
    // The pattern is set even when it is empty, so an empty pattern must act as no name criterion;
    // the all and in network rows depend on this.
    filter.set_name_pattern(pattern);
    // Empty text is refused by set_network, so it is only called when a network is given. QVERIFY
    // makes a mistyped table network fail the row instead of silently giving an empty filter.
    if (!network.isEmpty())
        QVERIFY(filter.set_network(network));
    QCOMPARE(filter.matches(address, name), matched);
}

// No widgets are created, so a non-GUI application is enough.
QTEST_GUILESS_MAIN(Device_filter_test)
#include "tst_device_filter.moc"
