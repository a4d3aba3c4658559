/*
 * Keeps accepted user name and password pairs in a function-local static hash. Both remember and
 * of lowercase the hardware hex, so "0A1B…" and "0a1b…" reach the same pair.
 */
#include "remembered_credentials.h"

#include <QHash>

namespace {

QHash<QString, Remembered_credentials::Pair> &pairs()
{
    static QHash<QString, Remembered_credentials::Pair> by_hardware_address;
    return by_hardware_address;
}

} // namespace

void Remembered_credentials::remember(
    const QString &hardware_hex, const QString &user, const QString &password)
{
    if (!hardware_hex.isEmpty())
        pairs().insert(hardware_hex.toLower(), { user, password });
}

std::optional<Remembered_credentials::Pair> Remembered_credentials::of(const QString &hardware_hex)
{
    const auto found = pairs().constFind(hardware_hex.toLower());
    // An empty key is answered with nullopt.
    if (hardware_hex.isEmpty() || found == pairs().cend())
        return std::nullopt;
    return *found;
}

void Remembered_credentials::forget_all()
{
    pairs().clear();
}
