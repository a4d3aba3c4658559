#pragma once

#include <QString>

// The device selected in the main window's table: its address text, and its hardware
// address (12 hex digits) so that devices sharing an address stay apart. Both are empty
// after a search until a row is clicked.
QString selected_ip();
void set_selected_ip(const QString &text);
QString selected_hardware_address();
void set_selected_hardware_address(const QString &text);
// No row selected: both empty.
void clear_selected_device();
