#include "credentials_dialog.h"
#include "ui_credentials_dialog.h"

#include "device_connection.h"
#include "message_box.h"
#include "screen_artwork.h"
#include "selected_device.h"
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

bool Credentials_dialog::try_log_in(const QString &user, const QString &password) const
{
    try {
        Device_connection connection(m_device_ip);
        connection.set_hardware_key(m_hardware_address);
        return connection.log_in(user, password);
    } catch (const std::exception &) {
        return false;
    }
}

void Credentials_dialog::on_pushButton_Apply_clicked()
{
    run_guarded([this] {
        if (try_log_in(ui->lineEdit_Username->text(), ui->lineEdit_Password->text())) {
            logged_in = true;
            hide();
            return;
        }
        show_message(tr("Bad credentials"), warning_message);
        logged_in = false;
    });
}
