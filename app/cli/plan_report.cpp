/*
 * Renders settings records as a plan and reports what a plan or an apply did to each device. A
 * record becomes a plan row by going through record_to_json and taking the fields in
 * plan_field_names order, so the CSV and JSON exports share one source of values. report_plan
 * folds every Plan_result into the worst exit status plus a pending or written flag. It then
 * prints either one JSON object or one block per device, sending failures to stderr through
 * print_error. The helpers in the anonymous namespace map outcomes to exit statuses and turn
 * single values into text.
 */
#include "plan_report.h"

#include "cli_error.h"
#include "cli_output.h"
#include "csv_table.h"
#include "device_search.h"
#include "discovery_reply.h"
#include "output_formats.h"
#include "plan_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QJsonDocument serialises only arrays and objects, so the value is wrapped in a one-element array
// and the brackets are cut off. For example, 3 gives "[3]" and then "3", and the string a gives
// "[\"a\"]" and then "\"a\"".
QString json_text(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// A value as a line for people shows it: a name in quotes, with control characters made
// visible; numbers and words as they are.
QString value_text(const QString &field, const QJsonValue &value)
{
    if (field == QLatin1String("name"))
        return QStringLiteral("\"%1\"").arg(printable_text(value.toString()));
    // Strings other than the name are shown bare. Numbers, booleans and null keep their JSON
    // spelling, so a DHCP flag prints as true or false.
    return value.isString() ? value.toString() : json_text(value);
}

// Every enumerator is listed without a default, so the compiler can warn about an outcome added
// later. report_plan keeps the largest of these statuses, so the numeric order of the exit
// constants decides which failure wins.
int exit_status_of(Plan_result::Outcome outcome)
{
    switch (outcome) {
    case Plan_result::Outcome::not_found:
    case Plan_result::Outcome::no_answer:
        return exit_not_found;
    case Plan_result::Outcome::refused:
        return exit_credentials_refused;
    case Plan_result::Outcome::not_written:
        return exit_bad_input;
    case Plan_result::Outcome::not_confirmed:
        return exit_not_confirmed;
    case Plan_result::Outcome::unchanged:
    case Plan_result::Outcome::changes:
    case Plan_result::Outcome::changed:
        break;
    }
    return exit_done;
}

// not_confirmed counts as a failure even though its write was sent.
bool failed(const Plan_result &result)
{
    return exit_status_of(result.outcome) != exit_done;
}

// "192.168.1.50 (0A-1B-2C-3D-4E-5F) Line 3", or for a device not found
// "0A-1B-2C-3D-4E-5F (plan.csv:4)".
QString label(const Plan_result &result, const QString &source)
{
    // No device means the plan row's device was not found. The row's line number then points the
    // user back into the plan file.
    if (!result.device)
        return QStringLiteral("%1 (%2:%3)")
            .arg(hardware_address_display(result.row.hardware_hex), source)
            .arg(result.row.line);
    return QStringLiteral("%1 %2").arg(
        device_label(*result.device), printable_text(result.device->name));
}

QStringList change_lines(const Plan_result &result)
{
    QStringList lines;
    for (const Field_change &change : result.change.changes)
        lines.append(QStringLiteral("    %1: %2 -> %3")
                         .arg(change.field, value_text(change.field, change.old_value),
                             value_text(change.field, change.new_value)));
    return lines;
}

QString fields_changed(const Plan_result &result)
{
    QStringList fields;
    for (const Field_change &change : result.change.changes)
        fields.append(change.field);
    return fields.join(QStringLiteral(", "));
}

// Failures return early, and the unchanged and changes outcomes have their own branches, so the
// last branch handles only changed.
void print_result(const Plan_result &result, const QString &source)
{
    const QString name = label(result, source);
    const QString word = plan_outcome_word(result.outcome);
    if (failed(result)) {
        print_error(result.detail.isEmpty()
                ? QStringLiteral("%1: %2").arg(name, word)
                : QStringLiteral("%1: %2: %3").arg(name, word, result.detail));
        return;
    }
    if (result.outcome == Plan_result::Outcome::unchanged) {
        print_line(QStringLiteral("%1: unchanged").arg(name));
    } else if (result.outcome == Plan_result::Outcome::changes) {
        // A count of 1 prints "1 change" and a count of 2 prints "2 changes". The indented field
        // lines follow as a single print.
        const auto count = result.change.changes.size();
        print_line(QStringLiteral("%1: %2 %3")
                       .arg(name)
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("change") : QStringLiteral("changes")));
        print_line(change_lines(result).join(u'\n'));
    } else {
        QString line = QStringLiteral("%1: changed (%2)").arg(name, fields_changed(result));
        // now_at is set only when the device answered at a new address after the write.
        if (!result.now_at.isEmpty())
            line += QStringLiteral("; now at %1").arg(result.now_at);
        print_line(line);
    }
}

