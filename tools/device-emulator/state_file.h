#pragma once

#include <QJsonArray>
#include <QString>

// The devices' current state as one JSON file, replaced whole (written beside it, then
// renamed over it) so that a reader never sees half of it.
class State_file
{
public:
    explicit State_file(const QString &path)
        : m_path(path)
    {
    }

    // Does nothing without a path; complains on stderr when the file cannot be written.
    void write(const QJsonArray &devices) const;

private:
    QString m_path;
};
