#pragma once

#include <QString>

#include <optional>

// The user name and password that each device accepted during this run, by hardware
// address, so that a device with credentials of its own is asked for them once. Kept in
// memory only: nothing is written anywhere, and the pairs end with the process.
class Remembered_credentials
{
public:
    struct Pair
    {
        QString user;
        QString password;
    };

    // An empty hardware address (a device not yet located) is not remembered.
    static void remember(const QString &hardware_hex, const QString &user, const QString &password);
    static std::optional<Pair> of(const QString &hardware_hex);
    static void forget_all();
};
