/*
 * Drives the login and change-credentials dialogs end to end against emulated devices, checking
 * what the user is shown, what reaches the device and what the process keeps afterwards. init
 * starts a fresh Emulator_process with three devices: a Kiln with its own pair, a Dryer, and a
 * Gate that ignores commands. It also sets the process-wide selection and current pair. Each test
 * fills line edits by object name and presses Apply while a Modal_box_answerer records and answers
 * the boxes. It then checks the emulator's frames and device state, the process-wide pair and
 * Remembered_credentials.
 */
#include "emulator_process.h"
#include "modal_box_answerer.h"
#include "protocol_test_support.h"

#include "change_credentials_dialog.h"
#include "credentials_dialog.h"
#include "device_connection.h"
#include "message_box.h"
#include "remembered_credentials.h"
#include "selected_device.h"
#include "shared_texts.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The selected device in most tests. The emulator holds its pair as oper/kiln01, and remembered
// credentials are keyed by device_mac.
const QString device_ip = QStringLiteral("192.168.7.20");
const QString device_mac = QStringLiteral("0a0b0c0d0e0f");
// Answers searches, never a read: as a device behind a firewall that drops its replies.
const QString unreachable_ip = QStringLiteral("192.168.7.22");

// These helpers find widgets by object name. findChild returns nullptr when no child has that
// name, so renaming a widget in a dialog's form makes the test crash here rather than fail with a
// message.
void fill(QWidget &dialog, const char *name, const QString &text)
{
    dialog.findChild<QLineEdit *>(name)->setText(text);
}

QString text_of(QWidget &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(name)->text();
}

void press_apply(QWidget &dialog)
{
    // click() runs the dialog's clicked handler before returning, so the checks right after
    // press_apply see every box the handler raised.
    dialog.findChild<QPushButton *>("pushButton_Apply")->click();
}

// The device answers the read command with the pair in force: does it now?
bool device_accepts_pair_in_force()
{
    // A fresh Device_connection is built here, so the answer comes from the emulator and not from
    // anything the dialog kept.
    Device_connection connection(device_ip);
    return connection.fetch_config();
}

} // namespace

// Uses the emulator's log of incoming frames to tell what a dialog sent, and its per-device state
// to tell what the device now holds.
class Credential_dialogs_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void login_dialog_window();
    void login_accepts_the_right_pair();
    void login_refuses_data();
    void login_refuses();

    void change_dialog_window();
    void change_credentials_data();
    void change_credentials();
    void change_refused_data();
    void change_refused();
    void change_without_a_selected_device_touches_nothing();
    void change_acts_on_the_device_it_was_opened_for();
    void change_writes_the_settings_the_device_has_data();
    void change_writes_the_settings_the_device_has();
    void silence_is_not_told_as_a_refusal_data();
    void silence_is_not_told_as_a_refusal();

private:
    QList<QJsonObject> frames_with_code(int code) const;

    // Rebuilt in init for every test function and row, so device passwords and frame logs never
    // carry over from one test to the next.
    std::unique_ptr<Emulator_process> m_emulator;
};

void Credential_dialogs_test::initTestCase()
{
    // The emulated devices answer broadcasts, so the whole case is skipped outside an isolated
    // namespace instead of broadcasting on a real network.
    if (!in_private_network_namespace())
        QSKIP("Broadcasts are sent only inside a private network namespace");
    install_credential_warning_box();
}

void Credential_dialogs_test::init()
{
    // Process-wide values and remembered pairs are wiped before the emulator starts, so a pair
    // remembered by an earlier test cannot log into the new Kiln.
    reset_process_wide_values();
    Remembered_credentials::forget_all();
    m_emulator = std::make_unique<Emulator_process>(QJsonArray {
        device_with(Emulator_process::device(device_ip, device_mac, "Kiln"),
            { { "username", "oper" }, { "password", "kiln01" } }),
        Emulator_process::device("192.168.7.21", "0a0b0c0d0e10", "Dryer"),
        device_with(Emulator_process::device(unreachable_ip, "0a0b0c0d0e11", "Gate"),
            { { "ignores_commands", true } }),
    });
    QVERIFY(m_emulator->started());
    set_selected_ip(device_ip);
    set_selected_hardware_address(QString());
    // As the main window leaves them after reading the device with the default pair.
    set_current_username("plomb");
    set_current_password("plomb");
    // "80" is the static choice, the same value decode_ip_allocation returns for a static block.
    set_ip_allocation_choice("80");
}

