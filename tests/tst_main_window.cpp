/*
 * Drives the main window end to end against an emulated device network. Before each test, init
 * builds a fresh window. The test then starts an Emulator_process with a JSON list of devices,
 * clicks or types at widgets it finds by object name, and checks both the widgets and what the
 * emulator logged or stored for each hardware address. A Modal_box_answerer catches the message
 * boxes and the credentials dialog that an action raises, so the test reads their texts instead of
 * blocking on them. Frames are matched by their code field: handled waits until a frame has been
 * acted on, and nothing_arrives waits on a fence before it claims that no frame came.
 */
#include "emulator_process.h"
#include "modal_box_answerer.h"
#include "protocol_test_support.h"

#include "message_box.h"
#include "remembered_credentials.h"
#include "selected_device.h"
#include "shared_texts.h"
#include "vesk_finder.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Each address is paired with the hardware address of one device in demo_devices. Hardware
// addresses are written as twelve lowercase hex digits with no separators, the form that
// device_state and the target_mac of frames are compared against. The table shows them in
// uppercase pairs joined by dashes.
const QString static_ip = QStringLiteral("192.168.1.50");
const QString static_mac = QStringLiteral("0a1b2c3d4e5f");
const QString dhcp_ip = QStringLiteral("192.168.1.73");
const QString dhcp_mac = QStringLiteral("0a1b2c3d4e60");
const QString locked_ip = QStringLiteral("192.168.1.90");
const QString locked_mac = QStringLiteral("0a1b2c3d4e61");

// Line 3 PLC: static, 9600, hardware flow control, TCP Server. Warehouse Scale: DHCP,
// 115200, RS485, TCP Client. Boiler Room: refuses the default pair.
QJsonArray demo_devices()
{
    // device_with puts the listed fields on a device built from an address, a hardware address and
    // a name. The work_mode values 3 and 1 come back as combo indexes 3 and 1 in
    // row_click_fills_the_panel_data.
    return {
        device_with(Emulator_process::device(static_ip, static_mac, "Line 3 PLC"),
            { { "baud", 9600 }, { "flow", "Hardware" }, { "work_mode", 3 },
                { "mask", "255.255.0.0" }, { "gateway", "192.168.1.254" } }),
        device_with(Emulator_process::device(dhcp_ip, dhcp_mac, "Warehouse Scale"),
            { { "dhcp", true }, { "flow", "RS485" }, { "work_mode", 1 } }),
        device_with(Emulator_process::device(locked_ip, locked_mac, "Boiler Room"),
            { { "username", "admin" }, { "password", "vesk42" } }),
    };
}

// Every control whose enabled state the window governs, plus the table.
const QStringList governed_controls = {
    "pushButton_Search_device",
    "pushButton_Apply_IP",
    "pushButton_Apply_Name",
    "pushButton_Apply_Credentials",
    "pushButton_Device_Restart",
    "pushButton_Open_Device",
    "pushButton_Factory_Reset",
    "pushButton_Save_COM",
    "radioButton_DHCP",
    "radioButton_Static",
    "lineEdit_Name",
    "lineEdit_IPv4_Address",
    "lineEdit_Subnet_Mask",
    "lineEdit_Default_Gateway",
    "comboBox_Baudrate",
    "comboBox_Flow_Control",
    "comboBox_Work_Mode",
    "tableWidget_Devices",
};
// These four are enabled in every state listed in window_states_data, so every expected list
// includes them.
const QStringList always_enabled
    = { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode", "tableWidget_Devices" };
// The three address fields are the controls missing from the expected list when a DHCP device is
// selected.
const QStringList ip_edits
    = { "lineEdit_IPv4_Address", "lineEdit_Subnet_Mask", "lineEdit_Default_Gateway" };

// The result keeps the order of governed_controls. Callers that compare lists sort first or
// compare single-entry lists.
QStringList all_except(const QStringList &excluded)
{
    QStringList result;
    for (const QString &name : governed_controls) {
        if (!excluded.contains(name))
            result << name;
    }
    return result;
}

// Reaches the style option that QComboBox paints its current text with. Through a pointer
// to the member, not a cast: the box is no Combo_box_option, and a downcast to one is
// undefined (UBSan reports it).
class Combo_box_option : public QComboBox
{
public:
    // initStyleOption is protected in QComboBox. Naming it through this subclass passes the access
    // check, and the resulting pointer is a member pointer of QComboBox, so it can be applied to
    // any box without a cast.
    static void of(const QComboBox *box, QStyleOptionComboBox *option)
    {
        (box->*&Combo_box_option::initStyleOption)(option);
    }
};

QString mac_of(const QTableWidget *table, int row)
{
    // Column 2 shows the hardware address, for example "0A-1B-2C-3D-4E-5F". Removing the dashes
    // and lowering the case gives "0a1b2c3d4e5f", the form frames carry in target_mac.
    return table->item(row, 2)->text().remove('-').toLower();
}

void send_key(QWidget *widget, QEvent::Type type, int key, bool auto_repeat)
{
    // QTest's key helpers can't mark an event as auto-repeat, so the event is built here with that
    // flag set explicitly. sendEvent delivers it straight to the widget, whatever widget has the
    // focus.
    QKeyEvent event(type, key, Qt::NoModifier, QString(), auto_repeat);
    QApplication::sendEvent(widget, &event);
}

class Url_catcher : public QObject
{
    Q_OBJECT

public:
    // Each URL handed to the desktop services, in the order given. init registers this object as
    // the http handler, so opening a device page records the URL here and starts no browser.
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Each private slot is one test, with init run before it and cleanup after it; a slot ending in
// _data supplies the rows for the slot with the same name.
class Main_window_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void window_states_data();
    void window_states();
    void search_lists_rows_that_belong_together();
    void search_of_an_empty_network_shows_nothing();
    void row_click_fills_the_panel_data();
    void row_click_fills_the_panel();
    void row_click_logs_in_through_the_dialog();
    void apply_ip_writes_static_settings_and_searches_again();
    void apply_ip_writes_dhcp_choice();
    void apply_ip_with_a_bad_address_keeps_nothing_pending();
    void apply_ip_without_selection_asks_for_one();
    void apply_ip_refuses_settings_no_device_can_work_with_data();
    void apply_ip_refuses_settings_no_device_can_work_with();
    void hardware_address_from_two_devices_is_never_written();
    void apply_ip_after_login_keeps_the_stored_pair();
    void apply_name_renames_and_stays_renamed();
    void apply_name_with_an_empty_name_sends_nothing();
    void save_com_writes_the_serial_settings();
    void restart_and_factory_reset_reach_only_the_selected_device_data();
    void restart_and_factory_reset_reach_only_the_selected_device();
    void open_device_hands_the_address_to_the_desktop();
    void edited_cell_that_is_no_address_is_refused();
    void serial_value_beyond_the_list_shows_no_item_and_is_not_written_data();
    void serial_value_beyond_the_list_shows_no_item_and_is_not_written();
    void devices_sharing_an_address_stay_apart();

    void keyboard_moves_load_the_highlighted_device_data();
    void keyboard_moves_load_the_highlighted_device();
    void holding_an_arrow_key_reads_only_the_row_it_stops_on();
    void tab_leaves_the_table();
    void search_selects_the_loaded_device_again();
    void search_without_the_loaded_device_lets_it_go();
    void panel_shows_nothing_of_the_last_device_while_another_loads();
    void factory_reset_asks_first_data();
    void factory_reset_asks_first();
    void radio_click_is_written_only_by_apply_ip();
    void silent_device_is_not_asked_for_credentials();
    void apply_ip_tells_when_the_device_is_not_found_after();
    void open_device_without_a_browser_tells_the_address();
    void every_combo_box_item_reads_in_full();
    void every_hardware_address_reads_in_full();

    void keyboard_focus_starts_on_search_and_comes_back_to_it();
    void every_tab_stop_is_a_control_that_shows_focus();
    void a_pair_the_device_accepted_is_not_asked_again();
    void a_remembered_pair_that_is_refused_asks_again();
    void search_after_apply_ip_loads_the_device_again();
    void keyboard_session_on_the_demo_network();

private:
    // findChild returns nullptr when no child has that object name, and the callers dereference
    // the result, so each name they pass must exist in the window.
    template<class T> T *child(const QString &name) const { return m_window->findChild<T *>(name); }
    bool start_emulator(const QJsonArray &devices);
    void search();
    int row_of(const QString &text, int column = 0) const;
    void click_row(int row);
    QStringList enabled_controls() const;
    QList<QJsonObject> frames_with_code(int code) const;
    bool handled(int code) const;
    bool nothing_arrives(int code = -1) const;
    void wait_until_loaded(const QString &ip) const;
    QStringList device_controls_enabled() const;

    // Built anew in init and destroyed in cleanup, so no window state carries over from one test
    // to the next.
    std::unique_ptr<VESK_Finder> m_window;
    // Replaced by start_emulator. Tests that never call start_emulator leave it null and must not
    // call the helpers that read frames.
    std::unique_ptr<Emulator_process> m_emulator;
    // Lives for the whole run, because QDesktopServices keeps a pointer to it as the http handler.
    Url_catcher m_url_catcher;
};

void Main_window_test::initTestCase()
{
    // A skip in initTestCase skips every test in the class.
    if (!in_private_network_namespace())
        QSKIP("Broadcasts are sent only inside a private network namespace");
    install_credential_warning_box();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_url_catcher, "open");
}

