// The hex text helpers that every frame and every reply goes through. The expected values
// are written out by hand from the byte layouts, never computed with the helpers
// themselves.
#include "hex_text.h"

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <stdexcept>

class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs each slot ending in _data with the slot of the same name without the suffix:
    // the data slot declares columns and rows, and the test slot runs once per row, reading that
    // row's values with QFETCH by column name.
    void hex_to_bytes_values_data();
    void hex_to_bytes_values();
    void hex_to_bytes_refuses_non_hex_data();
    void hex_to_bytes_refuses_non_hex();

    void bytes_to_hex_values_data();
    void bytes_to_hex_values();
    void bytes_to_hex_every_byte_value();

    void byte_to_hex_values_data();
    void byte_to_hex_values();

    void hex_to_ipv4_values_data();
    void hex_to_ipv4_values();

    void cut_at_nul_values_data();
    void cut_at_nul_values();

    void hex_to_text_values_data();
    void hex_to_text_values();

    void decode_name_values_data();
    void decode_name_values();
};

void TestHexText::hex_to_bytes_values_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QByteArray>("bytes");

    // An empty QString must give an empty QByteArray rather than throwing, because no digit in it
    // is bad.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("read command header")
        << QStringLiteral("ff1303") << QByteArray("\xff\x13\x03", 3);
    // Odd length is accepted: the lone last digit becomes a byte of its own, so "abc" gives 0xab
    // then 0x0c and is not refused.
    QTest::newRow("odd length: last digit alone")
        << QStringLiteral("abc") << QByteArray("\xab\x0c", 2);
    QTest::newRow("single digit") << QStringLiteral("7") << QByteArray("\x07", 1);
    QTest::newRow("upper case pair") << QStringLiteral("2E") << QByteArray("\x2e", 1);
    QTest::newRow("upper case inside lower") << QStringLiteral("100E") << QByteArray("\x10\x0e", 2);
    QTest::newRow("mixed case in one pair") << QStringLiteral("aBcD") << QByteArray("\xab\xcd", 2);
    // The length 3 is passed to the QByteArray constructor because the char pointer form stops at
    // the first nul. QCOMPARE then checks that all three bytes, nuls included, come out of the
    // parser.
    QTest::newRow("nul bytes kept") << QStringLiteral("000100") << QByteArray("\x00\x01\x00", 3);
    QTest::newRow("discovery request")
        << QStringLiteral("ff010102") << QByteArray("\xff\x01\x01\x02", 4);
}

void TestHexText::hex_to_bytes_values()
{
    QFETCH(QString, hex);
    QFETCH(QByteArray, bytes);
    QCOMPARE(hex_to_bytes(hex), bytes);
}

void TestHexText::hex_to_bytes_refuses_non_hex_data()
{
    QTest::addColumn<QString>("hex");

    // Every row here must throw std::invalid_argument, including a bad digit that is alone at an
    // odd end and one in a later pair, so the check covers the whole string and not just the first
    // pair.
    QTest::newRow("letter past f") << QStringLiteral("fg");
    QTest::newRow("letter past f first") << QStringLiteral("g0");
    QTest::newRow("bad digit in a later pair") << QStringLiteral("ff13z3");
    QTest::newRow("bad odd last digit") << QStringLiteral("ffg");
    QTest::newRow("bad odd last digit only") << QStringLiteral("x");
    QTest::newRow("space") << QStringLiteral("ff 13");
    QTest::newRow("0x prefix") << QStringLiteral("0xff");
    QTest::newRow("sign") << QStringLiteral("-1");
    // Characters that Unicode counts as digits but that are not ASCII hex must be refused too.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\xd9\xa1\xd9\xa2");
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92");
}

void TestHexText::hex_to_bytes_refuses_non_hex()
{
    QFETCH(QString, hex);
    // QVERIFY_THROWS_EXCEPTION fails the row if the call returns normally or throws some other
    // type.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, hex_to_bytes(hex));
}

