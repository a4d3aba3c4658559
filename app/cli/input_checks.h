#pragma once

#include <QString>
#include <QStringList>

// Checks of what the user typed, made before anything is sent: each returns the value in
// its normal form or throws Cli_error(exit_bad_input) with a one-line message that names
// the option and the bad value.

// A device address: four numbers 0-255, the first 1-223 (no zero, broadcast, multicast
// or reserved address can be given to a device). "010.001.002.003" becomes "10.1.2.3".
QString checked_device_address(const QString &text, const QString &option);
// A subnet mask: an address whose one-bits are contiguous from the left.
QString checked_subnet_mask(const QString &text, const QString &option);
// A default gateway: any address of four numbers 0-255 (0.0.0.0 means none).
QString checked_gateway(const QString &text, const QString &option);
// A device name: at most 16 bytes of UTF-8 and no control characters.
QString checked_device_name(const QString &text, const QString &option);
// One word of a list of choices; returns its index.
int checked_choice(const QStringList &words, const QString &text, const QString &option);
// Seconds to wait for a device after a write, 0-600.
int checked_wait_seconds(const QString &text, const QString &option);

// An address as a number, first octet in the high byte, and back.
quint32 address_value(const QString &dotted);
QString address_text(quint32 value);