void Main_window_test::init()
{
    reset_process_wide_values();
    Remembered_credentials::forget_all();
    // This is registered again for every test because
    // open_device_without_a_browser_tells_the_address removes the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_url_catcher, "open");
    clear_selected_device();
    m_url_catcher.urls.clear();
    m_window = std::make_unique<VESK_Finder>();
    // The window must be shown and exposed before clicks land on visual rectangles and before
    // focus can move between widgets.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void Main_window_test::cleanup()
{
    // The window is destroyed before the emulator.
    m_window.reset();
    m_emulator.reset();
    // A modal box left open would block the next test. The visibility check is polled, so windows
    // that close on a later turn of the event loop still pass.
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()
        || std::none_of(QApplication::topLevelWidgets().cbegin(),
            QApplication::topLevelWidgets().cend(), [](QWidget *w) { return w->isVisible(); }));
}

bool Main_window_test::start_emulator(const QJsonArray &devices)
{
    // make_unique builds the new process before the assignment destroys the old one, so the two
    // briefly exist together. search_without_the_loaded_device_lets_it_go resets the old one
    // first.
    m_emulator = std::make_unique<Emulator_process>(devices);
    return m_emulator->started();
}

void Main_window_test::search()
{
    auto *button = child<QPushButton>("pushButton_Search_device");
    // The button hides while a search runs, as the search pending state shows. Waiting for it to
    // reappear, for up to 20 seconds, waits for the search to end.
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), 20000);
}

int Main_window_test::row_of(const QString &text, int column) const
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    for (int row = 0; row < table->rowCount(); ++row) {
        // item returns null for a cell with nothing in it, so that case is checked before text is
        // read. The first matching row wins, and -1 means no row matched.
        if (table->item(row, column) && table->item(row, column)->text() == text)
            return row;
    }
    return -1;
}

void Main_window_test::click_row(int row)
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QVERIFY(row >= 0 && row < table->rowCount());
    // The click lands in the middle of the name cell of that row, sent to the viewport, which
    // receives an item view's mouse events. The row passed must come from the current order,
    // because sorting moves rows.
    const QRect cell = table->visualItemRect(table->item(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList Main_window_test::enabled_controls() const
{
    QStringList result;
    for (const QString &name : governed_controls) {
        if (child<QWidget>(name)->isEnabled())
            result << name;
    }
    // The result is sorted so that the comparison doesn't depend on the order of
    // governed_controls.
    result.sort();
    return result;
}

QList<QJsonObject> Main_window_test::frames_with_code(int code) const
{
    QList<QJsonObject> result;
    // frames_in holds every frame the emulator has logged since it started or since clear_log.
    // Frames are filtered by their numeric code field.
    for (const QJsonObject &frame : m_emulator->frames_in()) {
        if (frame.value("code").toInt() == code)
            result << frame;
    }
    return result;
}

// The emulator logs a frame once it has acted on it: waiting for the log line makes the
// state file safe to read.
bool Main_window_test::handled(int code) const
{
    // qWaitFor polls while running the event loop, for up to 5 seconds, and returns false if no
    // frame with the code arrives.
    return QTest::qWaitFor([&] { return !frames_with_code(code).isEmpty(); }, 5000);
}

// Waits on a fence rather than a clock: every frame the window sent is logged by then.
bool Main_window_test::nothing_arrives(int code) const
{
    // A negative code means any frame at all. The fence comes first, so frames still in flight are
    // counted before the log is read.
    return m_emulator->fence()
        && (code < 0 ? m_emulator->frames_in().isEmpty() : frames_with_code(code).isEmpty());
}

void Main_window_test::wait_until_loaded(const QString &ip) const
{
    // A device counts as loaded once the panel's address field shows ip, waited on for up to 10
    // seconds, because reads and credential dialogs finish on later event-loop turns.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("lineEdit_IPv4_Address")->text(), ip, 10000);
}

// The controls that act on the device on show.
QStringList Main_window_test::device_controls_enabled() const
{
    // Leaving out the four always-on controls and Search gives thirteen controls, all of them tied
    // to the device on show. With a static device loaded all thirteen are enabled; with a DHCP
    // device, ten.
    QStringList result;
    for (const QString &name :
        all_except(QStringList(always_enabled) << "pushButton_Search_device")) {
        if (child<QWidget>(name)->isEnabled())
            result << name;
    }
    return result;
}

void Main_window_test::construction()
{
    // Equal minimum, maximum and current sizes mean the window can't be resized;
    // every_combo_box_item_reads_in_full relies on this fixed width.
    QCOMPARE(m_window->size(), QSize(667, 690));
    QCOMPARE(m_window->minimumSize(), QSize(667, 690));
    QCOMPARE(m_window->maximumSize(), QSize(667, 690));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("VESK Finder"));
    QCOMPARE(m_window->windowIcon().availableSizes(),
        (QList<QSize> { QSize(225, 225), QSize(512, 512) }));
    // The logo label must carry a pixmap of exactly this size.
    QCOMPARE(child<QLabel>("label_8")->pixmap().size(), QSize(260, 67));
    // No Tab stop: a Tab press always lands on a control that shows its focus.
    QCOMPARE(m_window->focusPolicy(), Qt::NoFocus);
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QVERIFY(table->isSortingEnabled());
    QCOMPARE(table->rowCount(), 0);
    // The first column stretches and the rows keep a fixed height.
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(child<QPushButton>("pushButton_Search_device")->isVisible());
    QVERIFY(!child<QLabel>("label_Loading")->isVisible());
    QVERIFY(!child<QRadioButton>("radioButton_DHCP")->isChecked());
    QVERIFY(!child<QRadioButton>("radioButton_Static")->isChecked());
    for (const QString &name : ip_edits)
        QVERIFY(child<QLineEdit>(name)->text().isEmpty());
    // All three serial lists start on their first entry, while the address fields start empty.
    for (const char *name : { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" })
        QCOMPARE(child<QComboBox>(name)->currentIndex(), 0);
}

void Main_window_test::window_states_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");
    // After a search with nothing selected, Apply IP stays enabled; pressed, it asks for a device,
    // as apply_ip_without_selection_asks_for_one shows.
    const QStringList listed = QStringList(always_enabled) << "pushButton_Search_device"
                                                           << "pushButton_Apply_IP";
    QTest::newRow("initial") << "initial"
                             << (QStringList(always_enabled) << "pushButton_Search_device");
    QTest::newRow("search pending")
        << "search pending" << (QStringList(always_enabled) << "pushButton_Search_device");
    QTest::newRow("listed") << "listed" << listed;
    // A static device enables every governed control.
    QTest::newRow("static device selected") << "static device selected" << governed_controls;
    // Under DHCP only the three address fields are off.
    QTest::newRow("DHCP device selected") << "DHCP device selected" << all_except(ip_edits);
    // Nothing to show or write; only the web page of the selected device can be opened.
    QTest::newRow("device selected, no block")
        << "device selected, no block"
        << (QStringList(always_enabled) << "pushButton_Search_device"
                                        << "pushButton_Open_Device");
    // Right after a successful Apply IP only the four always-on controls stay enabled. Search is
    // off too until the follow-up search has run.
    QTest::newRow("applied") << "applied" << always_enabled;
    // The search finds the device at its new address and reads it again.
    QTest::newRow("listed after applied") << "listed after applied" << governed_controls;
}

void Main_window_test::window_states()
{
    QFETCH(QString, state);
    QFETCH(QStringList, enabled);
    // The expected list is sorted to match enabled_controls, which returns its names sorted.
    enabled.sort();
    if (state != "initial")
        QVERIFY(start_emulator(demo_devices()));

    if (state == "search pending") {
        // This state is checked in the middle of the search. The test then waits for the search to
        // end before it returns, so the window is never torn down during a search.
        child<QPushButton>("pushButton_Search_device")->click();
        QVERIFY(!child<QPushButton>("pushButton_Search_device")->isVisible());
        QVERIFY(child<QLabel>("label_Loading")->isVisible());
        QCOMPARE(enabled_controls(), enabled);
        QTRY_VERIFY_WITH_TIMEOUT(
            child<QPushButton>("pushButton_Search_device")->isVisible(), 20000);
        return;
    }
    if (state != "initial")
        search();
    if (state.contains("selected") || state.contains("applied")) {
        const bool no_block = state.contains("no block");
        // For the no-block state the static device is loaded first, so that clearing its panel is
        // what gets checked.
        if (no_block)
            click_row(row_of(static_ip));
        Modal_box_answerer answerer;
        // Only the Boiler Room row raises the credentials dialog. Rejecting it leaves that device
        // with no block read.
        answerer.on_dialog([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
        click_row(row_of(state.startsWith("DHCP") ? dhcp_ip : no_block ? locked_ip : static_ip));
        if (no_block) {
            QVERIFY(!child<QRadioButton>("radioButton_DHCP")->isChecked());
            QVERIFY(!child<QRadioButton>("radioButton_Static")->isChecked());
            QVERIFY(child<QLineEdit>("lineEdit_IPv4_Address")->text().isEmpty());
            QVERIFY(ip_allocation_choice().isEmpty());
            // Nothing of the first device stays on show.
            for (const char *name :
                { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" })
                QCOMPARE(child<QComboBox>(name)->currentIndex(), -1);
            // The first device's addresses must not stay pending for this one.
            QVERIFY(pending_ip_address().isEmpty());
            QVERIFY(pending_subnet_mask().isEmpty());
            QVERIFY(pending_default_gateway().isEmpty());
        }
    }
    if (state.contains("applied")) {
        Modal_box_answerer answerer;
        // Apply IP is pressed with the panel exactly as the static device was read, so the
        // settings are valid.
        child<QPushButton>("pushButton_Apply_IP")->click();
        QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    }
    if (state == "listed after applied") {
        // The re-search that follows a static apply re-enables searching too.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("pushButton_Apply_Name")->isEnabled(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            child<QPushButton>("pushButton_Search_device")->isVisible(), 15000);
    }
    QCOMPARE(enabled_controls(), enabled);
    QVERIFY(child<QPushButton>("pushButton_Search_device")->isVisible());
    QVERIFY(!child<QLabel>("label_Loading")->isVisible());
    if (state == "listed")
        QVERIFY(selected_ip().isEmpty());
    // The search that follows Apply IP selects the device again where it was sent.
    if (state == "listed after applied")
        QCOMPARE(selected_ip(), static_ip);
}

void Main_window_test::search_lists_rows_that_belong_together()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    // The three demo devices all answer, one row each.
    QCOMPARE(table->rowCount(), 3);
    const QMap<QString, QStringList> expected = {
        { static_ip, { "Line 3 PLC", "0A-1B-2C-3D-4E-5F" } },
        { dhcp_ip, { "Warehouse Scale", "0A-1B-2C-3D-4E-60" } },
        { locked_ip, { "Boiler Room", "0A-1B-2C-3D-4E-61" } },
    };
    // -1 checks the order the search produced. Emitting the header's sectionClicked signal for
    // columns 1 and 2 makes the sorting-enabled table sort by name and then by hardware address,
    // and after each sort every row must still hold its own device's three cells.
    for (int sort_column : { -1, 1, 2 }) {
        if (sort_column >= 0)
            table->horizontalHeader()->sectionClicked(sort_column);
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString ip = table->item(row, 0)->text();
            QVERIFY2(expected.contains(ip), qPrintable(ip));
            QCOMPARE(table->item(row, 1)->text(), expected[ip].at(0));
            QCOMPARE(table->item(row, 2)->text(), expected[ip].at(1));
            // Every cell of every row is centred.
            for (int column = 0; column < 3; ++column)
                QCOMPARE(table->item(row, column)->textAlignment(), int(Qt::AlignCenter));
        }
    }
}

void Main_window_test::search_of_an_empty_network_shows_nothing()
{
    // No emulator is started here, so nothing answers the search.
    Modal_box_answerer answerer;
    search();
    QCOMPARE(child<QTableWidget>("tableWidget_Devices")->rowCount(), 0);
    // An empty result is no error: no box appears and nothing gets selected.
    QVERIFY(answerer.texts().isEmpty());
    QVERIFY(selected_ip().isEmpty());
}

void Main_window_test::row_click_fills_the_panel_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("flow");
    QTest::addColumn<int>("work_mode");
    // Index 0 of the baud list is 9600 and index 1 is 115200, and flow index 1 is Hardware while
    // index 2 is RS485, as the demo devices and save_com_writes_the_serial_settings show. Work
    // mode indexes equal the stored work_mode values.
    QTest::newRow("static") << static_ip << false << "255.255.0.0"
                            << "192.168.1.254" << 0 << 1 << 3;
    QTest::newRow("DHCP") << dhcp_ip << true << "255.255.255.0"
                          << "192.168.1.1" << 1 << 2 << 1;
}

void Main_window_test::row_click_fills_the_panel()
{
    QFETCH(QString, ip);
    QFETCH(bool, dhcp);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(int, baud);
    QFETCH(int, flow);
    QFETCH(int, work_mode);
    QVERIFY(start_emulator(demo_devices()));
    search();
    Modal_box_answerer answerer;
    click_row(row_of(ip));
    // Neither device asks for credentials, so no box or dialog comes up.
    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(selected_ip(), ip);
    // Three selected items mean the whole row is selected, one item for each column.
    QCOMPARE(child<QTableWidget>("tableWidget_Devices")->selectedItems().size(), 3);
    QCOMPARE(child<QRadioButton>("radioButton_DHCP")->isChecked(), dhcp);
    QCOMPARE(child<QRadioButton>("radioButton_Static")->isChecked(), !dhcp);
    // The stored allocation choice follows the device as read: "00" for DHCP, "80" for static.
    QCOMPARE(ip_allocation_choice(), dhcp ? QStringLiteral("00") : QStringLiteral("80"));
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), ip);
    QCOMPARE(child<QLineEdit>("lineEdit_Subnet_Mask")->text(), mask);
    QCOMPARE(child<QLineEdit>("lineEdit_Default_Gateway")->text(), gateway);
    QCOMPARE(child<QComboBox>("comboBox_Baudrate")->currentIndex(), baud);
    QCOMPARE(child<QComboBox>("comboBox_Flow_Control")->currentIndex(), flow);
    QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), work_mode);
    // Both devices accept the default pair, whose username is "plomb".
    QCOMPARE(current_username(), QStringLiteral("plomb"));
    // The block is read once and then decoded from the cache.
    QCOMPARE(frames_with_code(0x03).size(), 1);
}