void TestHexText::bytes_to_hex_values_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hex");

    QTest::newRow("empty") << QByteArray() << QString();
    // Output is always two lower-case digits a byte, zero-filled: 0x0a prints "0a", never "a" or
    // "0A".
    QTest::newRow("zero filled, lower case")
        << QByteArray("\x00\x0a\xab\xff", 4) << QStringLiteral("000aabff");
    QTest::newRow("text bytes") << QByteArray("Lab") << QStringLiteral("4c6162");
}

void TestHexText::bytes_to_hex_values()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hex);
    QCOMPARE(bytes_to_hex(bytes), hex);
}

// For value 171 the expected digits are digits.at(10) = 'a' and digits.at(11) = 'b', giving "ab".
// Values 128 to 255 become negative chars where char is signed, so a helper that sign-extends
// would print wrong or extra digits.
void TestHexText::bytes_to_hex_every_byte_value()
{
    // Every byte value gives exactly two lower-case digits, whatever its sign as a char.
    QByteArray bytes;
    QString expected;
    const QString digits = QStringLiteral("0123456789abcdef");
    for (int value = 0; value < 256; ++value) {
        bytes.append(char(value));
        expected += digits.at(value / 16);
        expected += digits.at(value % 16);
    }
    QCOMPARE(bytes_to_hex(bytes), expected);
}

void TestHexText::byte_to_hex_values_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hex");

    QTest::newRow("zero") << 0 << QStringLiteral("00");
    QTest::newRow("one digit zero filled") << 10 << QStringLiteral("0a");
    QTest::newRow("largest byte") << 255 << QStringLiteral("ff");
    QTest::newRow("length of a settings frame") << 0x56 << QStringLiteral("56");
    // byte_to_hex keeps its int argument modulo 256: 256 gives "00", 0x1ab gives "ab" and -1 gives
    // "ff".
    QTest::newRow("256 wraps to zero") << 256 << QStringLiteral("00");
    QTest::newRow("above a byte keeps the low byte") << 0x1ab << QStringLiteral("ab");
    QTest::newRow("minus one is 255 modulo 256") << -1 << QStringLiteral("ff");
}

void TestHexText::byte_to_hex_values()
{
    QFETCH(int, value);
    QFETCH(QString, hex);
    QCOMPARE(byte_to_hex(value), hex);
}

void TestHexText::hex_to_ipv4_values_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("address");

    // The four pairs are octets in reading order, printed in decimal: c0 = 192, a8 = 168, 01 = 1,
    // 32 = 50.
    QTest::newRow("first octet first")
        << QStringLiteral("c0a80132") << QStringLiteral("192.168.1.50");
    QTest::newRow("upper case digits")
        << QStringLiteral("C0A80132") << QStringLiteral("192.168.1.50");
    QTest::newRow("zero octets print as 0")
        << QStringLiteral("0a000001") << QStringLiteral("10.0.0.1");
    QTest::newRow("all zero") << QStringLiteral("00000000") << QStringLiteral("0.0.0.0");
    QTest::newRow("all ones") << QStringLiteral("ffffffff") << QStringLiteral("255.255.255.255");
    // Anything but exactly eight hex digits gives an empty string instead of a partial address.
    QTest::newRow("7 digits") << QStringLiteral("c0a8013") << QString();
    QTest::newRow("9 digits") << QStringLiteral("c0a801320") << QString();
    QTest::newRow("empty") << QString() << QString();
    // This row and the next have eight characters, so length alone would pass them; only the digit
    // check rejects them.
    QTest::newRow("signs are no digits") << QStringLiteral("-1-1-1-1") << QString();
    QTest::newRow("blanks are no digits") << QStringLiteral(" a b c d") << QString();
}

void TestHexText::hex_to_ipv4_values()
{
    QFETCH(QString, hex);
    QFETCH(QString, address);
    QCOMPARE(hex_to_ipv4(hex), address);
}

