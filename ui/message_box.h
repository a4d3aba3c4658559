#pragma once

#include <QString>

// Icon kinds that the windows pass to show_message (values of QMessageBox::Icon).
enum Message_kind { information_message = 1, warning_message = 2 };

// The modal message box of all windows: returns when the user has closed it.
void show_message(const QString &text, const int &kind);
// The same box with a second, smaller text under the first.
void show_message(const QString &text, const int &kind, const QString &details);

// Asks before an action that cannot be undone: true only when the user picks the button
// named `action`. Cancel is the default button; Escape and closing the box cancel.
bool confirm_action(const QString &text, const QString &action);

// Routes the credential warnings of the protocol library to the toolkit's standard
// warning box (title "Warning", one OK button).
void install_credential_warning_box();