void Main_window_test::row_click_logs_in_through_the_dialog()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    Modal_box_answerer answerer;
    QString title;
    // The dialog is filled with Boiler Room's own pair and applied, so the read can go ahead.
    answerer.on_dialog([&title](QWidget *dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit *>("lineEdit_Username")->setText("admin");
        dialog->findChild<QLineEdit *>("lineEdit_Password")->setText("vesk42");
        dialog->findChild<QPushButton *>("pushButton_Apply")->click();
    });
    click_row(row_of(locked_ip));
    QCOMPARE(title, QStringLiteral("Credentials"));
    // A pair the device accepts brings up no further box.
    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(current_username(), QStringLiteral("admin"));
    // Boiler Room is a static device, and its panel is filled after the login.
    QVERIFY(child<QRadioButton>("radioButton_Static")->isChecked());
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), locked_ip);
}

void Main_window_test::apply_ip_writes_static_settings_and_searches_again()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // Only the address and the gateway are edited; the mask and the name must come through the
    // write unchanged.
    child<QLineEdit>("lineEdit_IPv4_Address")->setText("192.168.1.77");
    child<QLineEdit>("lineEdit_Default_Gateway")->setText("192.168.1.1");
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    // Icon 1 is QMessageBox::Information.
    QCOMPARE(answerer.answers().first().icon, 1);
    QVERIFY(handled(0x04));
    const QJsonObject state = m_emulator->device_state(static_mac);
    QCOMPARE(state.value("ip").toString(), QStringLiteral("192.168.1.77"));
    QCOMPARE(state.value("gateway").toString(), QStringLiteral("192.168.1.1"));
    QCOMPARE(state.value("mask").toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(state.value("dhcp").toBool(), false);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Line 3 PLC"));
    // One Apply IP writes exactly one frame of this code.
    QCOMPARE(frames_with_code(0x04).size(), 1);
    // The device moves to the new address, and the automatic search that follows finds it there.
    QTRY_VERIFY_WITH_TIMEOUT(row_of("192.168.1.77") >= 0, 15000);
}

void Main_window_test::apply_ip_writes_dhcp_choice()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    child<QRadioButton>("radioButton_DHCP")->click();
    // The click changes the panel only; Apply IP writes it.
    QCOMPARE(ip_allocation_choice(), QStringLiteral("80"));
    // DHCP takes the address fields out of reach, but the address read from the device stays in
    // them.
    QVERIFY(!child<QLineEdit>("lineEdit_IPv4_Address")->isEnabled());
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), static_ip);
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    // After Apply IP the stored choice reads "00", the value shown for a DHCP device.
    QCOMPARE(ip_allocation_choice(), QStringLiteral("00"));
    QVERIFY(handled(0x04));
    QCOMPARE(m_emulator->device_state(static_mac).value("dhcp").toBool(), true);
    // Apply IP turns on again once the follow-up search has found the device.
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("pushButton_Apply_IP")->isEnabled(), 15000);
}

void Main_window_test::apply_ip_refuses_settings_no_device_can_work_with_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("reason");

    QTest::newRow("mask with a gap") << static_ip << "255.0.255.0"
                                     << "0.0.0.0"
                                     << "contiguous";
    QTest::newRow("mask of zeros") << static_ip << "0.0.0.0"
                                   << "0.0.0.0"
                                   << "0.0.0.0";
    QTest::newRow("network address") << "192.168.1.0"
                                     << "255.255.255.0"
                                     << "0.0.0.0"
                                     << "network address of its subnet 192.168.1.0/24";
    QTest::newRow("broadcast address") << "192.168.1.255"
                                       << "255.255.255.0"
                                       << "0.0.0.0"
                                       << "broadcast address of its subnet 192.168.1.0/24";
    // The first octet is 224, outside the range 1 to 223 named in the reason.
    QTest::newRow("multicast address") << "224.0.0.9"
                                       << "255.255.255.0"
                                       << "0.0.0.0"
                                       << "1 to 223";
    QTest::newRow("gateway is the device")
        << static_ip << "255.255.255.0" << static_ip << "device's own address";
    QTest::newRow("gateway outside the subnet") << static_ip << "255.255.255.0"
                                                << "10.0.0.1"
                                                << "outside the device's subnet";
}

