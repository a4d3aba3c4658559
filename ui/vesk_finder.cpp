#include "vesk_finder.h"
#include "ui_vesk_finder.h"

#include "change_credentials_dialog.h"
#include "config_block.h"
#include "credentials_dialog.h"
#include "device_connection.h"
#include "device_error.h"
#include "device_messages.h"
#include "device_search.h"
#include "discovery.h"
#include "message_box.h"
#include "remembered_credentials.h"
#include "screen_artwork.h"
#include "selected_device.h"
#include "shared_texts.h"
#include "slot_guard.h"
#include "transport.h"
#include "value_checks.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLocale>
#include <QScopedValueRollback>
#include <QUdpSocket>
#include <QUrl>

#include <utility>

namespace {

constexpr int search_delay_ms = 40;
constexpr int search_after_static_ms = 3000;
constexpr int search_after_dhcp_ms = 5500;
// A row reached by keyboard is loaded once the keys rest this long, so that holding an
// arrow key reads only the row it stops on.
constexpr int row_load_delay_ms = 150;
// What the search stored with each row: the cell texts can be edited and sorting moves
// rows.
constexpr int hardware_address_role = Qt::UserRole;
constexpr int listed_address_role = Qt::UserRole + 1;
constexpr int listed_name_role = Qt::UserRole + 2;
constexpr int hardware_address_column = 2;

QTableWidgetItem *centred_item(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A hardware address has a fixed form: its column is as wide as the widest one can be, so
// that a scroll bar never cuts it; the other columns share the rest.
void keep_hardware_addresses_whole(QTableWidget *table)
{
    const QFontMetrics metrics = table->fontMetrics();
    int widest_digit = 0;
    for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
        widest_digit = qMax(widest_digit, metrics.horizontalAdvance(digit));
    constexpr int address_bytes = 6;
    const int text_width = address_bytes * 2 * widest_digit
        + (address_bytes - 1) * metrics.horizontalAdvance(QLatin1Char('-'));
    // The cell's own margins, as the style draws them, and a pixel of air on each side.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
    table->horizontalHeader()->setSectionResizeMode(hardware_address_column, QHeaderView::Fixed);
    table->setColumnWidth(hardware_address_column, text_width + margins);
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
    // The window itself is no Tab stop: focus always rests on a control that shows it.
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("VESK Finder"));
    Screen_artwork::attach(this, ui->label_8);

    QTableWidget *table = ui->tableWidget_Devices;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    keep_hardware_addresses_whole(table);
    table->setSortingEnabled(true);
    // One device at a time, highlighted as a whole row, and Tab leaves the table.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
    connect(table, &QTableWidget::currentCellChanged, this, &VESK_Finder::follow_current_row);
    m_row_load_timer.setParent(this);
    m_row_load_timer.setObjectName(QStringLiteral("row_load_timer"));
    m_row_load_timer.setSingleShot(true);
    m_row_load_timer.setInterval(row_load_delay_ms);
    connect(&m_row_load_timer, &QTimer::timeout, this, &VESK_Finder::load_current_row);

    enable_controls(false);
    ui->pushButton_Search_device->setEnabled(true);
    ui->label_Loading->hide();
    // The one control that can be used at start-up.
    ui->pushButton_Search_device->setFocus(Qt::OtherFocusReason);
}

VESK_Finder::~VESK_Finder()
{
    delete ui;
}

// Tells a keyboard or mouse move of the current row apart from one the window makes, and
// holds a row load back while a key or button is still down.
bool VESK_Finder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_key_held = true;
        break;
    case QEvent::KeyRelease:
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            m_key_held = false;
            if (m_row_load_timer.isActive())
                m_row_load_timer.start(0);
        }
        break;
    case QEvent::FocusOut:
        m_key_held = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_mouse_held = true;
        break;
    case QEvent::MouseButtonRelease:
        m_mouse_held = false;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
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
    // With DHCP shown the address edits keep their state: the device picks its own.
    if (shown_allocation() != dhcp_allocation) {
        ui->lineEdit_IPv4_Address->setEnabled(enabled);
        ui->lineEdit_Subnet_Mask->setEnabled(enabled);
        ui->lineEdit_Default_Gateway->setEnabled(enabled);
    }
}

