/*
 * Confirms writes by searching again and reading each device back. confirm runs a fresh
 * Device_search in each round and rechecks only the devices not yet confirmed. It keeps each
 * device's last problem, and stops when all are confirmed or the wait has run out. check_one finds
 * a device by hardware address, and when parts are to be compared it logs in with the stored
 * credentials and compares with record_differences.
 */
#include "write_check.h"

#include "device_session.h"

#include <QDeadlineTimer>

Write_check::Write_check(const Credentials &credentials, int wait_seconds)
    : m_credentials(credentials)
    , m_wait_seconds(wait_seconds)
{
}

Check_outcome Write_check::confirm(const Expected_state &expected) const
{
    return confirm(QList<Expected_state> { expected }).first();
}

QList<Check_outcome> Write_check::confirm(const QList<Expected_state> &expected) const
{
    QList<Check_outcome> outcomes(expected.size());
    // The deadline starts at the call, so the time spent in each search counts against the wait. A
    // wait of 0 still allows one round.
    const QDeadlineTimer deadline { std::chrono::seconds(m_wait_seconds) };
    bool all_confirmed = false;
    // At least one search, however short the wait.
    while (!all_confirmed) {
        Device_search search;
        search.run();
        all_confirmed = true;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // A confirmed device is not read again, so its outcome and address stay as they were
            // first found.
            if (!outcomes.at(i).confirmed)
                outcomes[i] = check_one(search, expected.at(i));
            all_confirmed = all_confirmed && outcomes.at(i).confirmed;
        }
        // The deadline is checked only after a full round, so a round started just before it still
        // runs to the end.
        if (deadline.hasExpired())
            break;
    }
    return outcomes;
}

Check_outcome Write_check::check_one(
    const Device_search &search, const Expected_state &expected) const
{
    Check_outcome outcome;
    const auto device = search.find_hardware(expected.hardware_hex);
    if (!device) {
        outcome.problem
            = QStringLiteral("it did not answer a search within %1 s").arg(m_wait_seconds);
        return outcome;
    }
    outcome.address = device->address;
    const Record_parts &parts = expected.parts;
    // With no parts to compare, answering the search is enough.
    if (!parts.ip && !parts.name && !parts.serial) {
        outcome.confirmed = true;
        return outcome;
    }
    Device_session session(*device, m_credentials);
    const auto found = session.try_read();
    if (!found) {
        outcome.problem
            = QStringLiteral("it did not answer a read as user \"%1\"").arg(m_credentials.user());
        return outcome;
    }
    const QStringList differences = record_differences(expected.wanted, *found, parts);
    outcome.confirmed = differences.isEmpty();
    // Empty when confirmed. Otherwise it holds every difference, joined with "; ".
    outcome.problem = differences.join(QStringLiteral("; "));
    return outcome;
}
