// The configuration block and the pieces frames are made of: field encoders, the checksum,
// the decoders of every field the settings panel shows, and the serial payload. Blocks are
// built by hand, byte by byte, at the offsets of the device's 260-byte record.
#include "config_block.h"

#include <QString>
#include <QtTest>

#include <stdexcept>

namespace {

// A block of zero bytes with the given bytes (as hex) written at a byte offset.
QString block_with(int byte_offset, const QString &hex)
{
    // 520 hex digits make the 260-byte record, so byte n starts at digit 2n (byte 67 at digit
    // 134). replace overwrites in place, so the block keeps 520 digits as long as the hex ends
    // inside it.
    QString block(520, u'0'); // 260 bytes
    block.replace(2 * byte_offset, hex.size(), hex);
    return block;
}

// The same at a digit position, for values that straddle a byte boundary.
QString block_with_digits(int digit, const QString &hex)
{
    // Unlike block_with, the position here counts hex digits, so an odd digit puts the value half
    // a byte off: digit 135 lands one digit inside the field of byte 67.
    QString block(520, u'0'); // 260 bytes
    block.replace(digit, hex.size(), hex);
    return block;
}

} // namespace

// Data-driven Qt test: each slot ending in _data fills a table of rows, and QtTest runs the slot
// of the same name once per row, fetching the columns by name and type with QFETCH.
class TestConfigBlock : public QObject
{
    Q_OBJECT

private slots:
    void text_to_hex_field_values_data();
    void text_to_hex_field_values();
    void text_to_hex_field_refuses_long_encodings_data();
    void text_to_hex_field_refuses_long_encodings();

    void ipv4_to_hex_values_data();
    void ipv4_to_hex_values();

    void reverse_hex_bytes_values_data();
    void reverse_hex_bytes_values();
    void reverse_hex_bytes_refuses_other_lengths_data();
    void reverse_hex_bytes_refuses_other_lengths();

    void frame_checksum_values_data();
    void frame_checksum_values();

    void ip_allocation_decoding_data();
    void ip_allocation_decoding();
    void address_decoding_data();
    void address_decoding();
    void block_ip_address_hex_is_first_octet_first();
    void baud_rate_decoding_data();
    void baud_rate_decoding();
    void flow_control_decoding_data();
    void flow_control_decoding();
    void work_mode_decoding_data();
    void work_mode_decoding();

    void serial_payload_values_data();
    void serial_payload_values();
    void serial_payload_refuses_indices_outside_lists_data();
    void serial_payload_refuses_indices_outside_lists();
};

// The width counts UTF-8 bytes, not characters, so three two-byte characters fill 6 exactly.
// Shorter text is padded with zero bytes up to the width, and the field is two lower-case digits
// per byte: "abc" in 6 gives 616263 followed by three 00 bytes.
void TestConfigBlock::text_to_hex_field_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("field");

    QTest::newRow("abc in 6") << QStringLiteral("abc") << 6 << QStringLiteral("616263000000");
    QTest::newRow("empty in 6") << QString() << 6 << QStringLiteral("000000000000");
    QTest::newRow("6 ascii fill the field")
        << QStringLiteral("plomb1") << 6 << QStringLiteral("706c6f6d6231");
    QTest::newRow("two-byte characters filling 6 bytes")
        << QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9") << 6 << QStringLiteral("c3a9c3a9c3a9");
    QTest::newRow("three-byte characters filling 6 bytes")
        << QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac") << 6 << QStringLiteral("e282ace282ac");
    QTest::newRow("name Lab in 16")
        << QStringLiteral("Lab") << 16 << QStringLiteral("4c6162") + QString(26, u'0');
    QTest::newRow("16 ascii in 16") << QStringLiteral("ABCDEFGHIJKLMNOP") << 16
                                    << QStringLiteral("4142434445464748494a4b4c4d4e4f50");
}