// The allocation the panel shows: a radio button clicked but not yet applied counts here,
// while ip_allocation_choice keeps what the device has until Apply IP writes the click.
QString VESK_Finder::shown_allocation() const
{
    if (ui->radioButton_DHCP->isChecked())
        return dhcp_allocation;
    if (ui->radioButton_Static->isChecked())
        return static_allocation;
    return ip_allocation_choice();
}

void VESK_Finder::on_pushButton_Search_device_clicked()
{
    // Hiding the button passes its focus on; the search gives it back.
    m_refocus_search = ui->pushButton_Search_device->hasFocus();
    ui->pushButton_Search_device->hide();
    ui->label_Loading->show();
    // Deferred so that "Loading..." is painted before the search blocks the thread.
    QTimer::singleShot(search_delay_ms, this, &VESK_Finder::search_devices);
}

void VESK_Finder::search_devices()
{
    // A search that falls due under the login dialog of a row load would refill the table
    // beneath it: it runs once the load is over.
    if (m_loading) {
        m_search_waiting = true;
        return;
    }
    bool port_taken = false;
    // After Apply IP the panel is off: the device, if listed, is read again so that the
    // panel shows what it has now.
    const bool reload_device = m_applied.has_value();
    int row_to_reload = -1;
    run_guarded([this, &port_taken, reload_device, &row_to_reload] {
        // Without a row to click after a search that found nothing, the user could not
        // search again.
        ui->pushButton_Search_device->setEnabled(true);
        clear_selected_device();
        const QScopedValueRollback<bool> updating(m_updating_table, true);
        ui->tableWidget_Devices->setRowCount(0);
        ui->tableWidget_Devices->setHorizontalHeaderLabels(
            { tr("Device IP"), tr("Device Name"), tr("MAC") });
        {
            QUdpSocket discovery_socket;
            run_discovery(discovery_socket);
            port_taken = discovery_port_taken(discovery_socket);
        }
        fill_device_table();
        select_loaded_device_again();
        if (reload_device && connection)
            row_to_reload = ui->tableWidget_Devices->currentRow();
        // Pressing it with no row selected asks for one.
        ui->pushButton_Apply_IP->setEnabled(true);
    });
    ui->label_Loading->hide();
    ui->pushButton_Search_device->show();
    if (std::exchange(m_refocus_search, false))
        ui->pushButton_Search_device->setFocus(Qt::OtherFocusReason);
    if (row_to_reload >= 0)
        load_row(row_to_reload);
    if (port_taken) {
        show_message(tr("Another program is using UDP port %1, so the search could not listen "
                        "for devices. Close the other device tool, then search again.")
                         .arg(discovery_port),
            warning_message,
            ui->tableWidget_Devices->rowCount() > 0
                ? tr("The table still lists the devices of the last search that worked.")
                : QString());
    }
    report_applied_device_missing();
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
        const Discovery_reply reply = read_discovery_reply(replies.at(i));
        const QString &hardware_address = reply.hardware_hex;
        const QString name = reply.name();
        QTableWidgetItem *address_item = centred_item(addresses.at(i).toString());
        address_item->setData(hardware_address_role, hardware_address);
        address_item->setData(listed_address_role, address_item->text());
        address_item->setData(listed_name_role, name);
        table->setItem(row, 0, address_item);
        table->setItem(row, 1, centred_item(name));
        table->setItem(
            row, hardware_address_column, centred_item(hardware_address_display(hardware_address)));
    }
    table->setSortingEnabled(true);
}

// The addresses the last search listed for this hardware address, one per row.
QStringList VESK_Finder::addresses_of_hardware(const QString &hardware_hex) const
{
    QStringList addresses;
    for (int row = 0; row < ui->tableWidget_Devices->rowCount(); ++row) {
        const Listed_device device = device_of_row(row);
        if (device.hardware_hex == hardware_hex && !addresses.contains(device.address))
            addresses.append(device.address);
    }
    return addresses;
}

