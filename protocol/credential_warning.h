#pragma once

#include <QString>

#include <functional>

// The protocol library needs no widgets: the credential check hands its warnings to a
// handler that the application installs (a modal warning box). Without one they go to
// the debug output.
using Credential_warning_handler = std::function<void(const QString &text)>;

void set_credential_warning_handler(Credential_warning_handler handler);
void show_credential_warning(const QString &text);