void TestConfigBlock::text_to_hex_field_values()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, field);
    // Each row runs both the encoder and the check, so fits_field must agree with
    // text_to_hex_field on every text that encodes.
    QCOMPARE(text_to_hex_field(text, width), field);
    QVERIFY(fits_field(text, width));
}

// Every row is at least one byte too long once encoded. "3 two-byte characters and one more" is 4
// characters but 7 bytes, so a count of characters would let it through where a count of bytes
// refuses it.
void TestConfigBlock::text_to_hex_field_refuses_long_encodings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::newRow("7 ascii in 6") << QStringLiteral("abcdefg") << 6;
    QTest::newRow("4 characters, 8 bytes, in 6")
        << QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9") << 6;
    QTest::newRow("3 two-byte characters and one more in 6")
        << QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9x") << 6;
    QTest::newRow("3 characters, 9 bytes, in 6")
        << QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac") << 6;
    QTest::newRow("17 ascii in 16") << QStringLiteral("ABCDEFGHIJKLMNOPQ") << 16;
    QTest::newRow("9 characters, 18 bytes, in 16")
        << QString::fromUtf8("\xc3\xa9").repeated(9) << 16;
}

void TestConfigBlock::text_to_hex_field_refuses_long_encodings()
{
    // A longer encoding would shift every field after it: refused, never cut.
    QFETCH(QString, text);
    QFETCH(int, width);
    // The two calls agree: fits_field says no and the encoder throws std::length_error for the
    // same input, so a caller can check first instead of catching.
    QVERIFY(!fits_field(text, width));
    QVERIFY_THROWS_EXCEPTION(std::length_error, text_to_hex_field(text, width));
}

void TestConfigBlock::ipv4_to_hex_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");

    QTest::newRow("192.168.1.5") << QStringLiteral("192.168.1.5") << QStringLiteral("c0a80105");
    QTest::newRow("all zero") << QStringLiteral("0.0.0.0") << QStringLiteral("00000000");
    QTest::newRow("all 255") << QStringLiteral("255.255.255.255") << QStringLiteral("ffffffff");
    QTest::newRow("leading zeros")
        << QStringLiteral("001.002.003.010") << QStringLiteral("0102030a");
    QTest::newRow("octet 256") << QStringLiteral("10.0.0.256") << QString();
    QTest::newRow("three parts") << QStringLiteral("1.2.3") << QString();
    QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5") << QString();
    QTest::newRow("octet 300 first") << QStringLiteral("300.1.1.1") << QString();
    QTest::newRow("letters") << QStringLiteral("a.b.c.d") << QString();
    QTest::newRow("empty part") << QStringLiteral("1..2.3") << QString();
    QTest::newRow("negative part") << QStringLiteral("-1.0.0.0") << QString();
    QTest::newRow("space in a part") << QStringLiteral("1.2.3. 4") << QString();
    QTest::newRow("hex part") << QStringLiteral("0x1.2.3.4") << QString();
    // Leading zeros are read as decimal, so 010 is ten and gives 0a, not octal 8.
    QTest::newRow("010 is ten") << QStringLiteral("010.0.0.8") << QStringLiteral("0a000008");
    // The four-digit part is refused for its length, even though 0001 is a valid value.
    QTest::newRow("four-digit part") << QStringLiteral("0001.2.3.4") << QString();
    QTest::newRow("plus sign") << QStringLiteral("+1.2.3.4") << QString();
    QTest::newRow("trailing newline") << QStringLiteral("1.2.3.4\n") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestConfigBlock::ipv4_to_hex_values()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(ipv4_to_hex(text), hex);
}

// Reversal swaps whole bytes, two digits at a time, so c0a80105 becomes 0501a8c0, the
// last-octet-first order the block stores addresses in. Applying it twice gives back the input.
void TestConfigBlock::reverse_hex_bytes_values_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("reversed");

    QTest::newRow("192.168.1.5 as stored")
        << QStringLiteral("c0a80105") << QStringLiteral("0501a8c0");
    QTest::newRow("back again") << QStringLiteral("0501a8c0") << QStringLiteral("c0a80105");
    QTest::newRow("pairs, not digits") << QStringLiteral("12345678") << QStringLiteral("78563412");
}

