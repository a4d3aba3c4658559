#pragma once

#include <QByteArray>
#include <QString>

// The content of a file the user named for the tool to read (a plan, a credentials file),
// read only where the user pointed: a link, a folder, a FIFO or a device file is refused,
// never followed or waited on, and a file is read with a cap. Throws Device_failure
// (bad_value) naming the path and why.
QByteArray read_user_file(const QString &path, qint64 limit);
