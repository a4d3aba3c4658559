#pragma once

#include <QMainWindow>

class Device_connection;

namespace Ui {
class VESK_Finder;
}

// The main window: searches the local segment for devices, lists them, and edits the
// settings of the device last clicked through its Device_connection.
class VESK_Finder : public QMainWindow
{
    Q_OBJECT

public:
    explicit VESK_Finder(QWidget *parent = nullptr);
    ~VESK_Finder() override;

    // Twelve hex digits as six upper-case pairs joined by "-".
    static QString format_mac(const QString &text);

private slots:
    void on_pushButton_Search_device_clicked();
    void on_pushButton_Apply_IP_clicked();
    void on_tableWidget_Devices_cellClicked(int row, int column);
    void on_radioButton_DHCP_clicked();
    void on_radioButton_Static_clicked();
    void search_devices();
    void on_pushButton_Open_Device_clicked();
    void on_pushButton_Device_Restart_clicked();
    void on_pushButton_Factory_Reset_clicked();
    void on_pushButton_Apply_Name_clicked();
    void on_pushButton_Save_COM_clicked();
    void on_pushButton_Apply_Credentials_clicked();

private:
    void enable_controls(bool enabled);
    void show_dhcp_settings();
    void show_static_settings();
    void clear_ip_settings();
    void select_row(int row);
    bool connect_to_selected_device();
    void show_device_settings();
    bool apply_ip_settings();
    void fill_device_table();

    Device_connection *connection = nullptr;
    Ui::VESK_Finder *ui;
};
