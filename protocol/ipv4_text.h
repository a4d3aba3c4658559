#pragma once

#include <QString>

#include <optional>

// The one reader of dotted IPv4 text: four parts of one to three ASCII digits, each 0-255,
// joined by dots and nothing else. Leading zeros are decimal: "010" is ten, never eight.
std::optional<quint32> read_ipv4(const QString &text);

// The address as four decimal numbers joined by dots, first octet from the high byte.
QString ipv4_text(quint32 value);