// Refused before anything is sent, with the box Apply IP always shows and the reason.
void Main_window_test::apply_ip_refuses_settings_no_device_can_work_with()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, reason);
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // Waiting for the read first means the panel fill can't land after the edits and overwrite
    // them.
    wait_until_loaded(static_ip);
    child<QLineEdit>("lineEdit_IPv4_Address")->setText(address);
    child<QLineEdit>("lineEdit_Subnet_Mask")->setText(mask);
    child<QLineEdit>("lineEdit_Default_Gateway")->setText(gateway);
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Error in applying IP" });
    // The reason is looked for in the box's detail text, and the whole detail text is printed when
    // it is missing.
    QVERIFY2(answerer.answers().first().details.contains(reason),
        qPrintable(answerer.answers().first().details));
    // After the refusal every control is still enabled, so the values can be corrected and applied
    // again.
    QCOMPARE(enabled_controls().size(), governed_controls.size());
    QVERIFY(nothing_arrives(0x05));
    QVERIFY(nothing_arrives(0x04));
}

// Every frame names its device by hardware address alone: a click on a device whose address
// another device shares tells so, and nothing can be written to either.
void Main_window_test::hardware_address_from_two_devices_is_never_written()
{
    // Two devices answer with the same hardware address at different IP addresses.
    QVERIFY(start_emulator({
        Emulator_process::device("192.168.1.61", "02b000000001", "Clone A"),
        Emulator_process::device("192.168.1.62", "02b000000001", "Clone B"),
    }));
    search();
    QCOMPARE(child<QTableWidget>("tableWidget_Devices")->rowCount(), 2);
    Modal_box_answerer answerer;
    click_row(row_of("192.168.1.62"));
    // QTRY waits, because the box may come up on a later turn of the event loop.
    QTRY_COMPARE(answerer.texts(), QStringList { "Two devices answer with one hardware address" });
    const QString details = answerer.answers().first().details;
    QVERIFY2(
        details.contains("192.168.1.61") && details.contains("192.168.1.62"), qPrintable(details));
    // Only Open Device stays on, because it uses the IP address shown and not the hardware
    // address.
    QCOMPARE(device_controls_enabled(), QStringList { "pushButton_Open_Device" });
    // Neither a read frame nor a frame with code 0x05 goes out to the shared hardware address.
    QVERIFY(nothing_arrives(0x03));
    QVERIFY(nothing_arrives(0x05));
}

void Main_window_test::apply_ip_with_a_bad_address_keeps_nothing_pending()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // A valid mask first, then an address whose octet is out of range: nothing of it may
    // stay pending for the next write.
    child<QLineEdit>("lineEdit_Subnet_Mask")->setText("255.0.0.0");
    child<QLineEdit>("lineEdit_IPv4_Address")->setText("192.168.1.300");
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Error in applying IP" });
    // Icon 2 is QMessageBox::Warning.
    QCOMPARE(answerer.answers().first().icon, 2);
    QCOMPARE(enabled_controls().size(), governed_controls.size());
    QCOMPARE(pending_ip_address(), static_ip);
    QCOMPARE(pending_subnet_mask(), QStringLiteral("255.255.0.0"));
    QVERIFY(nothing_arrives(0x05));

    // A later name write carries the pending address and mask, and the emulator's state shows that
    // these are the device's originals.
    child<QLineEdit>("lineEdit_Name")->setText("Renamed");
    child<QPushButton>("pushButton_Apply_Name")->click();
    QVERIFY(handled(0x04));
    const QJsonObject state = m_emulator->device_state(static_mac);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Renamed"));
    QCOMPARE(state.value("ip").toString(), static_ip);
    QCOMPARE(state.value("mask").toString(), QStringLiteral("255.255.0.0"));
}

void Main_window_test::apply_ip_without_selection_asks_for_one()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    // With nothing selected, Apply IP only asks for a device.
    QCOMPARE(answerer.texts(), QStringList { "Select device" });
    QVERIFY(nothing_arrives(0x05));
}

void Main_window_test::apply_ip_after_login_keeps_the_stored_pair()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    Modal_box_answerer answerer;
    answerer.on_dialog([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>("lineEdit_Username")->setText("admin");
        dialog->findChild<QLineEdit *>("lineEdit_Password")->setText("vesk42");
        dialog->findChild<QPushButton *>("pushButton_Apply")->click();
    });
    click_row(row_of(locked_ip));
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    QVERIFY(handled(0x04));
    const QJsonObject state = m_emulator->device_state(locked_mac);
    // The settings write keeps the device's own pair; the pair is not replaced by the default one.
    QCOMPARE(state.value("username").toString(), QStringLiteral("admin"));
    QCOMPARE(state.value("password").toString(), QStringLiteral("vesk42"));
}

void Main_window_test::apply_name_renames_and_stays_renamed()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    child<QLineEdit>("lineEdit_Name")->setText("Press 7");
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_Name")->click();
    QVERIFY(answerer.texts().isEmpty());
    // The name field is emptied once the rename has been sent.
    QVERIFY(child<QLineEdit>("lineEdit_Name")->text().isEmpty());
    QVERIFY(handled(0x04));
    QCOMPARE(
        m_emulator->device_state(static_mac).value("name").toString(), QStringLiteral("Press 7"));
    // The table shows the new name only after the next search.
    QVERIFY(row_of("Press 7", 1) < 0);

    // A later settings write keeps the new name rather than the one first discovered.
    m_emulator->clear_log();
    // Apply IP writes the panel's settings. The device's stored name must survive this write.
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    QVERIFY(handled(0x04));
    QCOMPARE(
        m_emulator->device_state(static_mac).value("name").toString(), QStringLiteral("Press 7"));
    // The search that follows Apply IP shows the new name in column 1.
    QTRY_VERIFY_WITH_TIMEOUT(row_of("Press 7", 1) >= 0, 15000);

    click_row(row_of(static_ip));
    // "Seventeen chars!!" is 9 letters, a space, 5 letters and two marks, 17 characters in all.
    // That is refused with a box, and the answerer's last box names the reason.
    child<QLineEdit>("lineEdit_Name")->setText("Seventeen chars!!");
    child<QPushButton>("pushButton_Apply_Name")->click();
    QCOMPARE(answerer.texts().last(), QStringLiteral("Name is too long"));
}

void Main_window_test::apply_name_with_an_empty_name_sends_nothing()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // The log is cleared after the block read, so any frame counted from here on would come from
    // Apply Name.
    m_emulator->clear_log();
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_Name")->click();
    QVERIFY(answerer.texts().isEmpty());
    // An empty name sends no frame at all and shows no box.
    QVERIFY(nothing_arrives());
    QCOMPARE(m_emulator->device_state(static_mac).value("name").toString(),
        QStringLiteral("Line 3 PLC"));
}

void Main_window_test::save_com_writes_the_serial_settings()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // Indexes 1, 2 and 4 are written as 115200 baud, RS485 and work mode 4.
    child<QComboBox>("comboBox_Baudrate")->setCurrentIndex(1);
    child<QComboBox>("comboBox_Flow_Control")->setCurrentIndex(2);
    child<QComboBox>("comboBox_Work_Mode")->setCurrentIndex(4);
    child<QPushButton>("pushButton_Save_COM")->click();
    QVERIFY(handled(0x06));
    const QJsonObject state = m_emulator->device_state(static_mac);
    QCOMPARE(state.value("baud").toInt(), 115200);
    QCOMPARE(state.value("flow").toString(), QStringLiteral("RS485"));
    QCOMPARE(state.value("work_mode").toInt(), 4);
    // The other device keeps its work mode 1: the write reaches only the selected device.
    QCOMPARE(m_emulator->device_state(dhcp_mac).value("work_mode").toInt(), 1);
}

void Main_window_test::restart_and_factory_reset_reach_only_the_selected_device_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("boxes");
    // Restart is quiet; factory reset asks first and says what follows.
    QTest::newRow("restart") << "pushButton_Device_Restart" << 0x02 << 0;
    // The two boxes of a factory reset are the question and then the notice of what follows.
    QTest::newRow("factory reset") << "pushButton_Factory_Reset" << 0x0B << 2;
}

