/*
 * Turns the bytes of a plan into a Plan and checks it as it reads. The text is sniffed as JSON or
 * CSV. Each row or object is mapped from field names to values and fed, one field at a time, to a
 * Row_reader that checks and stores each value. The finished Plan is then checked across rows for
 * repeated hardware addresses and repeated planned addresses. Every refusal goes through refuse,
 * so the first problem throws a Device_failure naming the source and line, and no partial plan is
 * returned. For JSON, item_lines scans the raw text separately to recover each object's starting
 * line.
 */
#include "plan_file.h"

#include "csv_table.h"
#include "device_failure.h"
#include "device_search.h"
#include "discovery_reply.h"
#include "serial_choices.h"
#include "user_file.h"
#include "value_checks.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

// The one field every row must carry; the header check and Row_reader both compare against it.
const QString hardware_field = QStringLiteral("hardware_address");
// Names that get a message pointing to --credentials instead of the generic unknown-field message;
// they are never accepted as fields.
const QStringList secret_fields { QStringLiteral("user"), QStringLiteral("username"),
    QStringLiteral("password") };

// Every check's way out: it throws Device_failure of kind bad_value with "where: why", so parsing
// stops at the first problem.
[[noreturn]] void refuse(const QString &where, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(where, why));
}

QString shown(const QString &value)
{
    return printable_text(value);
}

QString where_of(const QString &source, int line)
{
    // "plan.csv" and 4 give "plan.csv:4".
    return QStringLiteral("%1:%2").arg(source).arg(line);
}

// Why a column or key cannot be in a plan, or nothing when it is one of the nine.
std::optional<QString> field_refusal(const QString &name, const QString &kind)
{
    if (plan_field_names().contains(name))
        return std::nullopt;
    // An empty header cell or empty key gets its own message rather than reading as unknown "".
    if (name.isEmpty())
        return QStringLiteral("a %1 without a name (the fields are %2)")
            .arg(kind, plan_field_names().join(QStringLiteral(", ")));
    if (secret_fields.contains(name))
        return QStringLiteral("%1 \"%2\": passwords never go in a plan; give them with "
                              "--credentials FILE")
            .arg(kind, shown(name));
    return QStringLiteral("unknown %1 \"%2\" (the fields are %3)")
        .arg(kind, shown(name), plan_field_names().join(QStringLiteral(", ")));
}

