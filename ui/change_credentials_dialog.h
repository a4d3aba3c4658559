#pragma once

#include <QDialog>

class Device_connection;

namespace Ui {
class Change_credentials_Dialog;
}

// Changes the credentials stored in the selected device once the current ones are proven.
class Change_credentials_Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Change_credentials_Dialog(QWidget *parent = nullptr);
    ~Change_credentials_Dialog() override;

private slots:
    void on_pushButton_Apply_clicked();

private:
    void update_credentials(Device_connection &connection);
    QString device(const Device_connection &connection) const;

    Ui::Change_credentials_Dialog *ui;
    // Taken when the dialog opens, as label_IP shows it: a search running under the
    // dialog must not change the device it acts on.
    QString m_device_ip;
    QString m_hardware_address;
};