void Main_window_test::restart_and_factory_reset_reach_only_the_selected_device()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(int, boxes);
    QVERIFY(start_emulator(demo_devices()));
    search();
    // The DHCP device is the middle one of three, so a frame sent to a neighbour would show up in
    // another device's counter.
    click_row(row_of(dhcp_ip));
    Modal_box_answerer answerer;
    // The answerer presses this button in the factory-reset question. Restart raises no box, so
    // the setting has no effect in that row.
    answerer.press_in_boxes("Reset to Factory Settings");
    child<QPushButton>(button)->click();
    QCOMPARE(answerer.texts().size(), boxes);
    QVERIFY(handled(code));
    const QList<QJsonObject> frames = frames_with_code(code);
    QCOMPARE(frames.size(), 1);
    // The frame names its device by hardware address, and the emulator must have accepted it.
    QCOMPARE(frames.first().value("target_mac").toString(), dhcp_mac);
    QVERIFY(frames.first().value("accepted").toBool());
    // 0x02 counts in restarts, and the other code in this data counts in factory_resets.
    const QString counter = code == 0x02 ? "restarts" : "factory_resets";
    QCOMPARE(m_emulator->device_state(dhcp_mac).value(counter).toInt(), 1);
    QCOMPARE(m_emulator->device_state(static_mac).value(counter).toInt(), 0);
    QCOMPARE(m_emulator->device_state(locked_mac).value(counter).toInt(), 0);
}

void Main_window_test::open_device_hands_the_address_to_the_desktop()
{
    QVERIFY(start_emulator(demo_devices()));
    auto *open = child<QPushButton>("pushButton_Open_Device");
    search();
    click_row(row_of(static_ip));
    open->click();
    // The URL is made from the selected IP address.
    QCOMPARE(m_url_catcher.urls, QList<QUrl> { QUrl("http://192.168.1.50") });
    // A search selects the device again: the button still opens the page of the row shown
    // selected.
    search();
    open->click();
    QCOMPARE(m_url_catcher.urls.size(), 2);
    // A second click after the search opens the same page again.
    QCOMPARE(m_url_catcher.urls.last(), QUrl("http://192.168.1.50"));
}

void Main_window_test::edited_cell_that_is_no_address_is_refused()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    const int row = row_of(static_ip);
    // The address cell is edited directly, as a user's edit would change it. After that the row's
    // address is no address at all.
    table->item(row, 0)->setText("printer");
    Modal_box_answerer answerer;
    click_row(row_of("printer"));
    QCOMPARE(answerer.texts().size(), 1);
    // Exactly one box, naming the text the cell holds.
    QVERIFY(answerer.texts().first().contains("printer"));
    QVERIFY(selected_ip().isEmpty());
    m_emulator->clear_log();
    // None of these buttons sends a frame, opens a page or raises another box while nothing valid
    // is selected.
    for (const char *name : { "pushButton_Save_COM", "pushButton_Device_Restart",
             "pushButton_Factory_Reset", "pushButton_Open_Device", "pushButton_Apply_Credentials" })
        child<QPushButton>(name)->click();
    QVERIFY(nothing_arrives());
    QVERIFY(m_url_catcher.urls.isEmpty());
    QCOMPARE(answerer.texts().size(), 1);
    // The window stays usable.
    click_row(row_of(dhcp_ip));
    QCOMPARE(selected_ip(), dhcp_ip);
}

void Main_window_test::serial_value_beyond_the_list_shows_no_item_and_is_not_written_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("named");
    // The emulated device reports work mode 7, which has no entry in the work mode list.
    QTest::newRow("work mode 7") << QJsonObject { { "work_mode", 7 } } << "comboBox_Work_Mode"
                                 << "work mode is not one";
    // Not 115200 for want of 9600: no entry at all.
    QTest::newRow("19200 baud") << QJsonObject { { "baud", 19200 } } << "comboBox_Baudrate"
                                << "baud rate (19200)";
}

void Main_window_test::serial_value_beyond_the_list_shows_no_item_and_is_not_written()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, box);
    QFETCH(QString, named);
    QVERIFY(start_emulator(
        { device_with(Emulator_process::device(static_ip, static_mac, "Odd"), changes) }));
    search();
    click_row(0);
    // A value without an entry leaves the box with no current item, instead of showing a
    // neighbouring entry.
    QCOMPARE(child<QComboBox>(box)->currentIndex(), -1);
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Save_COM")->click();
    QCOMPARE(answerer.texts().size(), 1);
    // The box starts with the fixed "Nothing was sent: choose" and names the field that has no
    // item.
    QVERIFY2(answerer.texts().first().startsWith("Nothing was sent: choose")
            && answerer.texts().first().contains(named),
        qPrintable(answerer.texts().first()));
    QVERIFY(nothing_arrives(0x06));
}

void Main_window_test::devices_sharing_an_address_stay_apart()
{
    // Both devices answer at the same IP address, so the rows differ only in their names and
    // hardware addresses.
    const QString shared_ip = QStringLiteral("192.168.1.254");
    QVERIFY(start_emulator({
        device_with(Emulator_process::device(shared_ip, "02a000000001", "Bench A"),
            { { "baud", 9600 }, { "work_mode", 2 } }),
        device_with(Emulator_process::device(shared_ip, "02a000000002", "Bench B"),
            { { "baud", 115200 }, { "work_mode", 4 } }),
    }));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QCOMPARE(table->rowCount(), 2);
    // Clicks are checked in both sort orders, so the link from a row to its device doesn't depend
    // on where the row sits.
    for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        table->sortByColumn(1, order);
        click_row(row_of("Bench A", 1));
        // Bench A stores work mode 2 and Bench B work mode 4, so the current index shows which
        // device was read.
        QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), 2);
        click_row(row_of("Bench B", 1));
        QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), 4);
    }
    // The row keeps its device through an edit of the hardware-address cell too.
    table->item(row_of("Bench A", 1), 2)->setText("02-A0-00-00-00-02");
    click_row(row_of("Bench A", 1));
    QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), 2);
    click_row(row_of("Bench B", 1));
    child<QComboBox>("comboBox_Work_Mode")->setCurrentIndex(1);
    child<QPushButton>("pushButton_Save_COM")->click();
    QVERIFY(handled(0x06));
    // The write reaches Bench B only, and Bench A keeps its 2.
    QCOMPARE(m_emulator->device_state("02a000000002").value("work_mode").toInt(), 1);
    QCOMPARE(m_emulator->device_state("02a000000001").value("work_mode").toInt(), 2);

    click_row(row_of("Bench A", 1));
    child<QLineEdit>("lineEdit_Name")->setText("Bench A2");
    // The log is cleared after Bench A's read, so handled waits for the rename frame itself.
    m_emulator->clear_log();
    child<QPushButton>("pushButton_Apply_Name")->click();
    QVERIFY(handled(0x04));
    // Only Bench A is renamed, even though both share one IP address.
    QCOMPARE(m_emulator->device_state("02a000000001").value("name").toString(),
        QStringLiteral("Bench A2"));
    QCOMPARE(m_emulator->device_state("02a000000002").value("name").toString(),
        QStringLiteral("Bench B"));
}

