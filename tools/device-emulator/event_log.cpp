/*
 * Writes one compact JSON object per line to a file that is truncated when opened; with no path
 * nothing is opened, and write() then drops every line.
 */
#include "event_log.h"

#include <QDateTime>
#include <QJsonDocument>

bool Event_log::open(const QString &path, QString *error)
{
    if (path.isEmpty())
        return true;
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, m_file.errorString());
    return false;
}

void Event_log::write(QJsonObject line)
{
    if (!m_file.isOpen())
        return;
    // Each line is stamped with the UTC time in milliseconds, which replaces any "time" key the
    // caller put in.
    line.insert(
        QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}
