/*
 * Keeps one process-wide handler for credential warnings, created empty on first use; without one
 * installed, warnings fall back to qWarning.
 */
#include "credential_warning.h"

#include <QDebug>

namespace {

Credential_warning_handler &warning_handler()
{
    static Credential_warning_handler handler;
    return handler;
}

} // namespace

void set_credential_warning_handler(Credential_warning_handler handler)
{
    warning_handler() = std::move(handler);
}

void show_credential_warning(const QString &text)
{
    if (warning_handler())
        warning_handler()(text);
    else
        qWarning().noquote() << text;
}
