// ipv4_to_hex on arbitrary text: an address typed by the user becomes 8 lower-case digits,
// or nothing when it is not four decimal octets 0-255; reading the digits back gives the
// same octets.
#include "fuzz_support.h"

#include "config_block.h"
#include "hex_text.h"

namespace {

// Four dot-separated parts of one to three ASCII digits, each worth at most 255 (leading
// zeros allowed, read as decimal); the octets, or an empty list.
QList<int> octets_of(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {};
    QList<int> octets;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return {};
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return {};
            value = value * 10 + (c.unicode() - u'0');
            if (value > 255)
                return {};
        }
        octets.append(value);
    }
    return octets;
}

void check(const QString &text)
{
    const QString hex = ipv4_to_hex(text);
    const QList<int> octets = octets_of(text);
    if (octets.isEmpty()) {
        FUZZ_CHECK(hex.isEmpty());
        return;
    }
    FUZZ_CHECK(hex.size() == 8 && is_lower_hex_text(hex));
    const QByteArray bytes = hex_to_bytes(hex);
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(quint8(bytes.at(i)) == octets.at(i));
    FUZZ_CHECK(hex_to_ipv4(hex)
        == QStringLiteral("%1.%2.%3.%4")
               .arg(octets[0])
               .arg(octets[1])
               .arg(octets[2])
               .arg(octets[3]));
    // The stored form of a settings frame: the same digit pairs, reversed.
    FUZZ_CHECK(reverse_hex_bytes(reverse_hex_bytes(hex)) == hex);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
