#include "vesk_finder.h"
#include "ui_vesk_finder.h"

#include "change_credentials_dialog.h"
#include "credentials_dialog.h"
#include "device_connection.h"
#include "device_error.h"
#include "discovery.h"
#include "hex_text.h"
#include "message_box.h"
#include "screen_artwork.h"
#include "selected_device.h"
#include "shared_texts.h"
#include "slot_guard.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>

namespace {

const QString default_credential = QStringLiteral("plomb");
constexpr int search_delay_ms = 40;
constexpr int search_after_static_ms = 3000;
constexpr int search_after_dhcp_ms = 5500;
// The row's hardware address, kept with its items: the cell texts can be edited and
// sorting moves rows.
constexpr int hardware_address_role = Qt::UserRole;

QTableWidgetItem *centred_item(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void clear_pending_ip_settings()
{
    set_pending_ip_address(QString());
    set_pending_subnet_mask(QString());
    set_pending_default_gateway(QString());
}

} // namespace

VESK_Finder::VESK_Finder(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::VESK_Finder)
{
    ui->setupUi(this);
    setFixedSize(667, 690);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("VESK Finder"));
    Screen_artwork::attach(this, ui->label_8);

    ui->tableWidget_Devices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableWidget_Devices->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tableWidget_Devices->setSortingEnabled(true);

    enable_controls(false);
    ui->pushButton_Search_device->setEnabled(true);
    ui->label_Loading->hide();
}

VESK_Finder::~VESK_Finder()
{
    delete ui;
    delete connection;
}

QString VESK_Finder::format_mac(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); i += 2)
        result += text.mid(i, 2).toUpper() + QLatin1Char('-');
    result.chop(1);
    return result;
}

void VESK_Finder::enable_controls(bool enabled)
{
    for (QWidget *control : { static_cast<QWidget *>(ui->pushButton_Search_device),
             static_cast<QWidget *>(ui->pushButton_Apply_IP),
             static_cast<QWidget *>(ui->pushButton_Apply_Name),
             static_cast<QWidget *>(ui->pushButton_Apply_Credentials),
             static_cast<QWidget *>(ui->pushButton_Device_Restart),
             static_cast<QWidget *>(ui->pushButton_Open_Device),
             static_cast<QWidget *>(ui->pushButton_Factory_Reset),
             static_cast<QWidget *>(ui->pushButton_Save_COM),
             static_cast<QWidget *>(ui->radioButton_DHCP),
             static_cast<QWidget *>(ui->radioButton_Static),
             static_cast<QWidget *>(ui->lineEdit_Name) })
        control->setEnabled(enabled);
    // With DHCP chosen the address edits keep their state: the device picks its own.
    if (ip_allocation_choice() != QLatin1String("00")) {
        ui->lineEdit_IPv4_Address->setEnabled(enabled);
        ui->lineEdit_Subnet_Mask->setEnabled(enabled);
        ui->lineEdit_Default_Gateway->setEnabled(enabled);
    }
}

void VESK_Finder::on_pushButton_Search_device_clicked()
{
    ui->pushButton_Search_device->hide();
    ui->label_Loading->show();
    // Deferred so that "Loading..." is painted before the search blocks the thread.
    QTimer::singleShot(search_delay_ms, this, &VESK_Finder::search_devices);
}

void VESK_Finder::search_devices()
{
    run_guarded([this] {
        ui->pushButton_Apply_IP->setEnabled(true);
        // Without a row to click after a search that found nothing, the user could not
        // search again.
        ui->pushButton_Search_device->setEnabled(true);
        set_selected_ip(QString());
        set_selected_hardware_address(QString());
        ui->tableWidget_Devices->setRowCount(0);
        ui->tableWidget_Devices->setHorizontalHeaderLabels(
            { tr("Device IP"), tr("Device Name"), tr("MAC") });
        {
            QUdpSocket discovery_socket;
            run_discovery(discovery_socket);
        }
        fill_device_table();
    });
    ui->label_Loading->hide();
    ui->pushButton_Search_device->show();
}

