// Hex helpers on arbitrary text: the digits of replies and fields arrive from the network,
// so every helper must cope with any length, odd digit counts and non-hex characters.
#include "fuzz_support.h"

#include "config_block.h"
#include "hex_text.h"

#include <stdexcept>

namespace {

// Returns true for an empty text, so an empty input counts as all hex everywhere below.
bool all_hex(const QString &text)
{
    for (QChar c : text) {
        if (!is_hex_digit(c))
            return false;
    }
    return true;
}

int digit_value(QChar c)
{
    // For a single hex digit this yields 0-15, the value a lone trailing digit must take as the
    // last byte.
    return QString(c).toInt(nullptr, 16);
}

void check_hex_to_bytes(const QString &text)
{
    try {
        const QByteArray bytes = hex_to_bytes(text);
        FUZZ_CHECK(all_hex(text));
        // An odd digit count rounds up: five digits give three bytes, and "abc" must give 0xab
        // then 0x0c.
        FUZZ_CHECK(bytes.size() == (text.size() + 1) / 2);
        const qsizetype even = text.size() - text.size() % 2;
        FUZZ_CHECK(bytes_to_hex(bytes.left(even / 2)) == text.left(even).toLower());
        if (text.size() % 2)
            FUZZ_CHECK(quint8(bytes.back()) == digit_value(text.back()));
    } catch (const std::invalid_argument &) {
        FUZZ_CHECK(!all_hex(text));
    }
}

void check_frame_checksum(const QString &text)
{
    try {
        // The first two digits are skipped and the remaining bytes are summed modulo 256, so
        // "ff0102" gives 0x01 + 0x02, that is "03".
        const QString checksum = frame_checksum(text);
        FUZZ_CHECK(all_hex(text.mid(2)));
        int sum = 0;
        for (char byte : hex_to_bytes(text.mid(2)))
            sum += quint8(byte);
        FUZZ_CHECK(checksum == byte_to_hex(sum % 256));
        FUZZ_CHECK(checksum.size() == 2 && is_lower_hex_text(checksum));
    } catch (const std::invalid_argument &) {
        FUZZ_CHECK(!all_hex(text.mid(2)));
    }
}

void check_hex_to_ipv4(const QString &text)
{
    const QString address = hex_to_ipv4(text);
    if (text.size() != 8 || !all_hex(text)) {
        FUZZ_CHECK(address.isEmpty());
        return;
    }
    FUZZ_CHECK(is_dotted_quad(address));
    const QByteArray octets = hex_to_bytes(text);
    FUZZ_CHECK(address
        == QStringLiteral("%1.%2.%3.%4")
               .arg(quint8(octets[0]))
               .arg(quint8(octets[1]))
               .arg(quint8(octets[2]))
               .arg(quint8(octets[3])));
}

void check_cut_at_nul(const QString &text)
{
    const QString cut = cut_at_nul(text);
    FUZZ_CHECK(text.startsWith(cut));
    // The prefix may hold no "00" pair at an even position; "41004200" cuts to "41".
    for (qsizetype i = 0; i + 1 < cut.size(); i += 2)
        FUZZ_CHECK(!(cut.at(i) == u'0' && cut.at(i + 1) == u'0'));
    if (cut.size() != text.size())
        FUZZ_CHECK(cut.size() % 2 == 0 && text.mid(cut.size(), 2) == QLatin1String("00"));
}

void check_text_decoders(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (is_hex_digit(c))
            digits.append(c);
    }
    // Non-hex characters are dropped before decoding, and the remaining digits are read as UTF-8.
    FUZZ_CHECK(hex_to_text(text) == QString::fromUtf8(hex_to_bytes(digits)));
    FUZZ_CHECK(decode_name(text) == hex_to_text(cut_at_nul(text)));
    // The main window cuts a 32-digit name field out of each reply.
    const QString field = text.left(32);
    FUZZ_CHECK(decode_name(field) == hex_to_text(cut_at_nul(field)));
}

void check_all(const QString &text)
{
    check_hex_to_bytes(text);
    check_frame_checksum(text);
    check_hex_to_ipv4(text);
    // Cutting to eight characters makes the address branch reachable from longer inputs.
    check_hex_to_ipv4(text.left(8));
    check_cut_at_nul(text);
    check_text_decoders(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    // The same bytes read as Latin-1 and as UTF-8 give two different texts to test.
    check_all(QString::fromLatin1(bytes));
    check_all(QString::fromUtf8(bytes));
    if (size >= 4) {
        // The first four bytes form a big-endian int that may be negative; byte_to_hex must still
        // give the low byte's two digits, for example 0x12345678 gives "78".
        const int value = int(
            quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3]);
        const QString two = byte_to_hex(value);
        FUZZ_CHECK(two.size() == 2 && is_lower_hex_text(two));
        FUZZ_CHECK(hex_to_bytes(two) == QByteArray(1, char(value & 0xff)));
    }
    return 0;
}