void Credential_dialogs_test::cleanup()
{
    m_emulator.reset();
    // A dialog or box still open here means a test left a modal loop unanswered. Checking after
    // every test pins that on the test that caused it.
    QVERIFY(!QApplication::activeModalWidget());
}

QList<QJsonObject> Credential_dialogs_test::frames_with_code(int code) const
{
    // Keeps the emulator's order of arrival and filters only on "code". QJsonValue::toInt gives 0
    // when the key is missing, so such frames match only a code of 0.
    QList<QJsonObject> result;
    for (const QJsonObject &frame : m_emulator->frames_in()) {
        if (frame.value("code").toInt() == code)
            result << frame;
    }
    return result;
}

void Credential_dialogs_test::login_dialog_window()
{
    Credentials_dialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Credentials"));
    QCOMPARE(dialog.size(), QSize(397, 235));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!dialog.windowIcon().isNull());
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_Password")->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_Username")->echoMode(), QLineEdit::Normal);
    QVERIFY(!dialog.is_logged_in());
}

void Credential_dialogs_test::login_accepts_the_right_pair()
{
    // The first exchange of the process opens descriptors that Qt keeps: count from the
    // second.
    for (int round = 0; round < 2; ++round) {
        Credentials_dialog dialog;
        dialog.show();
        // The count is taken after show and before the exchange. On the second round it must be
        // unchanged afterwards, so a socket left open by each login would show here.
        const int descriptors = open_descriptor_count();
        fill(dialog, "lineEdit_Username", "oper");
        fill(dialog, "lineEdit_Password", "kiln01");
        Modal_box_answerer answerer;
        press_apply(dialog);
        QVERIFY(answerer.texts().isEmpty());
        QVERIFY(dialog.is_logged_in());
        QVERIFY(dialog.isHidden());
        QCOMPARE(current_username(), QStringLiteral("oper"));
        QCOMPARE(current_password(), QStringLiteral("kiln01"));
        if (round == 1)
            QCOMPARE(open_descriptor_count(), descriptors);
    }
    // After both rounds, the Kiln must still accept the pair now in force through a new
    // connection.
    QVERIFY(device_accepts_pair_in_force());
    // Remembered for this device, by its hardware address, and for no other.
    const auto remembered = Remembered_credentials::of(device_mac);
    QVERIFY(remembered);
    QCOMPARE(remembered->user, QStringLiteral("oper"));
    QCOMPARE(remembered->password, QStringLiteral("kiln01"));
    QVERIFY(!Remembered_credentials::of("0a0b0c0d0e10"));
}

// Local checks come first. An empty field, or a user name or password over six bytes, raises its
// own box, then the same "Bad credentials" box follows, and nothing is sent. Only rows that pass
// these checks send anything. The limit counts UTF-8 bytes, so opérat, six characters with a
// two-byte é, is seven bytes and too long.
void Credential_dialogs_test::login_refuses_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("sent");
    const QString bad = QStringLiteral("Bad credentials");
    QTest::newRow("wrong pair") << "oper"
                                << "kiln02" << QStringList { bad } << true;
    QTest::newRow("both empty") << ""
                                << "" << QStringList { "Enter username", bad } << false;
    QTest::newRow("empty password") << "oper"
                                    << "" << QStringList { "Enter password", bad } << false;
    QTest::newRow("seven-character user name")
        << "operato"
        << "kiln01" << QStringList { "Username is too long", bad } << false;
    QTest::newRow("seven-character password")
        << "oper"
        << "kiln012" << QStringList { "Password is too long", bad } << false;
    QTest::newRow("six characters pass the check") << "operat"
                                                   << "kiln01" << QStringList { bad } << true;
    QTest::newRow("six characters of seven bytes")
        << QString::fromUtf8("opérat") << "kiln01" << QStringList { "Username is too long", bad }
        << false;
}

