/*
 * Builds the texts that explain to the user why a device exchange failed. unsent_reason chooses
 * among them by outcome, and device_description supplies the device's name for each.
 */
#include "device_messages.h"

#include "discovery_reply.h"

#include <QCoreApplication>

namespace {

// These free functions have no QObject::tr of their own. This helper translates in the
// "VESK_Finder" context, so the main window's texts and these share one translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("VESK_Finder", text);
}

} // namespace

QString device_description(const QString &name, const QString &address, const QString &hardware_hex)
{
    const QString mac = hardware_address_display(hardware_hex);
    if (name.isEmpty())
        return tr("The device at %1 (%2)").arg(address, mac);
    return tr("%1 at %2 (%3)").arg(name, address, mac);
}

QString no_answer_text(const QString &device)
{
    return tr("%1 did not answer. It may be restarting or have a new address, or a firewall "
              "may be dropping its replies to this computer. Search again; if it still does "
              "not answer, see TROUBLESHOOTING in \"man vesk-finder\".")
        .arg(device);
}

QString refusal_text(const QString &device)
{
    return tr("%1 refused the credentials in force, so nothing was sent. Click the device "
              "to log in again.")
        .arg(device);
}

QString two_devices_text(const QString &device)
{
    return tr("Two devices answered the read of %1: they share its hardware address, and "
              "every frame would reach both, so nothing is written to it.")
        .arg(device);
}

QString unsent_reason(Device_connection::Outcome outcome, const QString &device)
{
    switch (outcome) {
    case Device_connection::Outcome::two_devices:
        return two_devices_text(device);
    case Device_connection::Outcome::refused:
        return refusal_text(device);
    case Device_connection::Outcome::no_answer:
        return no_answer_text(device);
    // For done, too_long, invalid_input and any other outcome this returns an empty string.
    // Callers such as report_unsent then show their own fallback text.
    default:
        return QString();
    }
}
