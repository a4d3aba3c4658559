#pragma once

#include <QString>

// Text for people to read on a terminal.

#include "discovery_reply.h" // hardware_address_display

// A device name is whatever the device sends: in a line for people, a control character
// could break the columns or drive the terminal, so each becomes a question mark.
QString printable_text(const QString &text);
