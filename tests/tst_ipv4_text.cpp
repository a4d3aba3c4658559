// The one reader of dotted IPv4 text and of NETWORK/PREFIX: what it takes, what it refuses,
// and that leading zeros are decimal.
#include "ipv4_text.h"

#include <QtTest>

// Each check is a data-driven pair: the slot ending in _data declares named columns and adds rows,
// and QtTest then runs the slot with the same name once for each row, where QFETCH pulls that
// row's values by column name.
class TestIpv4Text : public QObject
{
    Q_OBJECT

private slots:
    void read_ipv4_values_data();
    void read_ipv4_values();
    void ipv4_text_values_data();
    void ipv4_text_values();
    void has_ipv4_form_values_data();
    void has_ipv4_form_values();
    void read_ipv4_network_values_data();
    void read_ipv4_network_values();
    void network_contains_data();
    void network_contains();
};

namespace {

// Rows that every reader refuses: not the dotted form at all.
void add_malformed_rows()
{
    // Only the two columns text and form are filled here, so this may be called only from a _data
    // slot that has declared exactly those two columns, in that order, as
    // has_ipv4_form_values_data does; through has_ipv4_form_values each row here is also fed to
    // both readers.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("three parts") << QStringLiteral("10.1.2") << false;
    QTest::newRow("two parts") << QStringLiteral("10.1") << false;
    QTest::newRow("one number") << QStringLiteral("167772161") << false;
    QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5") << false;
    QTest::newRow("empty part") << QStringLiteral("1..2.3") << false;
    QTest::newRow("trailing dot") << QStringLiteral("1.2.3.4.") << false;
    QTest::newRow("leading dot") << QStringLiteral(".1.2.3.4") << false;
    // The value is ten, as 010 is below, but four digits break the form: a part may have at most
    // three digits, whatever they add up to.
    QTest::newRow("four-digit part") << QStringLiteral("0010.1.1.1") << false;
    QTest::newRow("leading space") << QStringLiteral(" 1.2.3.4") << false;
    QTest::newRow("trailing space") << QStringLiteral("1.2.3.4 ") << false;
    QTest::newRow("space in a part") << QStringLiteral("1.2. 3.4") << false;
    QTest::newRow("trailing newline") << QStringLiteral("1.2.3.4\n") << false;
    QTest::newRow("plus sign") << QStringLiteral("+1.2.3.4") << false;
    QTest::newRow("minus sign") << QStringLiteral("1.2.3.-4") << false;
    QTest::newRow("hex part") << QStringLiteral("0x1.2.3.4") << false;
    QTest::newRow("letter") << QStringLiteral("1.2.3.a") << false;
    QTest::newRow("commas") << QStringLiteral("1,2,3,4") << false;
    // Only the ASCII digits 0 to 9 count. Digits of other scripts are decimal digits in Unicode
    // too, yet they must be refused.
    QTest::newRow("arabic-indic digits")
        << QString::fromUtf8("\xd9\xa1.\xd9\xa2.\xd9\xa3.\xd9\xa4") << false;
    QTest::newRow("fullwidth digits")
        << QString::fromUtf8("\xef\xbc\x91.\xef\xbc\x92.\xef\xbc\x93.\xef\xbc\x94") << false;
    QTest::newRow("nul inside") << QString::fromLatin1("1.2.3.4\0", 8) << false;
}

} // namespace

