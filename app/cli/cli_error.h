#pragma once

#include "device_failure.h"

#include <QString>

#include <stdexcept>

// What the tool's exit status tells a script. The numbers are part of the interface:
// --help, the manual page and the tests all state them.
enum Exit_code {
    exit_done = 0,
    exit_not_found = 1,
    exit_credentials_refused = 2,
    exit_bad_input = 3,
    exit_not_confirmed = 4,
    // plan: the plant does not yet hold what the plan says.
    exit_changes_pending = 5,
    // Ctrl-C during a command on many devices, before anything was written.
    exit_interrupted = 130,
};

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

// The status that tells a script what the device layer could not do.
inline Exit_code exit_code_of(Device_failure::Kind kind)
{
    switch (kind) {
    case Device_failure::Kind::bad_value:
        return exit_bad_input;
    case Device_failure::Kind::refused:
        return exit_credentials_refused;
    case Device_failure::Kind::cancelled:
        return exit_interrupted;
    case Device_failure::Kind::not_found:
    case Device_failure::Kind::port_taken:
        break;
    }
    return exit_not_found;
}
