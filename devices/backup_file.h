#pragma once

#include "settings_record.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A backup: one device's settings record as a JSON file, marked so that restore knows it.
// Files are read and written only where the user pointed: a link, a folder, a FIFO or a
// device file is refused, never followed or waited on, and a file is read with a cap.

// The marker that a backup file carries, and that restore looks for.
QString backup_format_marker();

// The record with its marker, as a backup holds it.
QJsonObject backup_to_json(const Settings_record &record);

// A backup read back. Throws Device_failure (bad_value) naming the path and what is wrong.
Settings_record read_backup_file(const QString &path);

// The backup that a file's content holds, as read_backup_file reads it; the source names
// the content in a refusal.
Settings_record read_backup_content(const QByteArray &content, const QString &source);

// Writes the backup to the path in one step (a reader sees the old file or the new one).
// Throws Device_failure (bad_value) when the path is anything but a regular file or
// missing, or the file cannot be written.
void write_backup_file(const QString &path, const Settings_record &record);

// A backup is a few hundred bytes; anything larger is no backup.
constexpr qint64 backup_file_limit = 64 * 1024;
