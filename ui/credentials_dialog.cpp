/*
 * Lets the user try a user name and password on the device that was selected when the dialog
 * opened. Apply runs try_log_in inside run_guarded. try_log_in reports back the device's outcome
 * and a description of the device. On success the dialog records is_logged_in and hides. If the
 * device gave no answer or two devices answered, the matching shared text is shown. Any other
 * outcome is treated as bad credentials.
 */
#include "credentials_dialog.h"
#include "ui_credentials_dialog.h"

#include "device_connection.h"
#include "device_messages.h"
#include "message_box.h"
#include "remembered_credentials.h"
#include "screen_artwork.h"
#include "selected_device.h"
#include "shared_texts.h"
#include "slot_guard.h"

Credentials_dialog::Credentials_dialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Credentials_dialog)
    , m_device_ip(selected_ip())
    , m_hardware_address(selected_hardware_address())
{
    ui->setupUi(this);
    setFixedSize(397, 235);
    Screen_artwork::attach(this);
    setWindowTitle(tr("Credentials"));
    ui->lineEdit_Password->setEchoMode(QLineEdit::Password);
}

Credentials_dialog::~Credentials_dialog()
{
    delete ui;
}

Device_connection::Outcome Credentials_dialog::try_log_in(
    const QString &user, const QString &password, QString *device) const
{
    try {
        Device_connection connection(m_device_ip);
        connection.set_hardware_key(m_hardware_address);
        // Only a pair the device accepted is remembered, under its hardware address. The
        // description is filled in either way, so every message can name the device.
        if (connection.log_in(user, password))
            Remembered_credentials::remember(connection.hardware_address_hex(), user, password);
        *device = device_description(
            current_device_name(), m_device_ip, connection.hardware_address_hex());
        return connection.last_outcome();
    } catch (const std::exception &) {
        return Device_connection::Outcome::invalid_input;
    }
}

void Credentials_dialog::on_pushButton_Apply_clicked()
{
    run_guarded([this] {
        QString device;
        const Device_connection::Outcome outcome
            = try_log_in(ui->lineEdit_Username->text(), ui->lineEdit_Password->text(), &device);
        if (outcome == Device_connection::Outcome::done) {
            logged_in = true;
            // Hiding ends the dialog's exec(). The caller learns of the success through
            // is_logged_in.
            hide();
            return;
        }
        logged_in = false;
        // Silence is no verdict on the credentials: the right ones would fail the same way.
        if (outcome == Device_connection::Outcome::no_answer
            || outcome == Device_connection::Outcome::two_devices) {
            show_message(unsent_reason(outcome, device), warning_message);
            return;
        }
        // A refusal, invalid_input and every outcome not handled above all end here.
        show_message(tr("Bad credentials"), warning_message);
        // The refused password is typed again from scratch.
        ui->lineEdit_Password->clear();
        ui->lineEdit_Password->setFocus(Qt::OtherFocusReason);
    });
}