void TestIpv4Text::read_ipv4_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<quint32>("address");

    // The first octet lands in the top byte: c0 is 192, a8 is 168, 01 is 1 and 32 is 50, which
    // gives 0xc0a80132.
    QTest::newRow("192.168.1.50") << QStringLiteral("192.168.1.50") << true << 0xc0a80132u;
    QTest::newRow("all zero") << QStringLiteral("0.0.0.0") << true << 0u;
    QTest::newRow("all 255") << QStringLiteral("255.255.255.255") << true << 0xffffffffu;
    // Read as decimal, the first part is 10, so the value is 0x0a000001; an octal reading would
    // give 0x08000001 instead.
    QTest::newRow("010 is ten, not octal eight")
        << QStringLiteral("010.0.0.1") << true << 0x0a000001u;
    // Every part is decimal despite its zeros: 1, 2, 3 and 10, so the last byte is 0x0a.
    QTest::newRow("leading zeros everywhere")
        << QStringLiteral("001.002.003.010") << true << 0x0102030au;
    // Digits 8 and 9 can't appear in an octal number, so they must not make the part invalid; read
    // as decimal they give the bytes 0x08 and 0x09.
    QTest::newRow("008 is eight, not a bad octal")
        << QStringLiteral("192.168.008.009") << true << 0xc0a80809u;
    // The form is fine, with four parts of at most three digits, but 256 doesn't fit in one octet,
    // so only the range check refuses it.
    QTest::newRow("octet 256") << QStringLiteral("10.0.0.256") << false << 0u;
    QTest::newRow("octet 999") << QStringLiteral("999.1.1.1") << false << 0u;

    // Refused rows still need a value in the address column. read_ipv4_values compares that column
    // only when the text was read.
    const auto add_refused
        = [](const char *name, const QString &text) { QTest::newRow(name) << text << false << 0u; };
    add_refused("empty", QString());
    add_refused("three parts", QStringLiteral("10.1.2"));
    add_refused("four-digit part", QStringLiteral("0010.1.1.1"));
    add_refused("plus sign", QStringLiteral("+1.2.3.4"));
    add_refused("trailing space", QStringLiteral("1.2.3.4 "));
    add_refused("hex part", QStringLiteral("0x1.2.3.4"));
}

void TestIpv4Text::read_ipv4_values()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(quint32, address);
    const std::optional<quint32> value = read_ipv4(text);
    QCOMPARE(value.has_value(), read);
    // The address is compared only when a value came back; dereferencing an empty optional would
    // be undefined.
    if (read)
        QCOMPARE(*value, address);
}

void TestIpv4Text::ipv4_text_values_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("text");

    QTest::newRow("192.168.1.50") << 0xc0a80132u << QStringLiteral("192.168.1.50");
    QTest::newRow("zero") << 0u << QStringLiteral("0.0.0.0");
    QTest::newRow("all ones") << 0xffffffffu << QStringLiteral("255.255.255.255");
    QTest::newRow("no leading zeros") << 0x0a000001u << QStringLiteral("10.0.0.1");
}

void TestIpv4Text::ipv4_text_values()
{
    QFETCH(quint32, address);
    QFETCH(QString, text);
    // Both directions are checked in one row: the value printed as text, and that text read back
    // to the same value, so the printer and the reader agree on octet order.
    QCOMPARE(ipv4_text(address), text);
    QCOMPARE(read_ipv4(text), std::optional<quint32>(address));
}

void TestIpv4Text::has_ipv4_form_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("form");

    // The form alone, without the range.
    QTest::newRow("999.1.1.1") << QStringLiteral("999.1.1.1") << true;
    // Leading zeros are part of the form; only a fourth digit breaks it, as in the malformed
    // "0010" row.
    QTest::newRow("leading zeros") << QStringLiteral("001.002.003.004") << true;
    QTest::newRow("address") << QStringLiteral("192.168.1.50") << true;
    // The malformed rows expect form to be false, so each of them also goes through the refusal
    // checks in has_ipv4_form_values.
    add_malformed_rows();
}

void TestIpv4Text::has_ipv4_form_values()
{
    QFETCH(QString, text);
    QFETCH(bool, form);
    QCOMPARE(has_ipv4_form(text), form);
    if (!form) {
        QVERIFY(!read_ipv4(text));
        QVERIFY(!read_ipv4_network(text + QStringLiteral("/24")));
    }
}