VESK_Finder::Listed_device VESK_Finder::device_of_row(int row) const
{
    const QTableWidgetItem *item = ui->tableWidget_Devices->item(row, 0);
    if (!item)
        return {};
    return { item->data(listed_address_role).toString(),
        item->data(hardware_address_role).toString(), item->data(listed_name_role).toString() };
}

// The row of the device with this hardware address; at the preferred address when it is
// listed more than once.
int VESK_Finder::row_of_device(const QString &hardware_hex, const QString &preferred_address) const
{
    int found = -1;
    for (int row = 0; row < ui->tableWidget_Devices->rowCount(); ++row) {
        const Listed_device device = device_of_row(row);
        if (device.hardware_hex != hardware_hex)
            continue;
        if (found < 0 || device.address == preferred_address)
            found = row;
    }
    return found;
}

// After a search: the device the panel belongs to is selected again when it is listed,
// and let go when it is not, so that no button acts on a device not shown selected.
void VESK_Finder::select_loaded_device_again()
{
    if (!connection) {
        // A row selected without a block (a cancelled login) is not selected any more.
        if (!m_shown.hardware_hex.isEmpty())
            drop_device();
        return;
    }
    const QString address
        = m_applied && !m_applied->address.isEmpty() ? m_applied->address : connection->target_ip();
    const int row = row_of_device(m_shown.hardware_hex, address);
    if (row < 0) {
        drop_device();
        return;
    }
    const Listed_device listed = device_of_row(row);
    if (listed.address != connection->target_ip()) {
        // The device answers at a new address now (after Apply IP): the connection follows it
        // with the credentials in force.
        auto moved = std::make_unique<Device_connection>(listed.address);
        moved->set_hardware_key(listed.hardware_hex);
        connection = std::move(moved);
    }
    select_row(row);
    m_shown = listed;
}

void VESK_Finder::report_applied_device_missing()
{
    if (!m_applied)
        return;
    const Applied_address applied = *m_applied;
    m_applied.reset();
    const int row = row_of_device(applied.hardware_hex, applied.address);
    if (row >= 0 && (applied.address.isEmpty() || device_of_row(row).address == applied.address))
        return;
    if (applied.address.isEmpty())
        show_message(tr("%1 was not found after the change to DHCP. It may still be waiting "
                        "for an address from the DHCP server: search again in a moment.")
                         .arg(applied.device),
            warning_message);
    else
        show_message(tr("%1 was not found at %2 after the new IP settings were sent. It may "
                        "still be restarting, or it did not take them: search again in a "
                        "moment.")
                         .arg(applied.device, applied.address),
            warning_message);
}