void Main_window_test::keyboard_moves_load_the_highlighted_device_data()
{
    QTest::addColumn<int>("start_row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("target_row");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // Sorted by address text, the rows are .50 static (row 0), .73 DHCP (row 1) and .90 locked
    // (row 2).
    QTest::newRow("down") << 0 << int(Qt::Key_Down) << none << 1;
    QTest::newRow("up") << 1 << int(Qt::Key_Up) << none << 0;
    // Ctrl+End moves to the bottom row, which is the locked device.
    QTest::newRow("ctrl+end, to a device that asks for credentials")
        << 0 << int(Qt::Key_End) << ctrl << 2;
    QTest::newRow("ctrl+home") << 2 << int(Qt::Key_Home) << ctrl << 0;
    // A page is taller than three rows, so Page Down stops on the last row.
    QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << none << 2;
    // End alone moves within the row: the device stays the one on show.
    QTest::newRow("end stays in the row") << 1 << int(Qt::Key_End) << none << 1;
}

// A row reached by keyboard is loaded as a click loads it, and the buttons act on it.
void Main_window_test::keyboard_moves_load_the_highlighted_device()
{
    QFETCH(int, start_row);
    QFETCH(int, key);
    QFETCH(int, modifier);
    QFETCH(int, target_row);
    QVERIFY(start_emulator(demo_devices()));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    // Sorting fixes the row numbers in the data, because a string sort of .50, .73 and .90 keeps
    // that order.
    table->sortByColumn(0, Qt::AscendingOrder);
    Modal_box_answerer answerer;
    answerer.press_in_boxes("Reset to Factory Settings");
    // The dialog counter also counts a dialog raised by loading the start row, so the test takes
    // its count again after that.
    int dialogs = 0;
    answerer.on_dialog([&dialogs](QWidget *dialog) {
        ++dialogs;
        dialog->findChild<QLineEdit *>("lineEdit_Username")->setText("admin");
        dialog->findChild<QLineEdit *>("lineEdit_Password")->setText("vesk42");
        dialog->findChild<QPushButton *>("pushButton_Apply")->click();
    });
    click_row(start_row);
    wait_until_loaded(table->item(start_row, 0)->text());
    // Only dialogs after the key press count: the Ctrl+Home row starts on the locked device and
    // has already logged in.
    const int dialogs_before = dialogs;

    QTest::keyClick(table, Qt::Key(key), Qt::KeyboardModifiers(modifier));
    const QString target_ip = table->item(target_row, 0)->text();
    wait_until_loaded(target_ip);
    // A dialog comes up only when the key lands on the locked device.
    QCOMPARE(dialogs - dialogs_before, target_ip == locked_ip ? 1 : 0);
    QCOMPARE(table->currentRow(), target_row);
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    QCOMPARE(selected.size(), 3);
    for (const QTableWidgetItem *item : selected)
        QCOMPARE(item->row(), target_row);
    QCOMPARE(selected_ip(), target_ip);
    // 18 governed controls, less the 4 always-on ones and Search, give 13 for a static device. A
    // DHCP device also disables the 3 address fields, which gives 10.
    QCOMPARE(device_controls_enabled().size(),
        governed_controls.size() - always_enabled.size() - 1
            - (child<QRadioButton>("radioButton_DHCP")->isChecked() ? 3 : 0));

    m_emulator->clear_log();
    // The factory reset must go to the device the keyboard landed on; the answerer confirms the
    // question.
    child<QPushButton>("pushButton_Factory_Reset")->click();
    QVERIFY(handled(0x0B));
    // mac_of turns the table's dashed uppercase address into the frame's form before the two are
    // compared.
    QCOMPARE(
        frames_with_code(0x0B).first().value("target_mac").toString(), mac_of(table, target_row));
}

void Main_window_test::holding_an_arrow_key_reads_only_the_row_it_stops_on()
{
    QVERIFY(start_emulator({
        Emulator_process::device("192.168.1.50", "02b000000001", "A"),
        device_with(Emulator_process::device("192.168.1.60", "02b000000002", "B"),
            { { "username", "admin" }, { "password", "vesk42" } }),
        Emulator_process::device("192.168.1.70", "02b000000003", "C"),
    }));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    // Sorting by address puts A, the locked B and C in rows 0, 1 and 2.
    table->sortByColumn(0, Qt::AscendingOrder);
    click_row(0);
    wait_until_loaded("192.168.1.50");
    // A's read is cleared from the log, so only reads made during the key hold are counted.
    m_emulator->clear_log();
    Modal_box_answerer answerer;
    bool dialog_seen = false;
    answerer.on_dialog([&dialog_seen](QWidget *dialog) {
        dialog_seen = true;
        qobject_cast<QDialog *>(dialog)->reject();
    });
    // The spy listens to the window's timer named row_load_timer. findChild returns nullptr if
    // there is no such timer. wait returns false if no timeout comes within its default 5 seconds.
    QSignalSpy load_timer(m_window->findChild<QTimer *>("row_load_timer"), &QTimer::timeout);

    // Down is pressed and held: the row that asks for credentials is passed over.
    send_key(table, QEvent::KeyPress, Qt::Key_Down, false);
    QCOMPARE(table->currentRow(), 1);
    // Nothing of the row left behind stays on show or in reach of a button.
    QVERIFY(child<QLineEdit>("lineEdit_IPv4_Address")->text().isEmpty());
    // None of the thirteen device controls is enabled while the move is pending.
    QVERIFY(device_controls_enabled().isEmpty());
    // The timer fires while Down is still held. The test expects that no read and no dialog follow
    // for B.
    QVERIFY(load_timer.wait());
    // A held key arrives as release and press pairs marked auto-repeat; this pair moves the
    // current row on to C.
    send_key(table, QEvent::KeyRelease, Qt::Key_Down, true);
    send_key(table, QEvent::KeyPress, Qt::Key_Down, true);
    QCOMPARE(table->currentRow(), 2);
    QVERIFY(load_timer.wait());
    // This release, not marked auto-repeat, lets the key go, so the row the key stopped on, C, is
    // read.
    send_key(table, QEvent::KeyRelease, Qt::Key_Down, false);

    wait_until_loaded("192.168.1.70");
    QVERIFY(!dialog_seen);
    QVERIFY(answerer.texts().isEmpty());
    // The fence makes sure every read the window sent is logged. Exactly one read went out, and it
    // went to C, not to the passed-over B.
    QVERIFY(m_emulator->fence());
    const QList<QJsonObject> reads = frames_with_code(0x03);
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first().value("target_mac").toString(), QStringLiteral("02b000000003"));
}

void Main_window_test::tab_leaves_the_table()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    // Keyboard focus is given only within the active window, so the window is activated before
    // focus is checked.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    click_row(row_of(static_ip));
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Tab);
    // Tab moves the focus out of the table instead of moving between cells, and the selected
    // device stays selected.
    QVERIFY(!table->hasFocus());
    QCOMPARE(selected_ip(), static_ip);
}

void Main_window_test::search_selects_the_loaded_device_again()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    table->sortByColumn(1, Qt::AscendingOrder);
    click_row(row_of(static_ip));
    // The enabled set for the loaded device is recorded, so it can be compared after the search.
    const QStringList enabled = enabled_controls();
    // Sorted the other way, the device lands on another row after the search.
    table->sortByColumn(1, Qt::DescendingOrder);
    search();
    const int row = row_of(static_ip);
    // The device is found again by its address, on whatever row it lands on, and made current with
    // its whole row selected.
    QCOMPARE(table->currentRow(), row);
    QCOMPARE(table->selectedItems().size(), 3);
    for (const QTableWidgetItem *item : table->selectedItems())
        QCOMPARE(item->row(), row);
    QCOMPARE(selected_ip(), static_ip);
    QCOMPARE(enabled_controls(), enabled);
    // The panel still shows the device.
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), static_ip);

    m_emulator->clear_log();
    child<QPushButton>("pushButton_Device_Restart")->click();
    QVERIFY(handled(0x02));
    // Restart goes to the reselected device's hardware address, not to whatever device now sits on
    // its old row.
    QCOMPARE(frames_with_code(0x02).first().value("target_mac").toString(), static_mac);
}

void Main_window_test::search_without_the_loaded_device_lets_it_go()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), 3);
    QJsonArray others = demo_devices();
    others.removeFirst();
    // The old emulator is destroyed before the new one is started.
    m_emulator.reset();
    QVERIFY(start_emulator(others));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(table->selectedItems().isEmpty());
    QVERIFY(selected_ip().isEmpty());
    // Apply IP stays as a search leaves it: pressed, it asks for a device.
    QCOMPARE(device_controls_enabled(), QStringList { "pushButton_Apply_IP" });
    QVERIFY(!child<QRadioButton>("radioButton_DHCP")->isChecked());
    QVERIFY(!child<QRadioButton>("radioButton_Static")->isChecked());
    for (const QString &name : ip_edits)
        QVERIFY(child<QLineEdit>(name)->text().isEmpty());
    // The serial lists show no item, so nothing from the vanished device remains on show.
    for (const char *name : { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" })
        QCOMPARE(child<QComboBox>(name)->currentIndex(), -1);
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Select device" });
}

// While the login dialog of one device is open, and after it is cancelled, the panel
// shows nothing of the device shown before.
void Main_window_test::panel_shows_nothing_of_the_last_device_while_another_loads()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // The static device is loaded first, so the panel has values from it that must disappear.
    QCOMPARE(child<QComboBox>("comboBox_Baudrate")->currentIndex(), 0);
    const auto panel_is_clear = [this] {
        for (const char *name :
            { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" }) {
            if (child<QComboBox>(name)->currentIndex() != -1)
                return false;
        }
        return child<QLineEdit>("lineEdit_IPv4_Address")->text().isEmpty()
            && !child<QRadioButton>("radioButton_Static")->isChecked();
    };
    Modal_box_answerer answerer;
    bool clear_under_dialog = false;
    QStringList enabled_under_dialog;
    answerer.on_dialog([&](QWidget *dialog) {
        // The panel and the enabled controls are recorded while the dialog is still open, not only
        // after it closes.
        clear_under_dialog = panel_is_clear();
        enabled_under_dialog = device_controls_enabled();
        qobject_cast<QDialog *>(dialog)->reject();
    });
    click_row(row_of(locked_ip));
    QVERIFY(clear_under_dialog);
    QVERIFY(enabled_under_dialog.isEmpty());
    QVERIFY(panel_is_clear());
    // After a cancelled login only Open Device stays on, and the locked device remains selected.
    QCOMPARE(device_controls_enabled(), QStringList { "pushButton_Open_Device" });
    QCOMPARE(selected_ip(), locked_ip);
}

void Main_window_test::factory_reset_asks_first_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("escape") << false;
    QTest::newRow("confirmed") << true;
}

