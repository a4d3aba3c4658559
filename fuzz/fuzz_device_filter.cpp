// Device_filter on whatever a user gives as --name PATTERN and --network NETWORK/PREFIX,
// matched against any address and name a search may list: no crash, no Qt warning (an
// invalid expression warns on every match), a network set exactly when read_ipv4_network
// takes its text, a pattern without sets matching as a hand-written reading of * and ?
// does, and the parts given all having to match.
//
// Input: PATTERN, NETWORK, ADDRESS and NAME, one a line (missing lines are empty).
#include "fuzz_support.h"

#include "device_filter.h"
#include "ipv4_text.h"

#include <QList>

#include <optional>

namespace {

struct Input
{
    QString pattern;
    QString network;
    QString address;
    QString name;
};

Input input_of(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    return { lines.value(0), lines.value(1), lines.value(2), lines.value(3) };
}

// * any text, ? one character, by code point; nothing for a pattern that holds a set.
std::optional<bool> glob_matches(const QList<uint> &pattern, const QList<uint> &name)
{
    // matched[j]: the pattern so far matches the first j characters of the name.
    QList<bool> matched(name.size() + 1, false);
    matched[0] = true;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const uint p = pattern.at(i);
        // A [ starts a set when a ] follows it after at least one character.
        if (p == '[' && pattern.indexOf(uint(']'), i + 2) > i)
            return std::nullopt;
        QList<bool> next(name.size() + 1, false);
        for (qsizetype j = 0; j <= name.size(); ++j) {
            if (p == '*')
                next[j] = matched[j] || (j > 0 && next[j - 1]);
            else if (j > 0)
                next[j] = matched[j - 1] && (p == '?' || p == name.at(j - 1));
        }
        matched = next;
    }
    return matched.at(name.size());
}

bool in_network(const Ipv4_network &network, const QString &address)
{
    const std::optional<quint32> host = read_ipv4(address);
    return host && network.contains(*host);
}

void check(const Input &input)
{
    Device_filter by_name;
    const bool pattern_taken = by_name.set_name_pattern(input.pattern);
    FUZZ_CHECK(pattern_taken == by_name.pattern_error().isEmpty());
    FUZZ_CHECK(by_name.is_empty() == (!pattern_taken || input.pattern.isEmpty()));
    const bool name_matches = by_name.matches(input.address, input.name);
    if (pattern_taken && !input.pattern.isEmpty()) {
        const std::optional<bool> expected
            = glob_matches(input.pattern.toUcs4(), input.name.toUcs4());
        if (expected)
            FUZZ_CHECK(name_matches == *expected);
    }

    Device_filter by_network;
    const std::optional<Ipv4_network> network = read_ipv4_network(input.network);
    FUZZ_CHECK(by_network.set_network(input.network) == network.has_value());
    FUZZ_CHECK(by_network.is_empty() == !network.has_value());
    const bool network_matches = by_network.matches(input.address, input.name);
    FUZZ_CHECK(network_matches == (network && in_network(*network, input.address)));

    Device_filter both;
    both.set_name_pattern(input.pattern);
    both.set_network(input.network);
    if (!both.is_empty()) {
        FUZZ_CHECK(both.matches(input.address, input.name)
            == ((by_name.is_empty() || name_matches) && (!network || network_matches)));
    }

    Device_filter all;
    all.match_all();
    all.set_name_pattern(input.pattern);
    FUZZ_CHECK(all.matches(input.address, input.name) == (by_name.is_empty() || name_matches));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Qt_warnings_abort warnings_abort;
    const QByteArray bytes = fuzz_bytes(data, size);
    check(input_of(QString::fromUtf8(bytes)));
    check(input_of(QString::fromLatin1(bytes)));
    return 0;
}