// The address fields can be edited only for a static address.
void VESK_Finder::show_allocation(bool dhcp)
{
    ui->lineEdit_IPv4_Address->setEnabled(!dhcp);
    ui->lineEdit_Subnet_Mask->setEnabled(!dhcp);
    ui->lineEdit_Default_Gateway->setEnabled(!dhcp);
    ui->radioButton_DHCP->setChecked(dhcp);
    ui->radioButton_Static->setChecked(!dhcp);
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

void VESK_Finder::clear_panel()
{
    clear_ip_settings();
    ui->lineEdit_Name->clear();
    for (QComboBox *box :
        { ui->comboBox_Baudrate, ui->comboBox_Flow_Control, ui->comboBox_Work_Mode })
        box->setCurrentIndex(-1);
}

// No device is loaded: nothing of the last one may stay on show, in force or selected.
void VESK_Finder::drop_device()
{
    connection.reset();
    m_shown = {};
    clear_selected_device();
    clear_panel();
    set_ip_allocation_choice(QString());
    clear_pending_ip_settings();
    enable_controls(false);
    ui->pushButton_Search_device->setEnabled(true);
}

void VESK_Finder::on_tableWidget_Devices_cellClicked(int row, int column)
{
    Q_UNUSED(column);
    load_row(row);
}

// The current row moved without a click (arrow keys, Home/End, Page Up/Down, a drag): the
// panel lets the last device go at once and loads the row's device once the keys rest.
void VESK_Finder::follow_current_row(int row)
{
    if (m_updating_table || m_loading)
        return;
    // Sorting moves the row of the device on show: it is still the device on show.
    if (row >= 0 && device_of_row(row) == m_shown)
        return;
    drop_device();
    if (row >= 0)
        m_row_load_timer.start(row_load_delay_ms);
    else
        m_row_load_timer.stop();
}

void VESK_Finder::load_current_row()
{
    if (m_key_held || m_mouse_held || m_loading) {
        m_row_load_timer.start(row_load_delay_ms);
        return;
    }
    const int row = ui->tableWidget_Devices->currentRow();
    if (row >= 0)
        load_row(row);
}

void VESK_Finder::load_row(int row)
{
    if (m_loading)
        return;
    m_row_load_timer.stop();
    run_guarded([this, row] {
        const QScopedValueRollback<bool> loading(m_loading, true);
        drop_device();
        select_row(row);
        m_shown = device_of_row(row);
        const QStringList addresses = addresses_of_hardware(m_shown.hardware_hex);
        if (addresses.size() > 1) {
            // Every frame names its target by hardware address alone: both would obey.
            ui->pushButton_Open_Device->setEnabled(true);
            show_message(tr("Two devices answer with one hardware address"), warning_message,
                shared_hardware_text(m_shown.hardware_hex, addresses));
            return;
        }
        if (connect_to_selected_device()) {
            enable_controls(true);
            show_device_settings();
        } else {
            // Still selected, but nothing to show or write: only its web page can be opened.
            connection.reset();
            ui->pushButton_Open_Device->setEnabled(!selected_ip().isEmpty());
        }
    });
    if (m_search_waiting) {
        m_search_waiting = false;
        QTimer::singleShot(0, this, &VESK_Finder::search_devices);
    }
}

void VESK_Finder::select_row(int row)
{
    QTableWidget *table = ui->tableWidget_Devices;
    {
        const QScopedValueRollback<bool> updating(m_updating_table, true);
        table->setCurrentCell(row, qMax(0, table->currentColumn()));
        table->clearSelection();
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QTableWidgetItem *item = table->item(row, column))
                item->setSelected(true);
        }
    }
    const QTableWidgetItem *address_item = table->item(row, 0);
    set_selected_ip(address_item ? address_item->text() : QString());
    set_selected_hardware_address(
        address_item ? address_item->data(hardware_address_role).toString() : QString());
}

bool VESK_Finder::connect_to_selected_device()
{
    try {
        connection
            = std::make_unique<Device_connection>(selected_ip(), factory_user, factory_password);
    } catch (const Device_error &) {
        const QString text = selected_ip();
        clear_selected_device();
        show_message(
            tr("\"%1\" is not a device address. Search again to list the devices.").arg(text),
            warning_message);
        return false;
    }
    connection->set_hardware_key(selected_hardware_address());
    if (connection->ip_allocation() == no_block_text) {
        // Only a refusal asks for credentials: a device that gave no answer at all would
        // refuse the right ones too.
        if (connection->last_outcome() != Device_connection::Outcome::refused) {
            const QString reason = unsent_reason(connection->last_outcome(), shown_device());
            show_message(
                reason.isEmpty() ? no_answer_text(shown_device()) : reason, warning_message);
            return false;
        }
        if (!log_in_with_remembered_pair()) {
            if (connection->last_outcome() == Device_connection::Outcome::no_answer) {
                show_message(no_answer_text(shown_device()), warning_message);
                return false;
            }
            Credentials_dialog dialog;
            dialog.exec();
        }
    }
    return connection->ip_allocation() != no_block_text;
}

