// read_ipv4_network on whatever a user may give as NETWORK/PREFIX, compared with a
// hand-written reading: a dotted address of four parts of one to three ASCII digits worth
// 0-255, a slash, and a prefix of one or two ASCII digits worth 1-32; nothing else. The
// network then holds exactly the addresses that share its first prefix bits.
#include "fuzz_support.h"

#include "ipv4_text.h"

#include <optional>

namespace {

std::optional<int> decimal(const QString &text, int max_digits)
{
    if (text.isEmpty() || text.size() > max_digits)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

struct Expected
{
    quint32 address = 0;
    int prefix = 0;
};

std::optional<Expected> oracle(const QString &text)
{
    const QStringList halves = text.split(QLatin1Char('/'));
    if (halves.size() != 2)
        return std::nullopt;
    const QStringList parts = halves.at(0).split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    Expected expected;
    for (const QString &part : parts) {
        const std::optional<int> octet = decimal(part, 3);
        if (!octet || *octet > 255)
            return std::nullopt;
        expected.address = (expected.address << 8) | quint32(*octet);
    }
    const std::optional<int> prefix = decimal(halves.at(1), 2);
    if (!prefix || *prefix < 1 || *prefix > 32)
        return std::nullopt;
    expected.prefix = *prefix;
    return expected;
}

void check(const QString &text)
{
    const std::optional<Ipv4_network> network = read_ipv4_network(text);
    const std::optional<Expected> expected = oracle(text);
    FUZZ_CHECK(network.has_value() == expected.has_value());
    if (!network)
        return;
    FUZZ_CHECK(network->address == expected->address);
    FUZZ_CHECK(network->prefix == expected->prefix);
    // The last address inside and the first one past the network's end.
    const quint64 size = quint64(1) << (32 - network->prefix);
    const quint64 first = network->address & ~(size - 1);
    FUZZ_CHECK(network->contains(quint32(first)));
    FUZZ_CHECK(network->contains(quint32(first + size - 1)));
    if (first + size <= 0xffffffffu)
        FUZZ_CHECK(!network->contains(quint32(first + size)));
    if (first > 0)
        FUZZ_CHECK(!network->contains(quint32(first - 1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