void TestConfigBlock::reverse_hex_bytes_values()
{
    QFETCH(QString, hex);
    QFETCH(QString, reversed);
    QCOMPARE(reverse_hex_bytes(hex), reversed);
}

// Only input of exactly 8 digits is accepted; anything else throws std::invalid_argument. The
// empty row is what ipv4_to_hex returns for a bad address, so a failed encoding stops here with an
// exception instead of being passed on.
void TestConfigBlock::reverse_hex_bytes_refuses_other_lengths_data()
{
    QTest::addColumn<QString>("hex");

    QTest::newRow("empty: an address that did not encode") << QString();
    QTest::newRow("6 digits") << QStringLiteral("c0a801");
    QTest::newRow("10 digits") << QStringLiteral("c0a8010500");
}

void TestConfigBlock::reverse_hex_bytes_refuses_other_lengths()
{
    QFETCH(QString, hex);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, reverse_hex_bytes(hex));
}

// The checksum is the sum of every byte after the first, modulo 256, as two lower-case hex digits.
// ff 13 03 plus zeros gives 0x13 + 0x03 = 0x16. ff 2E 10 0e gives 0x2e + 0x10 + 0x0e = 0x4c,
// reading upper-case digits as hex. ff ff 03 sums to 0x102 and keeps 02, and four 0x80 bytes sum
// to 0x200 and keep 00.
void TestConfigBlock::frame_checksum_values_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("checksum");

    QTest::newRow("read command with zero fields")
        << QStringLiteral("ff1303") + QString(36, u'0') << QStringLiteral("16");
    QTest::newRow("discovery request body") << QStringLiteral("ff0101") << QStringLiteral("02");
    QTest::newRow("start byte not counted") << QStringLiteral("ff") << QStringLiteral("00");
    QTest::newRow("upper and lower case") << QStringLiteral("ff2E100e") << QStringLiteral("4c");
    QTest::newRow("sum wraps modulo 256") << QStringLiteral("ffff03") << QStringLiteral("02");
    QTest::newRow("zero modulo 256") << QStringLiteral("ff80808080") << QStringLiteral("00");
}

void TestConfigBlock::frame_checksum_values()
{
    QFETCH(QString, frame);
    QFETCH(QString, checksum);
    QCOMPARE(frame_checksum(frame), checksum);
}

// Byte 3 of the block decides the allocation: 0x40 reads as DHCP, returned as "00", and every
// other row reads as static, "80". 0x41 has the 0x40 bit set yet reads static, so the rows require
// the whole byte to equal 0x40 rather than a bit test.
void TestConfigBlock::ip_allocation_decoding_data()
{
    QTest::addColumn<QString>("byte");
    QTest::addColumn<QString>("allocation");

    QTest::newRow("0x40 is DHCP") << QStringLiteral("40") << QStringLiteral("00");
    QTest::newRow("0x00 is static") << QStringLiteral("00") << QStringLiteral("80");
    QTest::newRow("0x80 is static") << QStringLiteral("80") << QStringLiteral("80");
    QTest::newRow("0x41 is static") << QStringLiteral("41") << QStringLiteral("80");
    QTest::newRow("0x04 is static") << QStringLiteral("04") << QStringLiteral("80");
}

void TestConfigBlock::ip_allocation_decoding()
{
    QFETCH(QString, byte);
    QFETCH(QString, allocation);
    QCOMPARE(decode_ip_allocation(block_with(3, byte)), allocation);
}