// A whole non-negative number; nothing otherwise.
std::optional<quint32> whole_number(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok);
    // The explicit test refuses a leading plus such as "+9600"; text like "-3", "1.5" or "fast"
    // already fails toUInt.
    if (!ok || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

// A word of the list, or a number: export writes the number of a mode (or flow control)
// outside the list, and a plan that keeps it must be read back.
std::optional<int> choice_index(const QStringList &words, const QString &text)
{
    // Words match case-insensitively, so "TCP-Client" gives 1 with work_mode_words(); a number is
    // tried only when no word matches.
    const int index = int(words.indexOf(text.toLower()));
    if (index >= 0)
        return index;
    const auto number = whole_number(text);
    // Numbers outside the list are kept up to 255: "7" gives 7, while "300" gives nothing and the
    // caller refuses it.
    if (number && *number <= 255)
        return int(*number);
    return std::nullopt;
}

// Fills one device's values from its cells or keys, each checked as it comes.
class Row_reader
{
public:
    // One reader serves one row or object; m_where is the "source:line" that every refusal
    // carries.
    explicit Row_reader(const QString &where, int line)
        : m_where(where)
    {
        m_device.line = line;
    }

    void take(const QString &field, const QString &given)
    {
        // Only name keeps its surrounding spaces, so name_refusal sees them; every other value is
        // trimmed before its check.
        const QString value = field == QLatin1String("name") ? given : given.trimmed();
        // A blank or whitespace-only value leaves the field unset, which keeps what the device
        // holds.
        if (value.trimmed().isEmpty())
            return;
        // A name outside the nine matches no branch and is ignored here; both readers refuse such
        // names with field_refusal before calling take.
        if (field == hardware_field)
            take_hardware(value);
        else if (field == QLatin1String("name"))
            m_device.name = checked(field, value, name_refusal(value));
        else if (field == QLatin1String("ip_allocation"))
            m_device.dhcp = allocation(value);
        else if (field == QLatin1String("address"))
            m_device.address = address(field, value, device_address_refusal(value));
        else if (field == QLatin1String("subnet_mask"))
            m_device.subnet_mask = address(field, value, subnet_mask_refusal(value));
        else if (field == QLatin1String("default_gateway"))
            m_device.default_gateway = address(field, value, gateway_refusal(value));
        else if (field == QLatin1String("baud_rate"))
            m_device.baud_rate = baud_rate(value);
        else if (field == QLatin1String("flow_control"))
            m_device.flow_index = choice(field, value, flow_control_words());
        else if (field == QLatin1String("work_mode"))
            m_device.mode_index = choice(field, value, work_mode_words());
    }

    Planned_device device() const
    {
        // Called once all fields are taken, so a row whose hardware_address cell was missing or
        // blank is refused here and not earlier.
        if (m_device.hardware_hex.isEmpty())
            refuse(m_where, QStringLiteral("no hardware_address: every row names its device"));
        return m_device;
    }

private:
    QString checked(
        const QString &field, const QString &value, const std::optional<QString> &refusal)
    {
        if (refusal)
            refuse(m_where, QStringLiteral("%1 \"%2\": %3").arg(field, shown(value), *refusal));
        return value;
    }

    QString address(
        const QString &field, const QString &value, const std::optional<QString> &refusal)
    {
        // The value is checked first and then put in normal form; when normal_ipv4 gives nothing,
        // the checked text is kept as written.
        return normal_ipv4(checked(field, value, refusal)).value_or(value);
    }

    void take_hardware(const QString &value)
    {
        // hardware_hex_of gives an empty string for text it cannot read, and that empty string is
        // what the refusal below tests.
        m_device.hardware_hex = hardware_hex_of(value);
        if (m_device.hardware_hex.isEmpty())
            refuse(m_where,
                QStringLiteral(
                    "hardware_address \"%1\": not a hardware address (00:11:22:33:44:55, "
                    "00-11-22-33-44-55 or 001122334455)")
                    .arg(shown(value)));
    }

    bool allocation(const QString &value)
    {
        const QString word = value.toLower();
        if (word != QLatin1String("dhcp") && word != QLatin1String("static"))
            refuse(m_where,
                QStringLiteral("ip_allocation \"%1\": not dhcp or static").arg(shown(value)));
        // Case-insensitive: "DHCP" gives true and "Static" gives false.
        return word == QLatin1String("dhcp");
    }

    quint32 baud_rate(const QString &value)
    {
        // Any positive whole rate is accepted, not only those in baud_rates(): "57600" is kept,
        // while "0" and "fast" are refused with the known rates listed.
        const auto rate = whole_number(value);
        if (!rate || *rate == 0)
            refuse(m_where,
                QStringLiteral("baud_rate \"%1\": not a rate (%2)")
                    .arg(shown(value), baud_rate_words().join(QStringLiteral(" or "))));
        return *rate;
    }

    int choice(const QString &field, const QString &value, const QStringList &words)
    {
        const auto index = choice_index(words, value);
        if (!index)
            refuse(m_where,
                QStringLiteral("%1 \"%2\": not one of %3")
                    .arg(field, shown(value), words.join(u'|')));
        return *index;
    }

    QString m_where;
    Planned_device m_device;
};

// The checks across rows: each device once, each planned address once.
void check_across_rows(const Plan &plan)
{
    // Each map holds the line a value was first seen on, so a refusal can name both lines.
    QHash<QString, int> hardware_lines;
    QHash<QString, int> address_lines;
    for (const Planned_device &device : plan.devices) {
        if (hardware_lines.contains(device.hardware_hex))
            refuse(plan.where(device),
                QStringLiteral("hardware address %1 is planned twice (also on line %2)")
                    .arg(hardware_address_display(device.hardware_hex))
                    .arg(hardware_lines.value(device.hardware_hex)));
        hardware_lines.insert(device.hardware_hex, device.line);
        if (!device.address || device.dhcp == true)
            continue;
        if (address_lines.contains(*device.address))
            refuse(plan.where(device),
                QStringLiteral("address %1 is planned for two devices (also on line %2)")
                    .arg(*device.address)
                    .arg(address_lines.value(*device.address)));
        address_lines.insert(*device.address, device.line);
    }
}

Plan csv_plan(const QByteArray &content, const QString &source)
{
    // The first CSV row is the header; devices come only from the rows after it.
    Plan plan { source, {} };
    const QList<Csv_row> rows = read_csv(content, source);
    if (rows.isEmpty())
        refuse(source, QStringLiteral("empty: a plan starts with a header line of field names"));
    QStringList columns;
    for (const QString &cell : rows.first().cells) {
        // Header names are trimmed and lower-cased, so " Address" matches "address".
        const QString name = cell.trimmed().toLower();
        const QString where = where_of(source, rows.first().line);
        if (const auto refusal = field_refusal(name, QStringLiteral("column")))
            refuse(where, *refusal);
        // A repeated column would let two cells set one field.
        if (columns.contains(name))
            refuse(where, QStringLiteral("column \"%1\" is there twice").arg(shown(name)));
        columns.append(name);
    }
    // Checked at the header so a plan without this column fails once there, instead of on every
    // row.
    if (!columns.contains(hardware_field))
        refuse(where_of(source, rows.first().line),
            QStringLiteral("no hardware_address column: each row names its device by it"));
    for (const Csv_row &row : rows.mid(1)) {
        const QString where = where_of(source, row.line);
        // Rows that blank() reports are skipped rather than refused.
        if (row.blank())
            continue;
        // A row with fewer cells than columns is allowed, and its missing trailing columns keep
        // what the device holds. A row with extra cells has no field names for them: 10 cells
        // under 9 columns is refused.
        if (row.cells.size() > columns.size())
            refuse(where,
                QStringLiteral("%1 cells, more than the %2 columns of the header")
                    .arg(row.cells.size())
                    .arg(columns.size()));
        Row_reader reader(where, row.line);
        // Cell i goes to column i; the size check above keeps columns.at(i) in range.
        for (qsizetype i = 0; i < row.cells.size(); ++i)
            reader.take(columns.at(i), row.cells.at(i));
        // device() refuses the row here when it set no hardware address.
        plan.devices.append(reader.device());
    }
    return plan;
}

// The line each item of the top-level array starts on: QJsonDocument keeps no positions.
QList<int> item_lines(const QByteArray &content)
{
    QList<int> lines;
    int line = 1;
    int depth = 0;
    bool in_string = false;
    bool item_next = false;
    // Tracks bracket depth outside strings. The line of the first non-space character after the
    // opening bracket, or after a comma at depth 1, is one item's line.
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '\n')
            ++line;
        if (item_next && depth == 1 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            item_next = false;
            // A "]" at this point closes an empty array such as "[ ]", which has no item.
            if (c != ']')
                lines.append(line);
        }
        if (in_string) {
            // A backslash skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Only a bracket at depth 0 starts the item list; brackets inside items do not.
            item_next = depth == 0;
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            item_next = true;
        }
    }
    return lines;
}