void Credential_dialogs_test::login_refuses()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, boxes);
    QFETCH(bool, sent);
    Credentials_dialog dialog;
    dialog.show();
    dialog.activateWindow();
    // Waiting until the window is active makes keyboard focus real, so the later focusWidget check
    // tests where the dialog put focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    fill(dialog, "lineEdit_Username", user);
    fill(dialog, "lineEdit_Password", password);
    // Frames sent before Apply are dropped from the log, so the checks below count only what this
    // press sent.
    m_emulator->clear_log();
    Modal_box_answerer answerer;
    press_apply(dialog);
    QCOMPARE(answerer.texts(), boxes);
    QCOMPARE(answerer.answers().last().icon, 2);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.is_logged_in());
    QCOMPARE(text_of(dialog, "lineEdit_Username"), user);
    // The refused password is gone, and the keys typed next go into its field.
    QVERIFY(text_of(dialog, "lineEdit_Password").isEmpty());
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(),
        static_cast<QWidget *>(dialog.findChild<QLineEdit *>("lineEdit_Password")));
    QTest::keyClicks(QApplication::focusWidget(), "kiln01");
    QCOMPARE(text_of(dialog, "lineEdit_Password"), QStringLiteral("kiln01"));
    // Presence is polled until it turns up. Absence cannot be polled, so the emulator is fenced
    // first and only then must the log hold no 0x03 frame.
    if (sent) {
        QTRY_VERIFY(!frames_with_code(0x03).isEmpty());
    } else {
        QVERIFY(m_emulator->fence());
        QVERIFY(frames_with_code(0x03).isEmpty());
    }
    // A refused pair does not stay in force, and is not remembered.
    QCOMPARE(current_username(), QStringLiteral("plomb"));
    QCOMPARE(current_password(), QStringLiteral("plomb"));
    QVERIFY(!Remembered_credentials::of(device_mac));
}

void Credential_dialogs_test::change_dialog_window()
{
    Change_credentials_Dialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(397, 483));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // The label is filled from the selection when the dialog is built. Clearing the selection
    // afterwards leaves it showing the device the dialog was opened for.
    QCOMPARE(dialog.findChild<QLabel *>("label_IP")->text(), device_ip);
    set_selected_ip(QString());
    QCOMPARE(dialog.findChild<QLabel *>("label_IP")->text(), device_ip);
    for (const char *name : { "lineEdit_Current_password", "lineEdit_New_password" })
        QCOMPARE(dialog.findChild<QLineEdit *>(name)->echoMode(), QLineEdit::Password);
    for (const char *name : { "lineEdit_Current_username", "lineEdit_New_username" })
        QCOMPARE(dialog.findChild<QLineEdit *>(name)->echoMode(), QLineEdit::Normal);
}

// An empty new field keeps the current value, so no new user name leaves oper, and two empty
// fields write the same pair back.
void Credential_dialogs_test::change_credentials_data()
{
    QTest::addColumn<QString>("new_user");
    QTest::addColumn<QString>("new_password");
    QTest::addColumn<QString>("stored_user");
    QTest::addColumn<QString>("stored_password");
    QTest::newRow("both new fields empty") << ""
                                           << ""
                                           << "oper"
                                           << "kiln01";
    QTest::newRow("only a new password") << ""
                                         << "hot99"
                                         << "oper"
                                         << "hot99";
    QTest::newRow("new user name and password") << "chief"
                                                << "fire77"
                                                << "chief"
                                                << "fire77";
    QTest::newRow("six characters") << "chief6"
                                    << "fire66"
                                    << "chief6"
                                    << "fire66";
}

void Credential_dialogs_test::change_credentials()
{
    QFETCH(QString, new_user);
    QFETCH(QString, new_password);
    QFETCH(QString, stored_user);
    QFETCH(QString, stored_password);
    Change_credentials_Dialog dialog;
    dialog.show();
    // Counted after show, so only the descriptors opened by the exchange itself are compared.
    const int descriptors = open_descriptor_count();
    fill(dialog, "lineEdit_Current_username", "oper");
    fill(dialog, "lineEdit_Current_password", "kiln01");
    fill(dialog, "lineEdit_New_username", new_user);
    fill(dialog, "lineEdit_New_password", new_password);
    Modal_box_answerer answerer;
    press_apply(dialog);
    QCOMPARE(answerer.texts(), QStringList { "Credentials updated successfully" });
    QCOMPARE(answerer.answers().first().icon, 2);
    QVERIFY(dialog.isHidden());
    QCOMPARE(open_descriptor_count(), descriptors);

    // The device state is read only after at least one frame, and one with code 0x04, has been
    // logged. The && makes QVERIFY fail if either wait times out.
    QVERIFY(m_emulator->wait_for_frames_in(1)
        && QTest::qWaitFor([this] { return !frames_with_code(0x04).isEmpty(); }));
    const QJsonObject state = m_emulator->device_state(device_mac);
    QCOMPARE(state.value("username").toString(), stored_user);
    QCOMPARE(state.value("password").toString(), stored_password);
    QCOMPARE(state.value("name").toString(), QStringLiteral("Kiln"));
    QCOMPARE(state.value("ip").toString(), device_ip);
    QCOMPARE(current_username(), stored_user);
    QCOMPARE(current_password(), stored_password);
    QVERIFY(device_accepts_pair_in_force());
    // The window's next read of the device logs in with the new pair.
    const auto remembered = Remembered_credentials::of(device_mac);
    QVERIFY(remembered);
    QCOMPARE(remembered->user, stored_user);
    QCOMPARE(remembered->password, stored_password);
    // The other device is untouched.
    QCOMPARE(m_emulator->device_state("0a0b0c0d0e10").value("username").toString(),
        QStringLiteral("plomb"));
}