void TestConfigBlock::address_decoding_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("mask");

    // Stored last octet first: c0 00 a8 c0 reads 192.168.0.192.
    QTest::newRow("address 192.168.0.192")
        << block_with(9, QStringLiteral("c000a8c0")) << QStringLiteral("192.168.0.192")
        << QStringLiteral("0.0.0.0") << QStringLiteral("0.0.0.0");
    QTest::newRow("address 192.168.0.1")
        << block_with(9, QStringLiteral("0100a8c0")) << QStringLiteral("192.168.0.1")
        << QStringLiteral("0.0.0.0") << QStringLiteral("0.0.0.0");
    QTest::newRow("all three fields") << block_with(9,
        QStringLiteral("3201a8c0"
                       "0101a8c0"
                       "00ffffff")) << QStringLiteral("192.168.1.50")
                                      << QStringLiteral("192.168.1.1")
                                      << QStringLiteral("255.255.255.0");
    QTest::newRow("gateway alone")
        << block_with(13, QStringLiteral("fe00000a")) << QStringLiteral("0.0.0.0")
        << QStringLiteral("10.0.0.254") << QStringLiteral("0.0.0.0");
    QTest::newRow("mask alone") << block_with(17, QStringLiteral("0000f0ff"))
                                << QStringLiteral("0.0.0.0") << QStringLiteral("0.0.0.0")
                                << QStringLiteral("255.240.0.0");
}

void TestConfigBlock::address_decoding()
{
    QFETCH(QString, block);
    QFETCH(QString, address);
    QFETCH(QString, gateway);
    QFETCH(QString, mask);
    QCOMPARE(decode_ip_address(block), address);
    QCOMPARE(decode_default_gateway(block), gateway);
    QCOMPARE(decode_subnet_mask(block), mask);
}

// block_ip_address_hex reads the same bytes 9-12 as decode_ip_address but gives them back as hex
// in written order, the form ipv4_to_hex produces.
void TestConfigBlock::block_ip_address_hex_is_first_octet_first()
{
    // 192.168.1.5 is stored as 05 01 a8 c0.
    QCOMPARE(block_ip_address_hex(block_with(9, QStringLiteral("0501a8c0"))),
        QStringLiteral("c0a80105"));
}

// Only digits 134 to 141 are read. Rows with the digits elsewhere read 0, and a block cut short of
// the field or a field with non-hex digits reads 0 with index -1, not a partial number. Only the
// two listed rates map to index 0 or 1; 0 and the largest 32-bit number both map to -1.
void TestConfigBlock::baud_rate_decoding_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<int>("index");

    // Bytes 67-70, a 32-bit little-endian number of bits per second; the index is its
    // place in the list 9600, 115200, or -1 for a rate outside it.
    QTest::newRow("9600 in its field") << block_with(67, QStringLiteral("80250000")) << 9600u << 0;
    QTest::newRow("115200 in its field")
        << block_with(67, QStringLiteral("00c20100")) << 115200u << 1;
    QTest::newRow("115200 in capitals")
        << block_with(67, QStringLiteral("00C20100")) << 115200u << 1;
    QTest::newRow("19200 is no listed rate")
        << block_with(67, QStringLiteral("004b0000")) << 19200u << -1;
    QTest::newRow("38400 is no listed rate")
        << block_with(67, QStringLiteral("00960000")) << 38400u << -1;
    QTest::newRow("largest number")
        << block_with(67, QStringLiteral("ffffffff")) << 0xffffffffu << -1;
    QTest::newRow("9600 stored big-endian is no rate")
        << block_with(67, QStringLiteral("00002580")) << 0x80250000u << -1;
    QTest::newRow("zero field") << block_with(0, QString()) << 0u << -1;
    // The same digits outside the field mean nothing.
    QTest::newRow("9600 digits in the name only")
        << block_with(21, QStringLiteral("80250000")) << 0u << -1;
    QTest::newRow("9600 digits in the unread rest")
        << block_with(200, QStringLiteral("80250000")) << 0u << -1;
    // Digit 41 is the second half of byte 20, so the value covers parts of bytes 20 to 24 and
    // misses the field entirely.
    QTest::newRow("9600 digits across a byte boundary")
        << block_with_digits(41, QStringLiteral("80250000")) << 0u << -1;
    // Field digits 134-141 then hold 0 followed by 8025000, the bytes 08 02 50 00, which read
    // little-endian give 0x00500208.
    QTest::newRow("9600 digits one digit into the field")
        << block_with_digits(135, QStringLiteral("80250000")) << 0x00500208u << -1;
    // Address bytes 9-12 hold the 9600 digits while digits 134-141 hold 115200, so the rate must
    // come from its fixed offset and not from the first place a listed rate's digits appear.
    QTest::newRow("115200 field beside 9600 digits in the address")
        << block_with(9, QStringLiteral("80250000")).replace(134, 8, QStringLiteral("00c20100"))
        << 115200u << 1;
    QTest::newRow("field not hex") << block_with(67, QStringLiteral("8025zz00")) << 0u << -1;
    // 140 digits stop two digits short of the field's last byte, which spans digits 140-141.
    QTest::newRow("block ending inside the field")
        << block_with(67, QStringLiteral("80250000")).left(140) << 0u << -1;
}

