#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The user names and passwords of devices that do not take the pair in force, as a CSV file
// with the header hardware_address,user,password: one row per device, and a row without a
// hardware address as the pair of every device not listed. It holds passwords, so it is
// refused unless only its owner can read it, as a private key is; no message ever shows a
// password.

struct Device_pair
{
    QString user;
    QString password;
};

class Credentials_file
{
public:
    // Throws Device_failure (bad_value) "PATH:LINE: why" (never a password): a file others
    // may read or that another user owns, a bad header, a hardware address that is none or
    // is listed twice, two default rows, or a pair no device can hold.
    static Credentials_file read(const QString &path);

    // The pair of the device: its own row's, or the default row's; nothing when neither.
    std::optional<Device_pair> pair_for(const QString &hardware_hex) const;
    bool has_default() const { return m_default.has_value(); }

private:
    QHash<QString, Device_pair> m_pairs;
    std::optional<Device_pair> m_default;
};

// A credentials file holds a few lines per device.
constexpr qint64 credentials_file_limit = 4 * 1024 * 1024;