// A too-long new password fails the local check with a single box. The other two rows end with the
// refusal box, after an "Enter username" box when the current user name is empty. In every row no
// 0x05 frame reaches the emulator, and the stored password stays kiln01.
void Credential_dialogs_test::change_refused_data()
{
    QTest::addColumn<QString>("current_user");
    QTest::addColumn<QString>("current_pass");
    QTest::addColumn<QString>("new_password");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("seven-character new password")
        << "oper"
        << "kiln01"
        << "fire777" << QStringList { "Username or password is too long" };
    QTest::newRow("wrong current pair") << "oper"
                                        << "kiln00"
                                        << "fire77" << QStringList { "Bad cradentials" };
    QTest::newRow("current user name empty")
        << ""
        << "kiln01"
        << "fire77" << QStringList { "Enter username", "Bad cradentials" };
}

void Credential_dialogs_test::change_refused()
{
    QFETCH(QString, current_user);
    QFETCH(QString, current_pass);
    QFETCH(QString, new_password);
    QFETCH(QStringList, boxes);
    Change_credentials_Dialog dialog;
    dialog.show();
    fill(dialog, "lineEdit_Current_username", current_user);
    fill(dialog, "lineEdit_Current_password", current_pass);
    fill(dialog, "lineEdit_New_password", new_password);
    Modal_box_answerer answerer;
    press_apply(dialog);
    QCOMPARE(answerer.texts(), boxes);
    QVERIFY(dialog.isVisible());
    // Unlike the login dialog, a refusal here keeps every typed field, the current password
    // included.
    QCOMPARE(text_of(dialog, "lineEdit_Current_username"), current_user);
    QCOMPARE(text_of(dialog, "lineEdit_Current_password"), current_pass);
    QCOMPARE(text_of(dialog, "lineEdit_New_password"), new_password);
    QVERIFY(m_emulator->fence());
    QVERIFY(frames_with_code(0x05).isEmpty());
    QCOMPARE(m_emulator->device_state(device_mac).value("password").toString(),
        QStringLiteral("kiln01"));
}

// With no selection when the dialog is built, the label is empty and Apply sends nothing: after
// the fence the emulator log is empty, not even a read, and a single box names the missing
// selection.
void Credential_dialogs_test::change_without_a_selected_device_touches_nothing()
{
    set_selected_ip(QString());
    Change_credentials_Dialog dialog;
    dialog.show();
    QVERIFY(dialog.findChild<QLabel *>("label_IP")->text().isEmpty());
    fill(dialog, "lineEdit_Current_username", "oper");
    fill(dialog, "lineEdit_Current_password", "kiln01");
    m_emulator->clear_log();
    Modal_box_answerer answerer;
    press_apply(dialog);
    QCOMPARE(answerer.texts().size(), 1);
    QVERIFY(answerer.texts().first().contains("No device is selected"));
    QVERIFY(m_emulator->fence());
    QVERIFY(m_emulator->log().isEmpty());
}

void Credential_dialogs_test::change_acts_on_the_device_it_was_opened_for()
{
    Change_credentials_Dialog dialog;
    dialog.show();
    // A search that runs while the dialog is open empties the selection.
    set_selected_ip(QString());
    fill(dialog, "lineEdit_Current_username", "oper");
    fill(dialog, "lineEdit_Current_password", "kiln01");
    fill(dialog, "lineEdit_New_password", "new001");
    Modal_box_answerer answerer;
    press_apply(dialog);
    QCOMPARE(answerer.texts(), QStringList { "Credentials updated successfully" });
    // QTRY_COMPARE polls because the new password may land in the emulator only after Apply has
    // returned.
    QTRY_COMPARE(m_emulator->device_state(device_mac).value("password").toString(),
        QStringLiteral("new001"));
}

