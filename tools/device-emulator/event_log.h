#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

// The JSON Lines log of every datagram in and out. Each line is flushed at once, so that a
// test reading the file sees everything the emulator has done so far.
class Event_log
{
public:
    // An empty path gives a log that writes nothing.
    bool open(const QString &path, QString *error);
    void write(QJsonObject line);

private:
    QFile m_file;
};