void VESK_Finder::fill_device_table()
{
    QTableWidget *table = ui->tableWidget_Devices;
    // Sorting while filling would move half-filled rows apart.
    table->setSortingEnabled(false);
    const QList<QHostAddress> &addresses = discovered_addresses();
    const QStringList &replies = discovery_replies();
    for (qsizetype i = 0; i < addresses.size() && i < replies.size(); ++i) {
        const int row = int(i);
        table->setRowCount(row + 1);
        const QString &reply = replies.at(i);
        const QString hardware_address = reply.mid(reply_hardware_address_digit, 12);
        QTableWidgetItem *address_item = centred_item(addresses.at(i).toString());
        address_item->setData(hardware_address_role, hardware_address);
        table->setItem(row, 0, address_item);
        table->setItem(
            row, 1, centred_item(decode_name(reply.mid(reply_name_digit, reply_name_digits))));
        table->setItem(row, 2, centred_item(format_mac(hardware_address)));
    }
    table->setSortingEnabled(true);
}

void VESK_Finder::show_dhcp_settings()
{
    ui->lineEdit_IPv4_Address->setEnabled(false);
    ui->lineEdit_Subnet_Mask->setEnabled(false);
    ui->lineEdit_Default_Gateway->setEnabled(false);
    ui->radioButton_DHCP->setChecked(true);
    ui->radioButton_Static->setChecked(false);
}

void VESK_Finder::show_static_settings()
{
    ui->lineEdit_IPv4_Address->setEnabled(true);
    ui->lineEdit_Subnet_Mask->setEnabled(true);
    ui->lineEdit_Default_Gateway->setEnabled(true);
    ui->radioButton_DHCP->setChecked(false);
    ui->radioButton_Static->setChecked(true);
}

void VESK_Finder::clear_ip_settings()
{
    // The checked button of an auto-exclusive pair ignores being unchecked.
    for (QRadioButton *button : { ui->radioButton_DHCP, ui->radioButton_Static }) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    ui->lineEdit_IPv4_Address->clear();
    ui->lineEdit_Default_Gateway->clear();
    ui->lineEdit_Subnet_Mask->clear();
}

void VESK_Finder::on_tableWidget_Devices_cellClicked(int row, int column)
{
    Q_UNUSED(column);
    run_guarded([this, row] {
        delete connection;
        connection = nullptr;
        enable_controls(true);
        clear_ip_settings();
        ui->tableWidget_Devices->clearSelection();
        ui->lineEdit_Name->clear();
        // Addresses typed for the previous device must never reach this one.
        clear_pending_ip_settings();
        select_row(row);
        if (connect_to_selected_device())
            show_device_settings();
    });
}

void VESK_Finder::select_row(int row)
{
    QTableWidget *table = ui->tableWidget_Devices;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem *item = table->item(row, column))
            item->setSelected(true);
    }
    const QTableWidgetItem *address_item = table->item(row, 0);
    set_selected_ip(address_item ? address_item->text() : QString());
    set_selected_hardware_address(
        address_item ? address_item->data(hardware_address_role).toString() : QString());
}

bool VESK_Finder::connect_to_selected_device()
{
    try {
        connection = new Device_connection(selected_ip(), default_credential, default_credential);
    } catch (const Device_error &) {
        const QString text = selected_ip();
        set_selected_ip(QString());
        set_selected_hardware_address(QString());
        show_message(
            tr("\"%1\" is not a device address. Search again to list the devices.").arg(text),
            warning_message);
        return false;
    }
    connection->set_hardware_key(selected_hardware_address());
    if (connection->ip_allocation() == QLatin1String("-1")) {
        Credentials_dialog dialog;
        dialog.exec();
    }
    return connection->ip_allocation() != QLatin1String("-1");
}

