// Device_selector::parse and hardware_hex_of on whatever a user names a device by: no crash,
// no Qt warning, a hardware address exactly for six pairs of hex digits (with one kind of
// separator throughout or none), as 12 lower-case digits, and otherwise either Device_failure
// (bad_value) or an address a device can take, in normal form.
#include "fuzz_support.h"

#include "device_failure.h"
#include "device_search.h"
#include "value_checks.h"

namespace {

// The 12 lower-case digits a hand-written reading finds, or an empty text.
QString expected_hardware_hex(const QString &text)
{
    const bool separated = text.size() == 17;
    if (text.size() != 12 && !separated)
        return {};
    const QChar separator = separated ? text.at(2) : QChar();
    if (separated && separator != u'-' && separator != u':')
        return {};
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (separated && i % 3 == 2) {
            if (c != separator)
                return {};
        } else if (!is_hex_digit(c)) {
            return {};
        } else {
            digits += c.toLower();
        }
    }
    return digits;
}

void check(const QString &text)
{
    const QString hardware_hex = hardware_hex_of(text);
    FUZZ_CHECK(hardware_hex == expected_hardware_hex(text));
    FUZZ_CHECK(
        hardware_hex.isEmpty() || (hardware_hex.size() == 12 && is_lower_hex_text(hardware_hex)));
    try {
        const Device_selector selector = Device_selector::parse(text);
        FUZZ_CHECK(selector.text() == text);
        FUZZ_CHECK(selector.by_hardware_address() == !hardware_hex.isEmpty());
        if (selector.by_hardware_address()) {
            FUZZ_CHECK(selector.hardware_hex() == hardware_hex);
            FUZZ_CHECK(selector.address().isEmpty());
            return;
        }
        FUZZ_CHECK(!device_address_refusal(text));
        FUZZ_CHECK(selector.address() == normal_ipv4(text));
        FUZZ_CHECK(is_dotted_quad(selector.address()));
    } catch (const Device_failure &failure) {
        FUZZ_CHECK(failure.kind() == Device_failure::Kind::bad_value);
        FUZZ_CHECK(hardware_hex.isEmpty() && device_address_refusal(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Qt_warnings_abort warnings_abort;
    const QByteArray bytes = fuzz_bytes(data, size);
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