void Main_window_test::factory_reset_asks_first()
{
    QFETCH(bool, confirm);
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    m_emulator->clear_log();
    Modal_box_answerer answerer;
    if (confirm)
        answerer.press_in_boxes("Reset to Factory Settings");
    child<QPushButton>("pushButton_Factory_Reset")->click();
    // At least one box must have been answered before first() is read.
    QVERIFY(!answerer.answers().isEmpty());
    const Modal_box_answerer::Answer question = answerer.answers().first();
    QCOMPARE(question.icon, int(QMessageBox::Question));
    // The question box has two buttons.
    QCOMPARE(question.button_count, 2);
    // The question names the device by its name, IP address and dashed hardware address.
    QVERIFY2(question.text.startsWith(
                 "Reset Line 3 PLC at 192.168.1.50 (0A-1B-2C-3D-4E-5F) to its factory settings?"),
        qPrintable(question.text));
    if (!confirm) {
        QCOMPARE(answerer.texts().size(), 1);
        // Declining the question sends nothing and leaves every control enabled.
        QVERIFY(nothing_arrives(0x0B));
        QCOMPARE(enabled_controls().size(), governed_controls.size());
        return;
    }
    QVERIFY(handled(0x0B));
    QCOMPARE(answerer.texts().size(), 2);
    // The second box tells what follows the reset.
    QVERIFY2(answerer.texts().at(1).contains("restarts with its factory settings"),
        qPrintable(answerer.texts().at(1)));
    // The block read before the reset describes a device that no longer exists.
    QVERIFY(child<QLineEdit>("lineEdit_IPv4_Address")->text().isEmpty());
    QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), -1);
    QVERIFY(pending_ip_address().isEmpty());
    QVERIFY(ip_allocation_choice().isEmpty());
    // After the reset no device control is enabled and no row is selected, so the next action must
    // start from a fresh read.
    QVERIFY(device_controls_enabled().isEmpty());
    QVERIFY(child<QTableWidget>("tableWidget_Devices")->selectedItems().isEmpty());
}

void Main_window_test::radio_click_is_written_only_by_apply_ip()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // The radio click changes only the panel, and the stored choice still reads "80".
    child<QRadioButton>("radioButton_DHCP")->click();
    QVERIFY(!child<QLineEdit>("lineEdit_IPv4_Address")->isEnabled());
    QCOMPARE(ip_allocation_choice(), QStringLiteral("80"));
    child<QLineEdit>("lineEdit_Name")->setText("Renamed");
    child<QPushButton>("pushButton_Apply_Name")->click();
    QVERIFY(handled(0x04));
    const QJsonObject state = m_emulator->device_state(static_mac);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Renamed"));
    // The name write carries the device's address settings as they were read, so the unapplied
    // DHCP choice is not written.
    QCOMPARE(state.value("dhcp").toBool(), false);
    QCOMPARE(state.value("ip").toString(), static_ip);
}

// A device that answers searches but not its reads is told as such: no login dialog,
// whose right password would only meet "Bad credentials".
void Main_window_test::silent_device_is_not_asked_for_credentials()
{
    QJsonArray devices = demo_devices();
    devices.append(
        device_with(Emulator_process::device("192.168.1.95", "0a1b2c3d4e62", "Dock Gate"),
            { { "ignores_commands", true } }));
    QVERIFY(start_emulator(devices));
    search();
    // A responsive device is loaded first, so the panel has something to clear.
    click_row(row_of(static_ip));
    Modal_box_answerer answerer;
    bool dialog_seen = false;
    answerer.on_dialog([&dialog_seen](QWidget *dialog) {
        dialog_seen = true;
        qobject_cast<QDialog *>(dialog)->reject();
    });
    click_row(row_of("192.168.1.95"));
    QVERIFY(!dialog_seen);
    QCOMPARE(answerer.texts().size(), 1);
    // The single box names the device by name, IP address and dashed hardware address, and says
    // that it did not answer.
    QVERIFY2(answerer.texts().first().startsWith(
                 "Dock Gate at 192.168.1.95 (0A-1B-2C-3D-4E-62) did not answer."),
        qPrintable(answerer.texts().first()));
    // As after a cancelled login, only Open Device stays on and the serial lists show no item.
    QCOMPARE(device_controls_enabled(), QStringList { "pushButton_Open_Device" });
    QCOMPARE(child<QComboBox>("comboBox_Baudrate")->currentIndex(), -1);
}

void Main_window_test::apply_ip_tells_when_the_device_is_not_found_after()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    child<QLineEdit>("lineEdit_IPv4_Address")->setText("192.168.1.77");
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    // The details name the old address, the new address and the 3-second delay before the search.
    QCOMPARE(answerer.answers().first().details,
        QStringLiteral("The new settings were sent to Line 3 PLC at 192.168.1.50 "
                       "(0A-1B-2C-3D-4E-5F). A search in 3 seconds looks for it at "
                       "192.168.1.77."));
    QVERIFY(handled(0x04));
    // The device does not come back.
    m_emulator.reset();
    // 15 seconds leave room for the 3-second delay and the search that follows it. The second box
    // reports that the device was not found.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.texts().size(), 2, 15000);
    QVERIFY2(answerer.texts().at(1).startsWith("Line 3 PLC at 192.168.1.50 (0A-1B-2C-3D-4E-5F) "
                                               "was not found at 192.168.1.77"),
        qPrintable(answerer.texts().at(1)));
    // The panel is left as a search without the device leaves it: only Apply IP is enabled.
    QCOMPARE(device_controls_enabled(), QStringList { "pushButton_Apply_IP" });
}

void Main_window_test::open_device_without_a_browser_tells_the_address()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    // Without a handler the offscreen platform starts no browser.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Open_Device")->click();
    // A single box, which must also hold the URL, so the user can open the page by hand.
    QCOMPARE(answerer.texts().size(), 1);
    QVERIFY2(answerer.texts().first().contains("No web browser could be started"),
        qPrintable(answerer.texts().first()));
    QVERIFY(answerer.texts().first().contains("http://192.168.1.50"));
}

// In the fixed-size window every item of the three lists reads in full.
void Main_window_test::every_combo_box_item_reads_in_full()
{
    // Each of the three lists is checked in the window's fixed size.
    for (const char *name :
        { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" }) {
        auto *box = child<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i) {
            // The style option is built from the box as it is now, so each item is made current
            // before it is measured.
            box->setCurrentIndex(i);
            QStyleOptionComboBox option;
            Combo_box_option::of(box, &option);
            // The edit field is the part of the box left for the current text, once the frame and
            // the arrow are taken away.
            const QRect field = box->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            // The label is drawn one pixel in from each side of the field.
            const int room = field.width() - 2;
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->itemText(i)) <= room,
                qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                               .arg(name, box->itemText(i))
                               .arg(box->fontMetrics().horizontalAdvance(box->itemText(i)))
                               .arg(room)));
        }
    }
}

// With more rows than the table shows, a scroll bar takes its share of the width: the
// hardware addresses still read in full.
void Main_window_test::every_hardware_address_reads_in_full()
{
    QJsonArray devices;
    for (int number = 1; number <= 12; ++number)
        devices.append(Emulator_process::device(QStringLiteral("192.168.100.%1").arg(200 + number),
            QStringLiteral("d8d8d8d8d8%1").arg(number, 2, 16, QLatin1Char('0')),
            QStringLiteral("Sixteen bytes %1").arg(number, 2, 10, QLatin1Char('0'))));
    QVERIFY(start_emulator(devices));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QCOMPARE(table->rowCount(), 12);
    // Twelve rows are more than the table shows, so a vertical scroll bar appears. QTRY waits for
    // the layout to show it, and the columns narrow to make room.
    QTRY_VERIFY(table->verticalScrollBar()->isVisible());
    // An item view draws its text inset by the focus-frame margin plus one pixel on each side, so
    // twice that much is taken from the column width.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString text = table->item(row, 2)->text();
        QVERIFY2(table->fontMetrics().horizontalAdvance(text) <= table->columnWidth(2) - margins,
            qPrintable(text));
        // The IP address column must fit its text in the narrowed table too.
        QVERIFY(table->fontMetrics().horizontalAdvance(table->item(row, 0)->text())
            <= table->columnWidth(0) - margins);
    }
}

// Keys as a user types them: each goes to the widget that has the keyboard focus.
void Main_window_test::keyboard_focus_starts_on_search_and_comes_back_to_it()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *search_button = child<QPushButton>("pushButton_Search_device");
    // Search holds the focus when the window first opens.
    QCOMPARE(QApplication::focusWidget(), search_button);

    QVERIFY(start_emulator(demo_devices()));
    // Space on a focused push button clicks it, which starts a search, as a user would start one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!search_button->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(search_button->isVisible(), 20000);
    QCOMPARE(child<QTableWidget>("tableWidget_Devices")->rowCount(), 3);
    // While the search runs the button is hidden; once it is shown again, the focus is back on it.
    QCOMPARE(QApplication::focusWidget(), search_button);
    // Space again searches again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!search_button->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(search_button->isVisible(), 20000);
    QCOMPARE(QApplication::focusWidget(), search_button);
}