// The default pair comes first, as on every read; then the pair this device accepted
// earlier in this run, so that the user is asked only when both are refused.
bool VESK_Finder::log_in_with_remembered_pair()
{
    const std::optional<Remembered_credentials::Pair> pair
        = Remembered_credentials::of(m_shown.hardware_hex);
    return pair && connection->log_in(pair->user, pair->password);
}

void VESK_Finder::show_device_settings()
{
    show_allocation(connection->ip_allocation() != static_allocation);
    ui->lineEdit_IPv4_Address->setText(connection->ip_address());
    ui->lineEdit_Subnet_Mask->setText(connection->subnet_mask());
    ui->lineEdit_Default_Gateway->setText(connection->default_gateway());
    ui->comboBox_Baudrate->setCurrentIndex(connection->baud_rate_index());
    m_shown_baud_rate = decode_baud_rate(connection->config_hex());
    ui->comboBox_Flow_Control->setCurrentIndex(connection->flow_control_index());
    ui->comboBox_Work_Mode->setCurrentIndex(connection->work_mode_index());
}

QString VESK_Finder::shown_device() const
{
    return device_description(m_shown.name, selected_ip(), m_shown.hardware_hex);
}

// A radio button only changes the panel: the choice is written by Apply IP alone, so that
// a look at the other mode never reaches the device through a later write.
void VESK_Finder::on_radioButton_DHCP_clicked()
{
    show_allocation(true);
}

void VESK_Finder::on_radioButton_Static_clicked()
{
    show_allocation(false);
}

void VESK_Finder::on_pushButton_Apply_IP_clicked()
{
    run_guarded([this] {
        if (ui->tableWidget_Devices->selectedItems().isEmpty() || !connection) {
            show_message(tr("Select device"), warning_message);
            return;
        }
        enable_controls(false);
        if (const auto refusal = ip_settings_refusal_shown()) {
            // Nothing is sent: the device could not be reached at such an address.
            show_message(tr("Error in applying IP"), warning_message, *refusal);
            enable_controls(true);
            return;
        }
        if (!apply_ip_settings()) {
            show_message(tr("Error in applying IP"), warning_message,
                unsent_reason(connection->last_outcome(), shown_device()));
            enable_controls(true);
            return;
        }
        const bool dhcp = ui->radioButton_DHCP->isChecked();
        const bool search_follows = dhcp || ui->radioButton_Static->isChecked();
        QString details = tr("The new settings were sent to %1.").arg(shown_device());
        if (search_follows) {
            const int delay_ms = dhcp ? search_after_dhcp_ms : search_after_static_ms;
            QTimer::singleShot(delay_ms, this, &VESK_Finder::search_devices);
            const QString address = dhcp ? QString() : pending_ip_address();
            m_applied = Applied_address { shown_device(), m_shown.hardware_hex, address };
            const QString seconds = QLocale::c().toString(delay_ms / 1000.0);
            details += QLatin1Char(' ')
                + (dhcp ? tr("A search in %1 seconds looks for it.").arg(seconds)
                        : tr("A search in %1 seconds looks for it at %2.").arg(seconds, address));
        }
        show_message(tr("Settings were applied successfully"), information_message, details);
    });
}

// Why the static settings the panel shows cannot work on a device; nothing with DHCP, where
// the device picks its own.
std::optional<QString> VESK_Finder::ip_settings_refusal_shown() const
{
    if (shown_allocation() == dhcp_allocation)
        return std::nullopt;
    return ip_settings_refusal(ui->lineEdit_IPv4_Address->text(), ui->lineEdit_Subnet_Mask->text(),
        ui->lineEdit_Default_Gateway->text());
}

