#pragma once

#include <QString>

// Text for people to read on a terminal.

// 12 hex digits as the window prints them: 0A-1B-2C-3D-4E-5F.
QString hardware_address_display(const QString &hardware_hex);

// A device name is whatever the device sends: in a line for people, a control character
// could break the columns or drive the terminal, so each becomes a question mark.
QString printable_text(const QString &text);
