#pragma once

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <optional>

class Device_connection;

namespace Ui {
class VESK_Finder;
}

// The main window: searches the local segment for devices, lists them, and edits the
// settings of the selected device through its Device_connection. The buttons act only on
// the device whose row the table shows selected: moving the current row, by mouse or by
// keyboard, loads that row's device, and a search selects the loaded device again or lets
// it go.
class VESK_Finder : public QMainWindow
{
    Q_OBJECT

public:
    explicit VESK_Finder(QWidget *parent = nullptr);
    ~VESK_Finder() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void follow_current_row(int row);
    void load_current_row();

private:
    // A device as its row lists it, from the values the search stored with the row (the
    // cell texts can be edited).
    struct Listed_device
    {
        QString address;
        QString hardware_hex;
        QString name;
        bool operator==(const Listed_device &other) const
        {
            return address == other.address && hardware_hex == other.hardware_hex;
        }
    };
    // Where the device was sent to by Apply IP, to be checked by the search that follows.
    struct Applied_address
    {
        QString device;
        QString hardware_hex;
        QString address; // empty after a change to DHCP: any address will do
    };

    void enable_controls(bool enabled);
    void show_allocation(bool dhcp);
    void clear_ip_settings();
    void clear_panel();
    void drop_device();
    void load_row(int row);
    void select_row(int row);
    bool connect_to_selected_device();
    bool log_in_with_remembered_pair();
    void show_device_settings();
    bool apply_ip_settings();
    std::optional<QString> ip_settings_refusal_shown() const;
    QStringList addresses_of_hardware(const QString &hardware_hex) const;
    QString unlisted_serial_text() const;
    void fill_device_table();
    void select_loaded_device_again();
    void report_applied_device_missing();
    int row_of_device(const QString &hardware_hex, const QString &preferred_address) const;
    Listed_device device_of_row(int row) const;
    QString shown_device() const;
    QString shown_allocation() const;
    void report_unsent(const QString &fallback);

    std::unique_ptr<Device_connection> connection;
    Ui::VESK_Finder *ui;
    Listed_device m_shown;
    quint32 m_shown_baud_rate = 0; // as the device on show holds it
    std::optional<Applied_address> m_applied;
    QTimer m_row_load_timer;
    bool m_updating_table = false;
    bool m_loading = false;
    bool m_search_waiting = false;
    bool m_key_held = false;
    bool m_mouse_held = false;
    bool m_refocus_search = false;
};
