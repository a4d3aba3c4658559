#pragma once

#include "credentials.h"
#include "output_formats.h"

#include <QList>
#include <QString>

class Device_search;

// What a write promised for one device. With no parts to compare, the device only has
// to answer a search again (after a restart or a factory reset).
struct Expected_state
{
    QString hardware_hex;
    Settings_record wanted;
    Record_parts parts;
};

struct Check_outcome
{
    bool confirmed = false;
    QString address; // where the device answered last; empty when it did not
    QString problem; // why it is not confirmed
};

// Confirms writes the only way a device allows: search again, find each device by its
// hardware address (its IPv4 address may just have changed), read its block again and
// compare. A device may need a moment to take a write or to come back from a restart,
// so the search is repeated until everything is confirmed or the wait has run out.
class Write_check
{
public:
    Write_check(const Credentials &credentials, int wait_seconds);

    QList<Check_outcome> confirm(const QList<Expected_state> &expected) const;
    Check_outcome confirm(const Expected_state &expected) const;

private:
    Check_outcome check_one(const Device_search &search, const Expected_state &expected) const;

    Credentials m_credentials;
    int m_wait_seconds;
};
