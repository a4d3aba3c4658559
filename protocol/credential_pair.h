#pragma once

#include <QString>

// A user name and password: the pair that authenticates a frame, or the pair a device is
// asked to store.
struct Credential_pair
{
    QString user;
    QString password;
};
