/*
 * Reads a file the user named only when the path itself is a regular file no larger than limit.
 * Each refusal goes through refuse, which throws Device_failure with the path first.
 */
#include "user_file.h"

#include "device_failure.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw Device_failure(Device_failure::Kind::bad_value, QStringLiteral("%1: %2").arg(path, why));
}

} // namespace

QByteArray read_user_file(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    // Checked first because QFileInfo's other queries follow a link to its target.
    if (info.isSymLink())
        refuse(path, QStringLiteral("a symbolic link; it is not followed"));
    if (!info.exists())
        refuse(path, QStringLiteral("no such file"));
    if (!info.isFile())
        refuse(path, QStringLiteral("not a regular file"));
    if (info.size() > limit)
        refuse(path,
            QStringLiteral("%1 bytes, more than the %2 it may have").arg(info.size()).arg(limit));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, QStringLiteral("cannot read it (%1)").arg(file.errorString()));
    // The size may have grown since it was checked: read no more than the cap allows.
    const QByteArray content = file.read(limit + 1);
    // Reading limit + 1 bytes makes growth visible: exactly limit bytes pass, one more is refused.
    if (content.size() > limit)
        refuse(path, QStringLiteral("more than the %1 bytes it may have").arg(limit));
    return content;
}