void VESK_Finder::show_device_settings()
{
    if (connection->ip_allocation() == QLatin1String("80"))
        show_static_settings();
    else
        show_dhcp_settings();
    ui->lineEdit_IPv4_Address->setText(connection->ip_address());
    ui->lineEdit_Subnet_Mask->setText(connection->subnet_mask());
    ui->lineEdit_Default_Gateway->setText(connection->default_gateway());
    ui->comboBox_Baudrate->setCurrentIndex(connection->baud_rate_index());
    ui->comboBox_Flow_Control->setCurrentIndex(connection->flow_control_index());
    ui->comboBox_Work_Mode->setCurrentIndex(connection->work_mode_index());
}

void VESK_Finder::on_radioButton_DHCP_clicked()
{
    set_ip_allocation_choice(QStringLiteral("00"));
    show_dhcp_settings();
}

void VESK_Finder::on_radioButton_Static_clicked()
{
    show_static_settings();
    set_ip_allocation_choice(QStringLiteral("80"));
}

void VESK_Finder::on_pushButton_Apply_IP_clicked()
{
    run_guarded([this] {
        if (ui->tableWidget_Devices->selectedItems().isEmpty() || !connection) {
            show_message(tr("Select device"), warning_message);
            return;
        }
        enable_controls(false);
        if (!apply_ip_settings()) {
            show_message(tr("Error in applying IP"), warning_message);
            enable_controls(true);
            return;
        }
        if (ui->radioButton_DHCP->isChecked())
            QTimer::singleShot(search_after_dhcp_ms, this, &VESK_Finder::search_devices);
        else if (ui->radioButton_Static->isChecked())
            QTimer::singleShot(search_after_static_ms, this, &VESK_Finder::search_devices);
        show_message(tr("Settings were applied successfully"), information_message);
    });
}

bool VESK_Finder::apply_ip_settings()
{
    // A failed apply leaves nothing half-stored: the next name or credentials write
    // would otherwise carry an address the user never applied.
    const QString address = pending_ip_address();
    const QString mask = pending_subnet_mask();
    const QString gateway = pending_default_gateway();
    try {
        connection->set_ip_address(ui->lineEdit_IPv4_Address->text());
        connection->set_subnet_mask(ui->lineEdit_Subnet_Mask->text());
        connection->set_default_gateway(ui->lineEdit_Default_Gateway->text());
        if (connection->apply_settings() >= 0)
            return true;
    } catch (...) {
    }
    set_pending_ip_address(address);
    set_pending_subnet_mask(mask);
    set_pending_default_gateway(gateway);
    return false;
}

void VESK_Finder::on_pushButton_Open_Device_clicked()
{
    const QString address = selected_ip();
    if (address.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + address, QUrl::TolerantMode));
}

void VESK_Finder::on_pushButton_Device_Restart_clicked()
{
    run_guarded([this] {
        if (connection)
            connection->restart_device();
    });
}

void VESK_Finder::on_pushButton_Factory_Reset_clicked()
{
    run_guarded([this] {
        if (connection)
            connection->factory_reset();
    });
}

void VESK_Finder::on_pushButton_Apply_Name_clicked()
{
    run_guarded([this] {
        if (!connection)
            return;
        const QString name = ui->lineEdit_Name->text();
        // An empty edit is no new name: writing it would erase the device's name.
        if (!name.isEmpty() && !connection->set_name(name, current_username(), current_password()))
            show_message(tr("Name is too long"), warning_message);
        ui->lineEdit_Name->clear();
    });
}

void VESK_Finder::on_pushButton_Save_COM_clicked()
{
    run_guarded([this] {
        if (connection)
            connection->save_com(ui->comboBox_Baudrate->currentIndex(),
                ui->comboBox_Work_Mode->currentIndex(), ui->comboBox_Flow_Control->currentIndex());
    });
}

void VESK_Finder::on_pushButton_Apply_Credentials_clicked()
{
    run_guarded([this] {
        if (!connection)
            return;
        Change_credentials_Dialog dialog;
        dialog.exec();
    });
}
