// read_backup_content on whatever file a user hands to restore: either refused with
// Device_failure, or a record whose every value passes the checks a typed value passes, and
// that a backup of it gives back unchanged, through record_to_json and through the bytes of
// the file that backup writes.
#include "fuzz_support.h"

#include "backup_file.h"
#include "config_block.h"
#include "device_failure.h"
#include "device_search.h"
#include "serial_choices.h"
#include "settings_record.h"
#include "value_checks.h"

#include <QJsonDocument>

namespace {

const QString source = QStringLiteral("fuzz.json");

bool is_normal_address(const QString &text)
{
    return normal_ipv4(text) == text;
}

void check_values(const Settings_record &record)
{
    FUZZ_CHECK(!device_address_refusal(record.address) && is_normal_address(record.address));
    FUZZ_CHECK(!subnet_mask_refusal(record.subnet_mask) && is_normal_address(record.subnet_mask));
    FUZZ_CHECK(
        !gateway_refusal(record.default_gateway) && is_normal_address(record.default_gateway));
    FUZZ_CHECK(record.dhcp || !ip_settings_refusal_of(record));
    // Restore writes the name field it read, byte for byte.
    FUZZ_CHECK(record.name_field_hex.size() == 2 * name_field_bytes
        && is_lower_hex_text(record.name_field_hex));
    FUZZ_CHECK(name_field_of(record) == record.name_field_hex);
    FUZZ_CHECK(record.baud_index == baud_index_of_rate(record.baud_rate));
    FUZZ_CHECK(record.flow_index >= 0 && record.flow_index < flow_control_words().size());
    FUZZ_CHECK(record.mode_index >= 0 && record.mode_index <= 0xff);
    FUZZ_CHECK(record.hardware_hex.isEmpty()
        || hardware_hex_of(record.hardware_hex) == record.hardware_hex);
}

bool same_record(const Settings_record &a, const Settings_record &b)
{
    return a.address == b.address && a.hardware_hex == b.hardware_hex && a.name == b.name
        && a.name_field_hex == b.name_field_hex && a.dhcp == b.dhcp
        && a.subnet_mask == b.subnet_mask && a.default_gateway == b.default_gateway
        && a.baud_rate == b.baud_rate && a.baud_index == b.baud_index
        && a.flow_index == b.flow_index && a.mode_index == b.mode_index;
}

void check_round_trip(const Settings_record &record)
{
    FUZZ_CHECK(same_record(record_from_json(record_to_json(record), source), record));
    const QByteArray file = QJsonDocument(backup_to_json(record)).toJson(QJsonDocument::Indented);
    FUZZ_CHECK(same_record(read_backup_content(file, source), record));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Settings_record record;
    try {
        record = read_backup_content(fuzz_bytes(data, size), source);
    } catch (const Device_failure &failure) {
        FUZZ_CHECK(failure.kind() == Device_failure::Kind::bad_value);
        FUZZ_CHECK(failure.message().startsWith(source + QLatin1Char(':')));
        return 0;
    }
    check_values(record);
    // Anything but Device_failure escaping here is a broken promise too.
    try {
        check_round_trip(record);
    } catch (const Device_failure &failure) {
        std::fprintf(stderr, "round trip refused: %s\n", failure.what());
        FUZZ_CHECK(false);
    }
    return 0;
}