void TestConfigBlock::baud_rate_decoding()
{
    QFETCH(QString, block);
    QFETCH(quint32, rate);
    QFETCH(int, index);
    QCOMPARE(decode_baud_rate(block), rate);
    QCOMPARE(decode_baud_rate_index(block), index);
}

// Byte 74 is read by its low hex digit only: 1 or 0 is none (0), 3 is hardware (1), 5 is RS-485
// (2), and any other low digit, such as 7, falls back to none. The high digit is ignored, so 0x13
// reads like 0x03 and 0x30 like 0x00.
void TestConfigBlock::flow_control_decoding_data()
{
    QTest::addColumn<QString>("byte");
    QTest::addColumn<int>("index");

    QTest::newRow("0x01 none") << QStringLiteral("01") << 0;
    QTest::newRow("0x00 none") << QStringLiteral("00") << 0;
    QTest::newRow("0x03 hardware") << QStringLiteral("03") << 1;
    QTest::newRow("0x13 hardware: low digit counts") << QStringLiteral("13") << 1;
    QTest::newRow("0x05 rs485") << QStringLiteral("05") << 2;
    QTest::newRow("0x15 rs485: low digit counts") << QStringLiteral("15") << 2;
    QTest::newRow("0x30 none: high digit ignored") << QStringLiteral("30") << 0;
    QTest::newRow("0x07 none") << QStringLiteral("07") << 0;
}

void TestConfigBlock::flow_control_decoding()
{
    QFETCH(QString, byte);
    QFETCH(int, index);
    QCOMPARE(decode_flow_control_index(block_with(74, byte)), index);
}

// Unlike flow control, both digits of byte 118 count, so 0x13 reads 19. Both decoders return the
// raw byte even past the end of the list (7, 10 or 255), so checking it against the list is left
// to the caller; only a byte that is not readable gives -1.
void TestConfigBlock::work_mode_decoding_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("mode");

    // The whole byte 118; the list index is the byte, and 5 or more is outside the list.
    QTest::newRow("0x00 udp") << block_with(118, QStringLiteral("00")) << 0;
    QTest::newRow("0x03 tcp server") << block_with(118, QStringLiteral("03")) << 3;
    QTest::newRow("0x04 httpd client") << block_with(118, QStringLiteral("04")) << 4;
    QTest::newRow("0x07 read as 7") << block_with(118, QStringLiteral("07")) << 7;
    QTest::newRow("0x0a read as 10") << block_with(118, QStringLiteral("0a")) << 10;
    QTest::newRow("0x0F read as 15") << block_with(118, QStringLiteral("0F")) << 15;
    QTest::newRow("0x13: the high digit counts") << block_with(118, QStringLiteral("13")) << 19;
    QTest::newRow("0xff") << block_with(118, QStringLiteral("ff")) << 255;
    QTest::newRow("byte not hex") << block_with(118, QStringLiteral("0z")) << -1;
    // 237 digits keep only the first digit of byte 118, which spans digits 236-237.
    QTest::newRow("block ending inside the byte")
        << block_with(118, QStringLiteral("03")).left(237) << -1;
}