void TestIpv4Text::read_ipv4_network_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("prefix");

    QTest::newRow("/24") << QStringLiteral("192.168.1.0/24") << true << 0xc0a80100u << 24;
    // The reader keeps the host bits: .77 stays as 0x4d in the address and isn't masked down to
    // .0. Only contains ignores them, as the network_contains rows show.
    QTest::newRow("host bits set")
        << QStringLiteral("192.168.1.77/24") << true << 0xc0a8014du << 24;
    QTest::newRow("/1") << QStringLiteral("128.0.0.0/1") << true << 0x80000000u << 1;
    QTest::newRow("/32") << QStringLiteral("10.0.0.1/32") << true << 0x0a000001u << 32;
    QTest::newRow("/8 of 010 is ten") << QStringLiteral("010.0.0.0/8") << true << 0x0a000000u << 8;
    // A two-digit prefix with a leading zero is read as decimal 5. The "/024" row shows that three
    // digits are refused even when their value would fit.
    QTest::newRow("/05 is five") << QStringLiteral("8.0.0.0/05") << true << 0x08000000u << 5;

    const auto add_refused = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromLatin1(text) << false << 0u << 0;
    };
    // A prefix of zero is refused however it is spelled: as 0, as 00 or as -0.
    add_refused("/0: use every device instead", "0.0.0.0/0");
    add_refused("/00", "0.0.0.0/00");
    add_refused("/-0", "10.0.0.0/-0");
    add_refused("/+24", "10.0.0.0/+24");
    add_refused("/ 24", "10.0.0.0/ 24");
    add_refused("/24 and a space", "10.0.0.0/24 ");
    add_refused("/024: three digits", "10.0.0.0/024");
    // A prefix counts mask bits out of 32, so 33 and above can't be a mask.
    add_refused("/33", "10.0.0.0/33");
    add_refused("/99", "10.0.0.0/99");
    add_refused("negative prefix", "10.0.0.0/-1");
    add_refused("hex prefix", "10.0.0.0/0x8");
    add_refused("empty prefix", "10.0.0.0/");
    add_refused("no prefix", "10.0.0.0");
    add_refused("two slashes", "10.0.0.0/8/8");
    // Only a prefix length follows the slash; a dotted mask in that place is refused rather than
    // turned into a length.
    add_refused("mask as prefix", "192.168.1.0/255.255.255.0");
    add_refused("octet 256", "192.168.256.0/24");
    add_refused("short form", "10.1/16");
    add_refused("no address", "/24");
    add_refused("name", "plant/24");
    add_refused("empty", "");
}

void TestIpv4Text::read_ipv4_network_values()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(quint32, address);
    QFETCH(int, prefix);
    const std::optional<Ipv4_network> network = read_ipv4_network(text);
    // has_value is compared first; the fields are read only when a network came back.
    QCOMPARE(network.has_value(), read);
    if (read) {
        QCOMPARE(network->address, address);
        QCOMPARE(network->prefix, prefix);
    }
}

void TestIpv4Text::network_contains_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inside");

    QTest::newRow("inside /24") << QStringLiteral("192.168.1.0/24")
                                << QStringLiteral("192.168.1.50") << true;
    QTest::newRow("outside /24") << QStringLiteral("192.168.1.0/24")
                                 << QStringLiteral("192.168.2.50") << false;
    QTest::newRow("host bits of the network ignored")
        << QStringLiteral("192.168.1.77/24") << QStringLiteral("192.168.1.1") << true;
    QTest::newRow("/32 is one address")
        << QStringLiteral("10.0.0.1/32") << QStringLiteral("10.0.0.1") << true;
    QTest::newRow("/32 nothing beside it")
        << QStringLiteral("10.0.0.1/32") << QStringLiteral("10.0.0.2") << false;
    // /1 compares only the top bit: 255 (0xff) has it set, like 128, while 127 (0x7f) does not.
    QTest::newRow("/1 upper half")
        << QStringLiteral("128.0.0.0/1") << QStringLiteral("255.1.1.1") << true;
    QTest::newRow("/1 not the lower half")
        << QStringLiteral("128.0.0.0/1") << QStringLiteral("127.1.1.1") << false;
    // Read as octal, 010 would be 8 and take 8.1.2.3 in.
    QTest::newRow("010/8 is the ten network")
        << QStringLiteral("010.0.0.0/8") << QStringLiteral("10.1.2.3") << true;
    QTest::newRow("010/8 is not the eight network")
        << QStringLiteral("010.0.0.0/8") << QStringLiteral("8.1.2.3") << false;
}

void TestIpv4Text::network_contains()
{
    QFETCH(QString, network);
    QFETCH(QString, address);
    QFETCH(bool, inside);
    const std::optional<Ipv4_network> read = read_ipv4_network(network);
    // Both texts must read before contains is asked; QVERIFY stops the row first, so an empty
    // optional is never dereferenced.
    QVERIFY(read);
    const std::optional<quint32> host = read_ipv4(address);
    QVERIFY(host);
    QCOMPARE(read->contains(*host), inside);
}

// The tests need no widgets, so the generated main runs them without a GUI application.
QTEST_GUILESS_MAIN(TestIpv4Text)
#include "tst_ipv4_text.moc"
