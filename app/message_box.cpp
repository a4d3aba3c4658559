/*
 * Shows modal message boxes: show_message for notices and, once installed, a parentless warning
 * box for each credential warning.
 */
#include "message_box.h"

#include "credential_warning.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>

void show_message(const QString &text, const int &kind)
{
    QMessageBox box;
    box.setFont(QFont(QStringLiteral("Segoe UI"), 12));
    box.setWindowTitle(QStringLiteral("Information"));
    box.setWindowIcon(QIcon(QStringLiteral(":/img/logos/icon_Veskora.png")));
    // kind is cast to QMessageBox::Icon, so it must be one of that enum's values.
    box.setIcon(QMessageBox::Icon(kind));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.show();
    box.exec();
}

void install_credential_warning_box()
{
    set_credential_warning_handler([](const QString &text) {
        QMessageBox::warning(nullptr, QStringLiteral("Warning"), text);
    });
}
