#include "backup_file.h"

#include "device_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(path, why));
}

// Why the path cannot be read as a backup: checked before opening, so that a FIFO never
// blocks the tool and a link never leads it elsewhere.
std::optional<QString> unreadable_reason(const QFileInfo &info)
{
    if (info.isSymLink())
        return QStringLiteral("a symbolic link, not a backup file; it is not followed");
    if (!info.exists())
        return QStringLiteral("no such file");
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (info.size() > backup_file_limit)
        return QStringLiteral("%1 bytes, too large for a backup (at most %2)")
            .arg(info.size())
            .arg(backup_file_limit);
    return std::nullopt;
}

} // namespace

QString backup_format_marker()
{
    return QStringLiteral("vesk-finder-cli backup 1");
}

QJsonObject backup_to_json(const Settings_record &record)
{
    QJsonObject backup = record_to_json(record);
    backup.insert(QStringLiteral("format"), backup_format_marker());
    return backup;
}

Settings_record read_backup_file(const QString &path)
{
    const QFileInfo info(path);
    if (const auto reason = unreadable_reason(info))
        refuse(path, *reason);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, QStringLiteral("cannot read it (%1)").arg(file.errorString()));
    // The size may have grown since it was checked: read no more than the cap allows.
    return read_backup_content(file.read(backup_file_limit + 1), path);
}

Settings_record read_backup_content(const QByteArray &content, const QString &source)
{
    if (content.size() > backup_file_limit)
        refuse(source, QStringLiteral("too large for a backup"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (!document.isObject())
        refuse(source, QStringLiteral("not a JSON object (%1)").arg(error.errorString()));
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != backup_format_marker())
        refuse(source, QStringLiteral("not a backup written by vesk-finder-cli backup"));
    return record_from_json(object, source);
}

void write_backup_file(const QString &path, const Settings_record &record)
{
    const QFileInfo info(path);
    // A link would be resolved and its target overwritten, anywhere on the machine.
    if (info.isSymLink())
        refuse(path, QStringLiteral("a symbolic link; it is not followed, nothing was written"));
    if (info.exists() && !info.isFile())
        refuse(path, QStringLiteral("not a regular file; nothing was written"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(backup_to_json(record)).toJson(QJsonDocument::Indented)) < 0
        || !file.commit())
        refuse(path, QStringLiteral("cannot write it (%1)").arg(file.errorString()));
}
