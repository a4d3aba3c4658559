#pragma once

#include <QString>

#include <stdexcept>

// Why the device layer could not do what it was asked. Each front end tells it its own way:
// the window in a message box, the command-line tool in a line and an exit status.
class Device_failure : public std::runtime_error
{
public:
    enum class Kind {
        bad_value, // a value no device can take, or a file that is not a backup: nothing sent
        not_found, // no device answered as named, or it answered the search but not the read
        refused, // the device refused the credentials in force
        port_taken, // another program holds the discovery port
        cancelled, // the user stopped a run before anything was written
    };

    Device_failure(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message)
    {
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};