void TestHexText::cut_at_nul_values_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("cut");

    // cut_at_nul looks only at whole byte pairs that start at an even index. It cuts before the
    // first "00" pair and returns the input unchanged when there is none.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no nul") << QStringLiteral("4c6162") << QStringLiteral("4c6162");
    QTest::newRow("nul after text") << QStringLiteral("4c616200000000") << QStringLiteral("4c6162");
    QTest::newRow("first nul decides") << QStringLiteral("4c0062000000") << QStringLiteral("4c");
    QTest::newRow("leading nul") << QStringLiteral("004c61") << QString();
    // Here "00" sits at index 1 and straddles bytes 10 and 0a, so nothing is cut.
    QTest::newRow("zeros across a byte boundary are no nul")
        << QStringLiteral("100a") << QStringLiteral("100a");
    QTest::newRow("zeros at an odd position") << QStringLiteral("a00b") << QStringLiteral("a00b");
    // The pairs are a0, 0b, 00 and c1. The first nul pair starts at index 4, so "a00b" is kept
    // even though "00" also occurs at index 1.
    QTest::newRow("zeros at an odd position, then a nul")
        << QStringLiteral("a00b00c1") << QStringLiteral("a00b");
}

void TestHexText::cut_at_nul_values()
{
    QFETCH(QString, hex);
    QFETCH(QString, cut);
    QCOMPARE(cut_at_nul(hex), cut);
}

void TestHexText::hex_to_text_values_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");

    // U+FFFD is the character that UTF-8 decoding puts in place of invalid input.
    const QChar replacement(0xfffd);

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ascii") << QStringLiteral("4c6162") << QStringLiteral("Lab");
    // The pairs read 4b 'K', then c3 b6 as one two-byte character, then 6c 'l' and 6e 'n'.
    QTest::newRow("two-byte utf-8")
        << QStringLiteral("4bc3b66c6e") << QString::fromUtf8("K\xc3\xb6ln");
    QTest::newRow("upper case digits") << QStringLiteral("4C6162") << QStringLiteral("Lab");
    // Unlike hex_to_bytes, which throws, hex_to_text skips characters that are not hex digits, so
    // "4c-61 62" reads as 4c 61 62.
    QTest::newRow("non-hex characters skipped")
        << QStringLiteral("4c-61 62") << QStringLiteral("Lab");
    // 0xff can never occur in UTF-8, so it becomes one replacement character between "L" and "b".
    QTest::newRow("invalid byte replaced")
        << QStringLiteral("4cff62") << (QStringLiteral("L") + replacement + QStringLiteral("b"));
    // c3 opens a two-byte sequence that the input ends before completing, so it decodes to a
    // replacement character.
    QTest::newRow("cut sequence replaced")
        << QStringLiteral("4cc3") << (QStringLiteral("L") + replacement);
}

void TestHexText::hex_to_text_values()
{
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QCOMPARE(hex_to_text(hex), text);
}

void TestHexText::decode_name_values_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");

    // Each field is 32 digits (16 bytes): "4c6162" plus 26 zeros. The expected names match cutting
    // at the first nul pair and then decoding the rest as UTF-8.
    QTest::newRow("Lab and 13 nuls")
        << QStringLiteral("4c6162") + QString(26, u'0') << QStringLiteral("Lab");
    QTest::newRow("16 bytes without nul")
        << QStringLiteral("4142434445464748494a4b4c4d4e4f50") << QStringLiteral("ABCDEFGHIJKLMNOP");
    QTest::newRow("utf-8 name") << QStringLiteral("4bc3b66c6e") + QString(22, u'0')
                                << QString::fromUtf8("K\xc3\xb6ln");
    // The nul pair right after "4c" drops "626262" even though it is valid text.
    QTest::newRow("text after the first nul ignored")
        << QStringLiteral("4c00626262") + QString(22, u'0') << QStringLiteral("L");
    QTest::newRow("all nul") << QString(32, u'0') << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestHexText::decode_name_values()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QCOMPARE(decode_name(field), name);
}

// QTEST_GUILESS_MAIN builds a main without a GUI application object. Including the moc file
// compiles the meta-object code that the Q_OBJECT class defined in this .cpp needs for its slots
// to run.
QTEST_GUILESS_MAIN(TestHexText)
#include "tst_hex_text.moc"