void Main_window_test::every_tab_stop_is_a_control_that_shows_focus()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(start_emulator(demo_devices()));
    // The controls whose sheet or style marks focus (tst_window_look checks each mark).
    const QStringList marked = { "tableWidget_Devices", "pushButton_Search_device",
        "pushButton_Open_Device", "pushButton_Device_Restart", "pushButton_Factory_Reset",
        "radioButton_DHCP", "radioButton_Static", "lineEdit_IPv4_Address", "lineEdit_Subnet_Mask",
        "lineEdit_Default_Gateway", "pushButton_Apply_IP", "lineEdit_Name", "pushButton_Apply_Name",
        "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode", "pushButton_Save_COM",
        "pushButton_Apply_Credentials" };
    for (const char *stage : { "start-up", "device loaded" }) {
        if (QByteArray(stage) == "device loaded") {
            search();
            click_row(row_of(static_ip));
            wait_until_loaded(static_ip);
            // The walk starts from Search in both stages.
            child<QPushButton>("pushButton_Search_device")->setFocus();
        }
        QStringList visited;
        for (const Qt::Key key : { Qt::Key_Tab, Qt::Key_Backtab }) {
            // 18 marked controls plus 2 makes 20 presses each way, more than the number of stops,
            // so the walk wraps around. At every stop the focus must be on a marked control, never
            // on the window itself.
            for (int press = 0; press < marked.size() + 2; ++press) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget *focused = QApplication::focusWidget();
                QVERIFY2(focused && focused != m_window.get(), stage);
                QVERIFY2(marked.contains(focused->objectName()),
                    qPrintable(focused->objectName() + QStringLiteral(" at ") + stage));
                if (!visited.contains(focused->objectName()))
                    visited << focused->objectName();
            }
        }
        // In both stages the table and Search must be reached.
        QVERIFY(visited.contains("tableWidget_Devices"));
        QVERIFY(visited.contains("pushButton_Search_device"));
        if (QByteArray(stage) == "device loaded") {
            // The two radio buttons are one Tab stop; arrows move between them.
            QStringList missed = marked;
            for (const QString &name : visited)
                missed.removeAll(name);
            // With a device loaded, every marked control except one radio button must be reached.
            QCOMPARE(missed.size(), 1);
            QVERIFY(missed.first().startsWith("radioButton_"));
        }
    }
}

// Arrow keys onto a device with credentials of its own: the login dialog comes the first
// time only; each later read still tries the default pair first.
void Main_window_test::a_pair_the_device_accepted_is_not_asked_again()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    auto *table = child<QTableWidget>("tableWidget_Devices");
    table->sortByColumn(0, Qt::AscendingOrder);
    const int locked_row = row_of(locked_ip);
    // With the rows sorted by address, the locked device is the last of the three rows.
    QCOMPARE(locked_row, 2);
    Modal_box_answerer answerer;
    int dialogs = 0;
    answerer.on_dialog([&dialogs](QWidget *dialog) {
        ++dialogs;
        dialog->findChild<QLineEdit *>("lineEdit_Username")->setText("admin");
        dialog->findChild<QLineEdit *>("lineEdit_Password")->setText("vesk42");
        dialog->findChild<QPushButton *>("pushButton_Apply")->click();
    });
    // The walk starts on the DHCP row, so Down moves to the locked device.
    click_row(1);
    wait_until_loaded(table->item(1, 0)->text());
    QTest::keyClick(table, Qt::Key_Down);
    wait_until_loaded(locked_ip);
    // The dialog comes once, for the first read of the locked device.
    QCOMPARE(dialogs, 1);
    QTest::keyClick(table, Qt::Key_Up);
    wait_until_loaded(table->item(1, 0)->text());
    // Moving back to another device uses the default pair again; the remembered pair belongs to
    // the locked device only.
    QCOMPARE(current_username(), QStringLiteral("plomb"));

    // From here on, only the second visit to the locked device is logged.
    m_emulator->clear_log();
    QTest::keyClick(table, Qt::Key_Down);
    wait_until_loaded(locked_ip);
    QCOMPARE(dialogs, 1);
    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(current_username(), QStringLiteral("admin"));
    // With the pair accepted the locked device loads like any static device, with all thirteen
    // device controls enabled.
    QCOMPARE(
        device_controls_enabled().size(), governed_controls.size() - always_enabled.size() - 1);
    QVERIFY(m_emulator->fence());
    QStringList users;
    for (const QJsonObject &read : frames_with_code(0x03)) {
        QCOMPARE(read.value("target_mac").toString(), locked_mac);
        users << read.value("username").toString();
    }
    // The second visit made two reads: the default username first, refused, and then the
    // remembered pair, accepted without a dialog.
    QCOMPARE(users, (QStringList { "plomb", "admin" }));
    // A click reads it the same way.
    click_row(0);
    wait_until_loaded(table->item(0, 0)->text());
    click_row(locked_row);
    wait_until_loaded(locked_ip);
    // A click goes through the same reads and raises no dialog either.
    QCOMPARE(dialogs, 1);
}

void Main_window_test::a_remembered_pair_that_is_refused_asks_again()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    // A stale pair is remembered before the first click, and the device refuses it.
    Remembered_credentials::remember(locked_mac, "admin", "old001");
    Modal_box_answerer answerer;
    int dialogs = 0;
    answerer.on_dialog([&dialogs](QWidget *dialog) {
        ++dialogs;
        dialog->findChild<QLineEdit *>("lineEdit_Username")->setText("admin");
        dialog->findChild<QLineEdit *>("lineEdit_Password")->setText("vesk42");
        dialog->findChild<QPushButton *>("pushButton_Apply")->click();
    });
    click_row(row_of(locked_ip));
    wait_until_loaded(locked_ip);
    // One dialog comes once both the remembered pair and the default pair fail.
    QCOMPARE(dialogs, 1);
    QVERIFY(answerer.texts().isEmpty());
    // The pair typed now replaces the refused one.
    QCOMPARE(Remembered_credentials::of(locked_mac)->password, QStringLiteral("vesk42"));
    // A pair is remembered for its own device only.
    click_row(row_of(static_ip));
    wait_until_loaded(static_ip);
    QCOMPARE(current_username(), QStringLiteral("plomb"));
}

// The panel after Apply IP's search matches the table: the device selected again is read
// again and its controls are on.
void Main_window_test::search_after_apply_ip_loads_the_device_again()
{
    QVERIFY(start_emulator(demo_devices()));
    search();
    click_row(row_of(static_ip));
    child<QLineEdit>("lineEdit_IPv4_Address")->setText("192.168.1.77");
    // The baud change is never saved, and the re-read must show the device's own value again.
    child<QComboBox>("comboBox_Baudrate")->setCurrentIndex(1);
    Modal_box_answerer answerer;
    child<QPushButton>("pushButton_Apply_IP")->click();
    QCOMPARE(answerer.texts(), QStringList { "Settings were applied successfully" });
    QVERIFY(handled(0x04));
    m_emulator->clear_log();
    // The follow-up search after Apply IP finds the device at its new address.
    QTRY_VERIFY_WITH_TIMEOUT(row_of("192.168.1.77") >= 0, 15000);
    // Apply Name turning on marks the end of the device's re-read.
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("pushButton_Apply_Name")->isEnabled(), 15000);
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QCOMPARE(table->currentRow(), row_of("192.168.1.77"));
    QCOMPARE(table->selectedItems().size(), 3);
    QCOMPARE(selected_ip(), QStringLiteral("192.168.1.77"));
    // Every governed control is enabled; the list is sorted to match enabled_controls.
    QCOMPARE(enabled_controls(), [] {
        QStringList all = governed_controls;
        all.sort();
        return all;
    }());
    // Read from the device again: the panel shows what it has now, not the panel's edits.
    QVERIFY(handled(0x03));
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), QStringLiteral("192.168.1.77"));
    // Index 0, 9600 baud, is what the device still stores, because the unsaved index 1 was dropped
    // by the re-read.
    QCOMPARE(child<QComboBox>("comboBox_Baudrate")->currentIndex(), 0);
    // The success box is the only box, so no error came from the search or the re-read.
    QVERIFY(answerer.texts().size() == 1);
}

// From start-up to a loaded device with keys alone, on the demo network. With
// VESK_SCREENSHOT_DIR set, the window at the end is saved there as main-window.png for the
// README.
void Main_window_test::keyboard_session_on_the_demo_network()
{
    // The device list is read from a JSON file in the source tree, whose "devices" array goes to
    // the emulator.
    QFile network(QStringLiteral(VESK_SOURCE_DIR "/tools/device-emulator/demo-network.json"));
    QVERIFY(network.open(QIODevice::ReadOnly));
    QVERIFY(
        start_emulator(QJsonDocument::fromJson(network.readAll()).object()["devices"].toArray()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *search_button = child<QPushButton>("pushButton_Search_device");
    auto *table = child<QTableWidget>("tableWidget_Devices");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(search_button->isVisible(), 20000);
    // The file lists four devices, and all four answer.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(QApplication::focusWidget(), search_button);
    // Backtab from Search lands on the table, the stop before it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), table);
    // Arriving, the focus makes the first row current; Down goes on to Line 3 PLC's row
    // without stopping, and only that row is read.
    QCOMPARE(table->currentRow(), 0);
    const int target = row_of(static_ip);
    // Each Down moves one row. With target 0 no key is pressed, and the row the focus made current
    // is the one read.
    for (int press = 0; press < target; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    wait_until_loaded(static_ip);
    QCOMPARE(table->currentRow(), target);
    QCOMPARE(selected_ip(), static_ip);
    // The focus stays in the table after the read.
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(child<QComboBox>("comboBox_Work_Mode")->currentIndex(), 3);
    QVERIFY(child<QPushButton>("pushButton_Apply_Name")->isEnabled());

    const QString folder = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
    // Without the variable no image is saved. When it is set, saving must succeed.
    if (!folder.isEmpty())
        QVERIFY(m_window->grab().save(QDir(folder).filePath("main-window.png")));
}

// The tests use widgets, so the generated main creates a full QApplication.
QTEST_MAIN(Main_window_test)
#include "tst_main_window.moc"
