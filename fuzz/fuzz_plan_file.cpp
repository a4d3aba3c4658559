// read_plan on any bytes a user may give as a plan (CSV as spreadsheets save it, or JSON):
// either refused with Device_failure (bad_value) naming the source and a line, or a plan
// whose every device is named by a hardware address once and holds only values the layer's
// checks accept, each address planned once.
#include "fuzz_support.h"

#include "device_failure.h"
#include "plan_file.h"
#include "value_checks.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QString source = QStringLiteral("plan.csv");

void check_device(const Planned_device &device)
{
    FUZZ_CHECK(device.line >= 1);
    FUZZ_CHECK(device.hardware_hex.size() == 12 && is_lower_hex_text(device.hardware_hex));
    if (device.name)
        FUZZ_CHECK(!name_refusal(*device.name));
    if (device.address)
        FUZZ_CHECK(!device_address_refusal(*device.address) && is_dotted_quad(*device.address));
    if (device.subnet_mask)
        FUZZ_CHECK(!subnet_mask_refusal(*device.subnet_mask));
    if (device.default_gateway)
        FUZZ_CHECK(is_dotted_quad(*device.default_gateway));
    if (device.baud_rate)
        FUZZ_CHECK(*device.baud_rate > 0);
    if (device.flow_index)
        FUZZ_CHECK(*device.flow_index >= 0 && *device.flow_index <= 255);
    if (device.mode_index)
        FUZZ_CHECK(*device.mode_index >= 0 && *device.mode_index <= 255);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    static const QRegularExpression located(QStringLiteral("^plan\\.csv:[1-9][0-9]*: \\S"));
    try {
        const Plan plan = read_plan(bytes, source);
        QSet<QString> hardware;
        QSet<QString> addresses;
        for (const Planned_device &device : plan.devices) {
            check_device(device);
            FUZZ_CHECK(!hardware.contains(device.hardware_hex));
            hardware.insert(device.hardware_hex);
            if (device.address && device.dhcp != true) {
                FUZZ_CHECK(!addresses.contains(*device.address));
                addresses.insert(*device.address);
            }
        }
    } catch (const Device_failure &failure) {
        FUZZ_CHECK(failure.kind() == Device_failure::Kind::bad_value);
        FUZZ_CHECK(failure.message().startsWith(source + u':'));
        // Every refusal but a file without a header line names its line.
        FUZZ_CHECK(located.match(failure.message()).hasMatch()
            || failure.message().startsWith(QStringLiteral("plan.csv: empty")));
    }
    return 0;
}
