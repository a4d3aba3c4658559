#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A plan: the settings each device of a plant is to hold, keyed by hardware address, as a
// technician writes it in a spreadsheet (CSV) or a script writes it (JSON), with the field
// names of a backup and of show --json. What a row leaves out (a blank cell, a missing
// column or key, null) keeps what the device has. Passwords never go in a plan.

// One device's row: the values it is to hold, each checked as the tools check what a user
// types. The serial values may lie outside the lists, as export writes what a device holds:
// such a value is refused only when it would have to be written (plan_difference.h).
struct Planned_device
{
    int line = 0; // where its row or object starts in the file, from 1
    QString hardware_hex; // 12 lower-case digits
    std::optional<QString> name;
    std::optional<bool> dhcp;
    std::optional<QString> address; // in normal form
    std::optional<QString> subnet_mask;
    std::optional<QString> default_gateway;
    std::optional<quint32> baud_rate;
    std::optional<int> flow_index;
    std::optional<int> mode_index;
};

struct Plan
{
    QString source; // the path, as messages name it
    QList<Planned_device> devices; // in the file's order

    // "plan.csv:4", where a device's row starts.
    QString where(const Planned_device &device) const;
};

// The nine field names, in the order export writes them.
QStringList plan_field_names();

// The plan in the text: JSON when it starts with "[" or "{", CSV otherwise (csv_table.h).
// Throws Device_failure (bad_value) "SOURCE:LINE: why" on the first thing wrong: a value
// that its check refuses, a row without a hardware address, an unknown or repeated column
// (a user or password one above all), a hardware address planned twice, or one address
// planned for two devices. The IP settings as a whole are checked against what the device
// holds (plan_difference.h): a row that repeats a device's settings writes nothing, and is
// taken as it is.
Plan read_plan(const QByteArray &content, const QString &source);

// The same from a file, read only where the user pointed: a link, a folder, a FIFO or a
// device file is refused, and a file larger than plan_file_limit.
Plan read_plan_file(const QString &path);

// Room for a plant of a hundred thousand devices.
constexpr qint64 plan_file_limit = 32 * 1024 * 1024;
