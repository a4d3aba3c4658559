/*
 * Every box goes through set_up_box, which gives it the same font, title, window icon and icon
 * kind. show_message and confirm_action block in exec() until the box is closed.
 * install_credential_warning_box hands a warning callback to the protocol library.
 */
#include "message_box.h"

#include "credential_warning.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace {

void set_up_box(QMessageBox &box, const QString &text, int kind)
{
    box.setFont(QFont(QStringLiteral("Segoe UI"), 12));
    box.setWindowTitle(QStringLiteral("Information"));
    box.setWindowIcon(QIcon(QStringLiteral(":/img/logos/icon_Veskora.png")));
    // kind is cast straight to QMessageBox::Icon. So information_message (1) gives the Information
    // icon and warning_message (2) gives Warning.
    box.setIcon(QMessageBox::Icon(kind));
    box.setText(text);
}

} // namespace

void show_message(const QString &text, const int &kind)
{
    show_message(text, kind, QString());
}

void show_message(const QString &text, const int &kind, const QString &details)
{
    QMessageBox box;
    set_up_box(box, text, kind);
    box.setInformativeText(details);
    box.setStandardButtons(QMessageBox::Ok);
    box.show();
    box.exec();
}

bool confirm_action(const QString &text, const QString &action)
{
    QMessageBox box;
    set_up_box(box, text, QMessageBox::Question);
    QPushButton *confirm = box.addButton(action, QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Enter and Escape both cancel. Only a
    // click on `confirm` returns true.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

void install_credential_warning_box()
{
    set_credential_warning_handler([](const QString &text) {
        // The warning box is shown with no parent window.
        QMessageBox::warning(nullptr, QStringLiteral("Warning"), text);
    });
}
