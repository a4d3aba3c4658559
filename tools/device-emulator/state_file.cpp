/*
 * Serialises the devices as {"devices": [...]} into a temporary file beside the target. It renames
 * that file over the target only when opening, writing every byte and flushing all succeed.
 */
#include "state_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

void State_file::write(const QJsonArray &devices) const
{
    if (m_path.isEmpty())
        return;
    const QString temporary = m_path + QStringLiteral(".tmp");
    QFile file(temporary);
    const QByteArray text
        = QJsonDocument(QJsonObject { { "devices", devices } }).toJson(QJsonDocument::Compact);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text) == text.size() && file.flush();
    // After any failure the previous state file stays in place, the .tmp file may remain, and the
    // only report is a line on stderr.
    file.close();
    // rename() replaces the old file in one step, which QFile::rename() would not do.
    if (!written
        || std::rename(
               QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData())
            != 0)
        std::fprintf(
            stderr, "vesk-device-emulator: cannot write state file %s\n", qPrintable(m_path));
}
