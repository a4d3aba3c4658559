#pragma once

#include "exit_code.h"

#include <QString>

#include <stdexcept>

// A command that cannot go on: the one-line message for stderr and the exit status.
class Cli_error : public std::runtime_error
{
public:
    Cli_error(Exit_code code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
    {
    }

    Exit_code code() const { return m_code; }
    QString message() const { return m_message; }

private:
    Exit_code m_code;
    QString m_message;
};