void Credential_dialogs_test::change_writes_the_settings_the_device_has_data()
{
    QTest::addColumn<QString>("choice_in_window");
    // The main window holds no block: the dialog reads the device itself.
    QTest::newRow("no block in the window") << "";
    // DHCP clicked in the window but not applied: the device stays static.
    QTest::newRow("other mode shown, not applied") << "00";
}

void Credential_dialogs_test::change_writes_the_settings_the_device_has()
{
    QFETCH(QString, choice_in_window);
    // Set before the dialog is built, so whatever the dialog picks up from the window's choice is
    // already in place.
    set_ip_allocation_choice(choice_in_window);
    Change_credentials_Dialog dialog;
    dialog.show();
    fill(dialog, "lineEdit_Current_username", "oper");
    fill(dialog, "lineEdit_Current_password", "kiln01");
    fill(dialog, "lineEdit_New_password", "new002");
    Modal_box_answerer answerer;
    press_apply(dialog);
    QCOMPARE(answerer.texts(), QStringList { "Credentials updated successfully" });
    QVERIFY(QTest::qWaitFor([this] { return !frames_with_code(0x04).isEmpty(); }));
    const QJsonObject state = m_emulator->device_state(device_mac);
    QCOMPARE(state.value("password").toString(), QStringLiteral("new002"));
    // After the write the device is still static, with its own address, mask and name. So the
    // block written back carried the Kiln's settings, whatever choice the window held.
    QCOMPARE(state.value("dhcp").toBool(), false);
    QCOMPARE(state.value("ip").toString(), device_ip);
    QCOMPARE(state.value("mask").toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(state.value("name").toString(), QStringLiteral("Kiln"));
}

void Credential_dialogs_test::silence_is_not_told_as_a_refusal_data()
{
    QTest::addColumn<bool>("login_dialog");
    QTest::newRow("login dialog") << true;
    QTest::newRow("change-credentials dialog") << false;
}

// A device that does not answer the read at all gets no "Bad credentials": the right pair
// would fail the same way.
void Credential_dialogs_test::silence_is_not_told_as_a_refusal()
{
    QFETCH(bool, login_dialog);
    set_selected_ip(unreachable_ip);
    // A std::unique_ptr<QDialog> lets one body drive either dialog; login_dialog chooses which one
    // and the names of the fields to fill.
    std::unique_ptr<QDialog> dialog;
    if (login_dialog)
        dialog = std::make_unique<Credentials_dialog>();
    else
        dialog = std::make_unique<Change_credentials_Dialog>();
    dialog->show();
    fill(*dialog, login_dialog ? "lineEdit_Username" : "lineEdit_Current_username", "plomb");
    fill(*dialog, login_dialog ? "lineEdit_Password" : "lineEdit_Current_password", "plomb");
    Modal_box_answerer answerer;
    press_apply(*dialog);
    QCOMPARE(answerer.texts().size(), 1);
    // The single box starts with the device's name, address and hardware address, the last in
    // upper case with dashes. QVERIFY2 prints the actual text when the check fails.
    QVERIFY2(answerer.texts().first().startsWith("Gate at 192.168.7.22 (0A-0B-0C-0D-0E-11) did "
                                                 "not answer."),
        qPrintable(answerer.texts().first()));
    // The manual page is installed with the program; the README is not.
    QVERIFY(answerer.texts().first().contains("man vesk-finder"));
    QVERIFY(dialog->isVisible());
    // Silence refused nothing: the typed password stays.
    QCOMPARE(text_of(*dialog, login_dialog ? "lineEdit_Password" : "lineEdit_Current_password"),
        QStringLiteral("plomb"));
    // A 0x03 frame was sent and went unanswered, and no 0x05 frame followed, so neither dialog
    // goes past the silent exchange.
    QVERIFY(!frames_with_code(0x03).isEmpty());
    QVERIFY(frames_with_code(0x05).isEmpty());
}

QTEST_MAIN(Credential_dialogs_test)
#include "tst_credential_dialogs.moc"