bool VESK_Finder::apply_ip_settings()
{
    // A failed apply leaves nothing half-stored: the next name or credentials write
    // would otherwise carry an address or a mode the user never applied.
    const QString address = pending_ip_address();
    const QString mask = pending_subnet_mask();
    const QString gateway = pending_default_gateway();
    const QString allocation = ip_allocation_choice();
    try {
        if (ui->radioButton_DHCP->isChecked() || ui->radioButton_Static->isChecked())
            set_ip_allocation_choice(shown_allocation());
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
    set_ip_allocation_choice(allocation);
    return false;
}

void VESK_Finder::on_pushButton_Open_Device_clicked()
{
    const QString address = selected_ip();
    if (address.isEmpty())
        return;
    const QUrl url(QStringLiteral("http://") + address, QUrl::TolerantMode);
    if (!QDesktopServices::openUrl(url))
        show_message(tr("No web browser could be started. Open %1 in a web browser to reach "
                        "the device's web page.")
                         .arg(url.toString()),
            warning_message);
}

// Tells why a command was not sent; `fallback` covers a value the device cannot take.
void VESK_Finder::report_unsent(const QString &fallback)
{
    const QString reason = unsent_reason(connection->last_outcome(), shown_device());
    show_message(reason.isEmpty() ? fallback : reason, warning_message);
}

void VESK_Finder::on_pushButton_Device_Restart_clicked()
{
    run_guarded([this] {
        if (connection && !connection->restart_device())
            report_unsent(tr("The restart was not sent."));
    });
}

void VESK_Finder::on_pushButton_Factory_Reset_clicked()
{
    run_guarded([this] {
        if (!connection)
            return;
        const QString device = shown_device();
        if (!confirm_action(tr("Reset %1 to its factory settings?").arg(device)
                    + QStringLiteral("\n\n")
                    + tr("Its name, IP settings, serial settings and stored credentials are "
                         "replaced by the factory ones."),
                tr("Reset to Factory Settings")))
            return;
        if (!connection->factory_reset()) {
            report_unsent(tr("The factory reset was not sent."));
            return;
        }
        // What the window read describes a device that no longer exists.
        drop_device();
        {
            const QScopedValueRollback<bool> updating(m_updating_table, true);
            ui->tableWidget_Devices->clearSelection();
        }
        // Sent is all that is known: the device gives no answer to a reset.
        show_message(tr("The factory reset was sent to %1: it restarts with its factory "
                        "settings and may come back at its default address. Search again in a "
                        "few seconds.")
                         .arg(device),
            information_message);
    });
}

void VESK_Finder::on_pushButton_Apply_Name_clicked()
{
    run_guarded([this] {
        if (!connection) {
            show_message(tr("Select device"), warning_message);
            return;
        }
        const QString name = ui->lineEdit_Name->text();
        // An empty edit is no new name: writing it would erase the device's name.
        if (!name.isEmpty() && !connection->set_name(name, current_username(), current_password()))
            report_unsent(connection->last_outcome() == Device_connection::Outcome::too_long
                    ? tr("Name is too long")
                    : tr("The name was not written: the IP settings in force are incomplete. "
                         "Click the device to read it again."));
        ui->lineEdit_Name->clear();
    });
}

void VESK_Finder::on_pushButton_Save_COM_clicked()
{
    run_guarded([this] {
        if (connection
            && !connection->save_com(ui->comboBox_Baudrate->currentIndex(),
                ui->comboBox_Work_Mode->currentIndex(), ui->comboBox_Flow_Control->currentIndex()))
            report_unsent(unlisted_serial_text());
    });
}

// Why Save COM sent nothing when a box shows no item: the device holds a value the list
// lacks, and writing would replace it with one the user never chose.
QString VESK_Finder::unlisted_serial_text() const
{
    QStringList blank;
    if (ui->comboBox_Baudrate->currentIndex() < 0)
        blank << tr("baud rate (%1)").arg(m_shown_baud_rate);
    if (ui->comboBox_Flow_Control->currentIndex() < 0)
        blank << tr("flow control");
    if (ui->comboBox_Work_Mode->currentIndex() < 0)
        blank << tr("work mode");
    return tr("Nothing was sent: choose a baud rate, flow control and work mode from the lists "
              "first. The device's %1 is not one of them, and Save COM would replace it.")
        .arg(blank.join(tr(" and ")));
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