// Changes are keyed by field name, each holding old and new. The address and name are empty
// strings when the device was not found, and now_at appears only when it is set.
QJsonObject result_to_json(const Plan_result &result)
{
    QJsonObject changes;
    for (const Field_change &change : result.change.changes)
        changes.insert(
            change.field, QJsonObject { { "old", change.old_value }, { "new", change.new_value } });
    QJsonObject object {
        { "hardware_address", hardware_address_display(result.row.hardware_hex) },
        { "address", result.device ? result.device->address : QString() },
        { "name", result.device ? result.device->name : QString() },
        { "result", plan_outcome_word(result.outcome) },
        { "detail", result.detail },
        { "changes", changes },
    };
    if (!result.now_at.isEmpty())
        object.insert(QStringLiteral("now_at"), result.now_at);
    return object;
}

// Cells follow the plan_field_names order, not the order of the JSON object. Strings go to
// csv_cell raw, and other values go there in their compact JSON spelling.
QStringList plan_row(const Settings_record &record)
{
    const QJsonObject object = record_to_json(record);
    QStringList cells;
    for (const QString &field : plan_field_names()) {
        const QJsonValue value = object.value(field);
        cells.append(csv_cell(value.isString() ? value.toString() : json_text(value)));
    }
    return cells;
}

} // namespace

QString records_as_plan_csv(const QList<Settings_record> &records)
{
    // The header names the columns in the same order that plan_row fills them. An empty list gives
    // the header line alone.
    QString text = plan_field_names().join(u',') + u'\n';
    for (const Settings_record &record : records)
        text += plan_row(record).join(u',') + u'\n';
    return text;
}

QString records_as_plan_json(const QList<Settings_record> &records)
{
    QJsonArray array;
    for (const Settings_record &record : records)
        array.append(record_to_json(record));
    // Each record keeps the keys that record_to_json gives it.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

int report_plan(const QString &source, const QList<Plan_result> &results, bool json, bool applied)
{
    int status = exit_done;
    bool pending = false;
    bool written = false;
    QJsonArray devices;
    for (const Plan_result &result : results) {
        // qMax keeps the worst status seen so far. The JSON entry for every device is built even
        // when text output is chosen.
        status = qMax(status, exit_status_of(result.outcome));
        pending = pending || result.outcome == Plan_result::Outcome::changes;
        // not_confirmed counts as written, because the write went out even though reading it back
        // did not match.
        written = written || result.outcome == Plan_result::Outcome::changed
            || result.outcome == Plan_result::Outcome::not_confirmed;
        devices.append(result_to_json(result));
    }
    if (json) {
        QJsonObject object;
        // An apply reports "changed" with the written flag, and a plan reports "pending" with the
        // pending flag.
        object.insert(applied ? QStringLiteral("changed") : QStringLiteral("pending"),
            applied ? written : pending);
        object.insert(QStringLiteral("devices"), devices);
        print_out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
    } else {
        // Two passes in input order: first the devices that were found, then those not found. For
        // example, A not_found, B changes, C unchanged prints B, C, A.
        for (const bool found : { true, false }) {
            for (const Plan_result &result : results) {
                if ((result.outcome != Plan_result::Outcome::not_found) == found)
                    print_result(result, source);
            }
        }
    }
    // Pending changes give exit_changes_pending only for a plan with no failures. Any failure
    // status outranks it, and an apply never returns it.
    if (status == exit_done && pending && !applied)
        return exit_changes_pending;
    return status;
}
