/*
 * The selection is held in two function-local static strings. The getters return them by value, so
 * a caller keeps its copy after a later set or clear.
 */
#include "selected_device.h"

namespace {

QString &selected_ip_text()
{
    static QString text;
    return text;
}

QString &selected_hardware_address_text()
{
    static QString text;
    return text;
}

} // namespace

QString selected_ip()
{
    return selected_ip_text();
}

void set_selected_ip(const QString &text)
{
    selected_ip_text() = text;
}

QString selected_hardware_address()
{
    return selected_hardware_address_text();
}

void set_selected_hardware_address(const QString &text)
{
    selected_hardware_address_text() = text;
}

void clear_selected_device()
{
    // Both are cleared together, so no hardware address stays paired with another device's
    // address.
    selected_ip_text().clear();
    selected_hardware_address_text().clear();
}