void TestConfigBlock::work_mode_decoding()
{
    QFETCH(QString, block);
    QFETCH(int, mode);
    QCOMPARE(decode_work_mode(block), mode);
    QCOMPARE(decode_work_mode_index(block), mode);
}

// The payload is the block from byte 67 through byte 129: 63 bytes, or 126 digits. It holds the
// 4-byte rate, then 08 01 01 and the flow-control byte at 74, the constant middle, the work-mode
// byte at 118, and 11 constant tail bytes. Indices map to the encodings the decoders read: baud 0
// or 1 gives 9600 or 115200 little-endian, flow control 0, 1 and 2 give 01, 03 and 05, and the
// work-mode index is written as the byte itself.
void TestConfigBlock::serial_payload_values_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("work_mode");
    QTest::addColumn<int>("flow_control");
    QTest::addColumn<QString>("payload");

    // Block bytes 75-117 between the flow-control byte and the work-mode byte: four zero
    // bytes, two 16-bit 23s, "192.168.0.201" in ASCII padded to 34 bytes, then 0x09.
    const QString middle = QStringLiteral("00000000"
                                          "1700"
                                          "1700"
                                          "3139322e3136382e302e323031")
        + QString(42, u'0') + QStringLiteral("09");
    const QString tail = QStringLiteral("0000000000008101010101");

    QTest::newRow("115200, tcp server, rs485") << 1 << 3 << 2
                                               << QStringLiteral("00c20100"
                                                                 "08010105")
            + middle + QStringLiteral("03") + tail;
    QTest::newRow("9600, udp, none") << 0 << 0 << 0
                                     << QStringLiteral("80250000"
                                                       "08010101")
            + middle + QStringLiteral("00") + tail;
    QTest::newRow("9600, httpd client, hardware") << 0 << 4 << 1
                                                  << QStringLiteral("80250000"
                                                                    "08010103")
            + middle + QStringLiteral("04") + tail;
    QTest::newRow("115200, udp server, none") << 1 << 2 << 0
                                              << QStringLiteral("00c20100"
                                                                "08010101")
            + middle + QStringLiteral("02") + tail;
}

void TestConfigBlock::serial_payload_values()
{
    QFETCH(int, baud);
    QFETCH(int, work_mode);
    QFETCH(int, flow_control);
    QFETCH(QString, payload);
    // Checks the expected string itself, so a miscounted middle or tail shows up as a wrong row
    // instead of as a puzzling payload mismatch.
    QCOMPARE(payload.size(), 126);
    // The constant pieces may carry upper-case digits; the bytes are what the device sees.
    QCOMPARE(serial_payload(baud, work_mode, flow_control).toLower(), payload);
}

// Any index outside its list gives a null QString rather than a payload. The lists are baud 0-1,
// work mode 0-4 and flow control 0-2.
void TestConfigBlock::serial_payload_refuses_indices_outside_lists_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("work_mode");
    QTest::addColumn<int>("flow_control");

    QTest::newRow("baud -1") << -1 << 0 << 0;
    QTest::newRow("baud 2") << 2 << 0 << 0;
    QTest::newRow("work mode -1") << 0 << -1 << 0;
    QTest::newRow("work mode 5") << 0 << 5 << 0;
    QTest::newRow("work mode 10: two digits") << 0 << 10 << 0;
    QTest::newRow("flow control -1") << 0 << 0 << -1;
    QTest::newRow("flow control 3") << 0 << 0 << 3;
    QTest::newRow("flow control 5: two digits") << 1 << 3 << 5;
}

void TestConfigBlock::serial_payload_refuses_indices_outside_lists()
{
    QFETCH(int, baud);
    QFETCH(int, work_mode);
    QFETCH(int, flow_control);
    QCOMPARE(serial_payload(baud, work_mode, flow_control), QString());
}

QTEST_GUILESS_MAIN(TestConfigBlock)
#include "tst_config_block.moc"