int line_at(const QByteArray &content, qsizetype offset)
{
    return int(content.left(offset).count('\n')) + 1;
}

QString json_text(const QJsonValue &value, const QString &where, const QString &key)
{
    if (value.isString())
        return value.toString();
    // Numbers become text so Row_reader checks them the same way as CSV cells: 9600 gives "9600".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    // Booleans, arrays and objects are refused; refuse never returns, so no value is needed after
    // it.
    refuse(where, QStringLiteral("\"%1\": not a text or a number").arg(shown(key)));
}

Plan json_plan(const QByteArray &content, const QString &source)
{
    Plan plan { source, {} };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // The parser's byte offset is turned into a line number for the message.
    if (error.error != QJsonParseError::NoError)
        refuse(where_of(source, line_at(content, error.offset)),
            QStringLiteral("not JSON (%1)").arg(error.errorString()));
    if (!document.isArray())
        refuse(where_of(source, 1),
            QStringLiteral("a JSON plan is an array of objects, one per device"));
    const QJsonArray array = document.array();
    const QList<int> lines = item_lines(content);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const int line = i < lines.size() ? lines.at(i) : 1;
        const QString where = where_of(source, line);
        if (!array.at(i).isObject())
            refuse(where, QStringLiteral("item %1 is not an object").arg(i + 1));
        const QJsonObject object = array.at(i).toObject();
        Row_reader reader(where, line);
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Every key is checked, even one whose value is null.
            if (const auto refusal = field_refusal(it.key(), QStringLiteral("key")))
                refuse(where, *refusal);
            // A null value leaves the field out and keeps what the device holds, as a blank cell
            // does.
            if (!it.value().isNull())
                reader.take(it.key(), json_text(it.value(), where, it.key()));
        }
        plan.devices.append(reader.device());
    }
    return plan;
}

bool looks_like_json(const QByteArray &content)
{
    // Only the first non-whitespace byte decides: "[" or "{" means JSON, and empty or
    // whitespace-only content goes to CSV.
    for (const char c : content) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '[' || c == '{';
    }
    return false;
}

} // namespace

QString Plan::where(const Planned_device &device) const
{
    return where_of(source, device.line);
}

QStringList plan_field_names()
{
    // hardware_field comes first; this list serves both as the check on names and as the names
    // shown in messages.
    return { hardware_field, QStringLiteral("name"), QStringLiteral("ip_allocation"),
        QStringLiteral("address"), QStringLiteral("subnet_mask"), QStringLiteral("default_gateway"),
        QStringLiteral("baud_rate"), QStringLiteral("flow_control"), QStringLiteral("work_mode") };
}

Plan read_plan(const QByteArray &content, const QString &source)
{
    QByteArray bytes = content;
    // A UTF-8 byte order mark would hide a leading "[", so it is removed before sniffing.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    Plan plan = looks_like_json(bytes) ? json_plan(bytes, source) : csv_plan(content, source);
    // Runs on every plan, JSON or CSV, once each row has passed its own checks.
    check_across_rows(plan);
    return plan;
}

Plan read_plan_file(const QString &path)
{
    // read_user_file applies plan_file_limit, and the path becomes the source named in messages.
    return read_plan(read_user_file(path, plan_file_limit), path);
}
