#pragma once

#include <stdexcept>

// The errors of the device protocol: a rejected address text or a failed lookup carries
// the code -1; a connection that cannot be built carries its message.
class Device_error : public std::runtime_error
{
public:
    explicit Device_error(const char *message, int code = -1)
        : std::runtime_error(message)
        , m_code(code)
    {
    }

    int code() const { return m_code; }

private:
    int m_code;
};
