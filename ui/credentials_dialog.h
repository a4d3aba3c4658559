#pragma once

#include "device_connection.h"

#include <QDialog>

namespace Ui {
class Credentials_dialog;
}

// Asks for the credentials of the selected device when it refuses the default pair, tries
// them, and leaves them in force when the device accepts them.
class Credentials_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Credentials_dialog(QWidget *parent = nullptr);
    ~Credentials_dialog() override;

    bool is_logged_in() const { return logged_in; }

private slots:
    void on_pushButton_Apply_clicked();

private:
    // Tries the pair on the device; `device` receives its description for the messages.
    Device_connection::Outcome try_log_in(
        const QString &user, const QString &password, QString *device) const;

    bool logged_in = false;
    Ui::Credentials_dialog *ui;
    // Taken when the dialog opens: a search running under the dialog empties the
    // selection, and the dialog must still act on the device it was opened for.
    QString m_device_ip;
    QString m_hardware_address;
};
