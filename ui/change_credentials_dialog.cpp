/*
 * A dialog that changes a device's user name and password. It takes the selected device's IP and
 * hardware address when built. On Apply it logs in with the current pair, queries the IP settings
 * and sends one name frame carrying the new pair. Every outcome is reported in a message box, and
 * success hides the dialog.
 */
#include "change_credentials_dialog.h"
#include "ui_change_credentials_dialog.h"

#include "device_connection.h"
#include "device_messages.h"
#include "message_box.h"
#include "remembered_credentials.h"
#include "selected_device.h"
#include "shared_texts.h"
#include "slot_guard.h"

Change_credentials_Dialog::Change_credentials_Dialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Change_credentials_Dialog)
    , m_device_ip(selected_ip())
    , m_hardware_address(selected_hardware_address())
{
    ui->setupUi(this);
    setFixedSize(397, 483);
    ui->lineEdit_Current_password->setEchoMode(QLineEdit::Password);
    ui->lineEdit_New_password->setEchoMode(QLineEdit::Password);
    ui->label_IP->setText(m_device_ip);
}

Change_credentials_Dialog::~Change_credentials_Dialog()
{
    delete ui;
}

void Change_credentials_Dialog::on_pushButton_Apply_clicked()
{
    run_guarded([this] {
        // Stops an empty or non-IPv4 selection before any datagram is sent.
        if (!is_ipv4_text(m_device_ip)) {
            show_message(tr("No device is selected. Click a device in the table, then "
                            "update its credentials."),
                warning_message);
            return;
        }
        Device_connection connection(m_device_ip);
        connection.set_hardware_key(m_hardware_address);
        update_credentials(connection);
    });
}

void Change_credentials_Dialog::update_credentials(Device_connection &connection)
{
    if (!connection.log_in(
            ui->lineEdit_Current_username->text(), ui->lineEdit_Current_password->text())) {
        // A refusal, or a failure with no reason text, is shown as bad credentials. Any other
        // failure shows the reason unsent_reason() derives from the outcome.
        const QString reason = unsent_reason(connection.last_outcome(), device(connection));
        show_message(
            connection.last_outcome() == Device_connection::Outcome::refused || reason.isEmpty()
                ? tr("Bad cradentials")
                : reason,
            warning_message);
        return;
    }
    // The frame rewrites the IP settings too: they go back as the block just read holds
    // them, whatever the main window shows or holds.
    connection.ip_allocation();
    connection.ip_address();
    connection.subnet_mask();
    connection.default_gateway();
    // An empty field keeps the current value, so the user name or the password can be changed on
    // its own.
    const QString new_user = ui->lineEdit_New_username->text().isEmpty()
        ? current_username()
        : ui->lineEdit_New_username->text();
    const QString new_password = ui->lineEdit_New_password->text().isEmpty()
        ? current_password()
        : ui->lineEdit_New_password->text();
    // The current device name is sent unchanged alongside the new pair.
    if (connection.set_name(current_device_name(), new_user, new_password)) {
        // The next read of this device in the main window logs in with the new pair.
        Remembered_credentials::remember(
            connection.hardware_address_hex(), current_username(), current_password());
        show_message(tr("Credentials updated successfully"), warning_message);
        hide();
        return;
    }
    // The outcome picks the message. A too-long value names the field lengths, a refusal or
    // silence reuses unsent_reason(), and any other outcome means the frame could not be built
    // from the block.
    switch (connection.last_outcome()) {
    case Device_connection::Outcome::too_long:
        show_message(tr("Username or password is too long"), warning_message);
        break;
    case Device_connection::Outcome::refused:
    case Device_connection::Outcome::no_answer:
        show_message(unsent_reason(connection.last_outcome(), device(connection)), warning_message);
        break;
    default:
        show_message(tr("The credentials were not written: the device's settings could not "
                        "be put into the frame. Search again, then try once more."),
            warning_message);
        break;
    }
}

QString Change_credentials_Dialog::device(const Device_connection &connection) const
{
    // Identifies the device by its current name, the dialog's IP and the hardware address as the
    // connection reports it.
    return device_description(
        current_device_name(), m_device_ip, connection.hardware_address_hex());
}
