/*
 * Reads a CSV of per-device user names and passwords into a table keyed by normalised hardware
 * address, plus at most one default pair for devices not listed. read first checks that only the
 * owner can reach the file. It then reads the file with a size cap through read_user_file and
 * read_csv, checks the header and every row, and refuses the whole file at the first bad row.
 * pair_for answers lookups from the table that read built.
 */
#include "credentials_file.h"

#include "csv_table.h"
#include "device_connection.h"
#include "device_failure.h"
#include "device_search.h"
#include "discovery_reply.h"
#include "user_file.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QStringList header { QStringLiteral("hardware_address"), QStringLiteral("user"),
    QStringLiteral("password") };

[[noreturn]] void refuse(const QString &where, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(where, why));
}

// As with a private key: any permission for the group or others, or another owner,
// and the passwords in it may already be known.
void check_private(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return; // read_user_file says why
    // Every group or other bit counts, execute included: mode 640 is refused for its group read
    // bit, and only modes whose lower six bits are zero, such as 600 or 700, pass.
    constexpr QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    if (info.permissions() & shared)
        refuse(path,
            QStringLiteral("others than its owner may read or change it, and it holds passwords; "
                           "make it private (chmod 600 %1)")
                .arg(path));
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        refuse(path,
            QStringLiteral("another user owns it, and it holds passwords; use a file of your own"));
#endif
}

} // namespace

Credentials_file Credentials_file::read(const QString &path)
{
    check_private(path);
    const QList<Csv_row> rows = read_csv(read_user_file(path, credentials_file_limit), path);
    const auto where
        = [&path](const Csv_row &row) { return QStringLiteral("%1:%2").arg(path).arg(row.line); };
    if (rows.isEmpty())
        refuse(path,
            QStringLiteral("empty: it starts with the header line %1").arg(header.join(u',')));
    QStringList columns;
    // Header cells are compared trimmed and lower-cased, so " Hardware_Address ,USER,Password"
    // passes, but the three names must come in this order with no fourth column.
    for (const QString &cell : rows.first().cells)
        columns.append(cell.trimmed().toLower());
    if (columns != header)
        refuse(where(rows.first()),
            QStringLiteral("the header line is not %1").arg(header.join(u',')));
    Credentials_file file;
    for (const Csv_row &row : rows.mid(1)) {
        if (row.blank())
            continue;
        if (row.cells.size() != header.size())
            refuse(where(row),
                QStringLiteral("%1 cells, not the 3 of the header").arg(row.cells.size()));
        const QString hardware = row.cells.at(0).trimmed();
        // Only the hardware address is trimmed; the user name and password are kept and checked as
        // written, spaces included.
        const Device_pair pair { row.cells.at(1), row.cells.at(2) };
        if (const auto refusal = credential_refusal(pair.user, pair.password))
            refuse(where(row),
                QStringLiteral("%1 (user name and password take 1 to 6 bytes each)").arg(*refusal));
        if (hardware.isEmpty()) {
            if (file.m_default)
                refuse(where(row), QStringLiteral("a second row without a hardware address"));
            file.m_default = pair;
            continue;
        }
        // Rows are keyed by the 12-digit lower-case form, so 0A-1B-2C-3D-4E-5F and 0a1b2c3d4e5f
        // name the same device and the second is refused as listed twice.
        const QString hex = hardware_hex_of(hardware);
        if (hex.isEmpty())
            refuse(where(row),
                QStringLiteral("hardware_address \"%1\": not a hardware address")
                    .arg(printable_text(hardware)));
        if (file.m_pairs.contains(hex))
            refuse(where(row),
                QStringLiteral("hardware address %1 is listed twice")
                    .arg(hardware_address_display(hex)));
        file.m_pairs.insert(hex, pair);
    }
    return file;
}

std::optional<Device_pair> Credentials_file::pair_for(const QString &hardware_hex) const
{
    // The key must be in the same 12-digit lower-case form that hardware_hex_of gives; any other
    // text falls through to the default pair.
    const auto it = m_pairs.constFind(hardware_hex);
    if (it != m_pairs.constEnd())
        return *it;
    return m_default;
}
