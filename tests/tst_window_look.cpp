// The look of the real windows, read from grabbed images: disabled controls are greyed,
// keyboard focus shows without moving anything, enabled controls look exactly as their
// original sheets draw them, and the logo and icons come from artwork large enough for the
// screen's pixel ratio. Registered once as it is and once with QT_SCALE_FACTOR=2;
// VESK_EXPECTED_PIXEL_RATIO names the ratio that each registration must see. With
// VESK_SCREENSHOT_DIR set, the window at start-up is saved there as a PNG for the README.

#include "form_sheets.h"
#include "protocol_test_support.h"

#include "change_credentials_dialog.h"
#include "credentials_dialog.h"
#include "selected_device.h"
#include "vesk_finder.h"

#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <memory>

namespace {

const QColor frame_blue(96, 144, 194);
const QColor button_grey(189, 189, 189);
// Border colour that a disabled button must show at the middle of its left border.
const QColor disabled_border(150, 150, 150);
const QColor disabled_text(120, 120, 120);
// The darker border of the device table while it has focus, distinct from frame_blue.
const QColor table_focus_blue(40, 80, 140);

const QString logo_path = QStringLiteral(":/img/logos/Veskora-logo_tag_new-01_resize.png");
const QString full_logo_path = QStringLiteral(":/img/logos/Veskora-logo_tag_new-01.png");

// The sheets as they stood before the focus and disabled states were added.
const QHash<QString, QString> &original_sheets()
{
    // Built once on the first call. The buttons share button_sheet, the edits and combo boxes
    // carried only black text, and the radio buttons had no sheet at all.
    static const QHash<QString, QString> sheets = [] {
        QHash<QString, QString> result;
        for (const char *name : { "pushButton_Search_device", "pushButton_Open_Device",
                 "pushButton_Device_Restart", "pushButton_Factory_Reset", "pushButton_Apply_IP",
                 "pushButton_Apply_Name", "pushButton_Save_COM", "pushButton_Apply_Credentials" })
            result.insert(name, button_sheet);
        for (const char *name :
            { "lineEdit_IPv4_Address", "lineEdit_Subnet_Mask", "lineEdit_Default_Gateway",
                "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" })
            result.insert(name, "color: rgb(0, 0, 0);");
        result.insert("radioButton_DHCP", QString());
        result.insert("radioButton_Static", QString());
        return result;
    }();
    return sheets;
}

bool near(QRgb pixel, const QColor &colour, int tolerance = 12)
{
    // Each channel is checked on its own. (100, 150, 200) is near frame_blue, since it differs by
    // 4, 6 and 6, all within 12.
    return qAbs(qRed(pixel) - colour.red()) <= tolerance
        && qAbs(qGreen(pixel) - colour.green()) <= tolerance
        && qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

template<typename Test> int count_pixels(const QImage &image, Test test)
{
    // Visits every pixel and counts those the predicate accepts.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

bool is_black(QRgb pixel)
{
    // Only the dark core of anti-aliased text passes, not its lighter edges.
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

bool is_bluish(QRgb pixel)
{
    // frame_blue gives 194 - 96 = 98 and passes, while any grey gives 0 and fails.
    return qBlue(pixel) - qRed(pixel) > 50;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Mean difference per channel of two images of one size, 0 to 255.
double mean_difference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q))
                + qAbs(qBlue(p) - qBlue(q));
        }
    }
    // Divides by three channels per pixel, so a difference of 10 in every channel of every pixel
    // gives 10. b must be at least as large as a.
    return sum / (3.0 * a.width() * a.height());
}

// The logo as it would appear drawn from the given image over the background.
QImage on_background(const QImage &logo, QRgb background)
{
    // An opaque image filled first with the background, so the logo's transparent parts blend over
    // it as on screen.
    QImage result(logo.size(), QImage::Format_RGB32);
    result.fill(background);
    QPainter painter(&result);
    painter.drawImage(0, 0, logo);
    return result;
}

// The smallest mean difference between the candidate and the shot's pixels at any place
// within a few pixels of where the candidate should be centred.
double best_match(const QImage &shot, const QImage &candidate)
{
    // The top-left corner for a centred candidate. A shot 280 wide and a candidate 260 wide give x
    // = 10.
    const QPoint centred(
        (shot.width() - candidate.width()) / 2, (shot.height() - candidate.height()) / 2);
    // 255 is the largest possible mean, and it is also the result when none of the 49 placements
    // fits inside the shot.
    double best = 255;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const QRect place(centred + QPoint(dx, dy), candidate.size());
            if (!shot.rect().contains(place))
                continue;
            best = qMin(best, mean_difference(shot.copy(place), candidate));
        }
    }
    return best;
}

} // namespace

// Each test gets a new, shown and active main window from init, which cleanup destroys.
class Tst_window_look : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runs_at_the_expected_ratio();
    void at_start_up_only_search_looks_clickable();
    void disabled_controls_are_greyed_data();
    void disabled_controls_are_greyed();
    void focus_shows_without_moving_anything_data();
    void focus_shows_without_moving_anything();
    void every_button_label_fits_data();
    void every_button_label_fits();
    void table_shows_focus();
    void enabled_controls_look_as_before_data();
    void enabled_controls_look_as_before();
    void logo_is_drawn_at_the_screen_ratio();
    void window_icons_offer_large_artwork();

private:
    template<typename T = QWidget> T *child(const QString &name)
    {
        // Finds a descendant by object name. It returns null when there is none, which the tests
        // check before using it.
        return m_window->findChild<T *>(name);
    }
    // The widget's part of a fresh grab of the whole window, in device pixels.
    QImage grab_part(QWidget *widget);
    // Gives the keyboard focus to the window itself, away from every control.
    void focus_window();
    // Pairs each visible descendant with its geometry, in findChildren order, so that two
    // snapshots can be compared entry by entry.
    QList<QPair<QWidget *, QRect>> geometries() const;

    std::unique_ptr<VESK_Finder> m_window;
    // Expected device pixel ratio, read once for the whole run.
    qreal m_ratio = 1;
};

void Tst_window_look::initTestCase()
{
    // A value that does not parse becomes 0, which runs_at_the_expected_ratio then reports as a
    // mismatch.
    m_ratio = qEnvironmentVariable("VESK_EXPECTED_PIXEL_RATIO", "1").toDouble();
}

void Tst_window_look::init()
{
    reset_process_wide_values();
    clear_selected_device();
    // Run before each test function and each data row alike, so no row sees a window from the one
    // before.
    m_window = std::make_unique<VESK_Finder>();
    m_window->show();
    m_window->activateWindow();
    // Grabs and focus checks depend on an active window, because hasFocus is only true in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void Tst_window_look::cleanup()
{
    m_window.reset();
    // Fails if a test left a modal dialog open after the window was gone.
    QVERIFY(!QApplication::activeModalWidget());
}

QImage Tst_window_look::grab_part(QWidget *widget)
{
    // The whole window is grabbed and cropped, so the part includes whatever the parents paint
    // around the widget.
    const QImage shot = m_window->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect logical(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
    // Logical geometry scaled and rounded: at ratio 2, a widget at (10, 20) of 80x25 becomes (20,
    // 40) of 160x50.
    const QRect device(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
        QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    // RGB32 gives opaque pixels that can be compared with near and is_black.
    return shot.copy(device).convertToFormat(QImage::Format_RGB32);
}

void Tst_window_look::focus_window()
{
    m_window->setFocus(Qt::OtherFocusReason);
    // Polled, since the focus change arrives through events.
    QTRY_VERIFY(m_window->hasFocus());
}

QList<QPair<QWidget *, QRect>> Tst_window_look::geometries() const
{
    QList<QPair<QWidget *, QRect>> result;
    // Hidden parts, such as the table's unused scroll bar containers, settle lazily.
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        if (widget->isVisible())
            result.append({ widget, widget->geometry() });
    }
    return result;
}

void Tst_window_look::runs_at_the_expected_ratio()
{
    // Both the window and its grab must report the ratio, so the QT_SCALE_FACTOR=2 registration
    // really draws at double size.
    QCOMPARE(m_window->devicePixelRatioF(), m_ratio);
    QCOMPARE(m_window->grab().devicePixelRatio(), m_ratio);
}

void Tst_window_look::at_start_up_only_search_looks_clickable()
{
    const QImage shot = m_window->grab().toImage();
    // 667x690 logical pixels, or 1334x1380 device pixels at ratio 2.
    QCOMPARE(shot.size(), QSize(667, 690) * m_ratio);
    for (auto *button : m_window->findChildren<QPushButton *>()) {
        const bool clickable = button->objectName() == QLatin1String("pushButton_Search_device");
        QCOMPARE(button->isEnabled(), clickable);
        const int black = count_pixels(grab_part(button), is_black);
        // Search must show more than 10 black pixels of text, and every other button none at all.
        QVERIFY2(clickable ? black > 10 : black == 0, qPrintable(button->objectName()));
    }

    const QString folder = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // At ratio 2 the file is named main-window-ratio-2.png.
        const QString name = qFuzzyCompare(m_ratio, 1.0)
            ? QStringLiteral("main-window-start-up.png")
            : QStringLiteral("main-window-ratio-%1.png").arg(m_ratio);
        // The test fails if the folder does not exist or cannot be written.
        QVERIFY(shot.save(QDir(folder).filePath(name)));
    }
}

void Tst_window_look::disabled_controls_are_greyed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("button");
    for (const char *name : { "pushButton_Open_Device", "pushButton_Device_Restart",
             "pushButton_Factory_Reset", "pushButton_Apply_IP", "pushButton_Apply_Name",
             "pushButton_Save_COM", "pushButton_Apply_Credentials", "pushButton_Search_device" })
        QTest::newRow(name) << QString(name) << true;
    for (const char *name : { "radioButton_DHCP", "radioButton_Static", "lineEdit_IPv4_Address",
             "lineEdit_Subnet_Mask", "lineEdit_Default_Gateway", "comboBox_Baudrate",
             "comboBox_Flow_Control", "comboBox_Work_Mode" })
        QTest::newRow(name) << QString(name) << false;
}

void Tst_window_look::disabled_controls_are_greyed()
{
    QFETCH(QString, name);
    QFETCH(bool, button);
    QWidget *control = child(name);
    QVERIFY(control);
    // Gives an edit black text to count, since an empty edit would show none.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText("192.168.100.200");
    // Takes focus off the control so that no focus mark mixes into either grab.
    focus_window();

    // The same control is grabbed enabled and then disabled, so that only its enabled state
    // differs.
    control->setEnabled(true);
    const QImage enabled = grab_part(control);
    control->setEnabled(false);
    const QImage disabled = grab_part(control);

    // Black text when enabled; none of it left when disabled, only the grey.
    QVERIFY2(count_pixels(enabled, is_black) > 10, "no black text on the enabled control");
    QCOMPARE(count_pixels(disabled, is_black), 0);
    // At least six pixels within 10 of disabled_text on each channel.
    QVERIFY2(count_pixels(disabled, [](QRgb p) { return near(p, disabled_text, 10); }) > 5,
        "no grey text on the disabled control");
    if (button) {
        // The middle of the left border: blue when enabled, grey when disabled.
        const QPoint border(qRound(m_ratio), enabled.height() / 2);
        QVERIFY2(
            near(enabled.pixel(border), frame_blue), qPrintable(describe(enabled.pixel(border))));
        QVERIFY2(near(disabled.pixel(border), disabled_border),
            qPrintable(describe(disabled.pixel(border))));
    }
}

void Tst_window_look::focus_shows_without_moving_anything_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("button");
    for (const char *name : { "pushButton_Search_device", "pushButton_Open_Device",
             "pushButton_Device_Restart", "pushButton_Factory_Reset", "pushButton_Apply_IP",
             "pushButton_Apply_Name", "pushButton_Save_COM", "pushButton_Apply_Credentials" })
        QTest::newRow(name) << QString(name) << true;
    for (const char *name : { "radioButton_DHCP", "radioButton_Static", "lineEdit_IPv4_Address",
             "lineEdit_Subnet_Mask", "lineEdit_Default_Gateway", "lineEdit_Name",
             "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" })
        QTest::newRow(name) << QString(name) << false;
}

void Tst_window_look::focus_shows_without_moving_anything()
{
    QFETCH(QString, name);
    QFETCH(bool, button);
    QWidget *control = child(name);
    QVERIFY(control);
    // Start-up leaves most controls disabled, so each one is enabled before it takes focus.
    control->setEnabled(true);
    focus_window();
    // Snapshot of every visible geometry before focus, to compare with the one after.
    const QList<QPair<QWidget *, QRect>> before = geometries();
    const QImage unfocused = grab_part(control);

    // Focused as keyboard navigation would focus it.
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QImage focused = grab_part(control);

    // The focus mark is drawn in the blue of the frames.
    QVERIFY2(count_pixels(focused, is_bluish) > count_pixels(unfocused, is_bluish) + 10,
        "no blue focus mark");
    if (button) {
        // Just inside the unfocused top border, clear of the text: the button's grey, covered
        // by the thicker border.
        const QPoint inside(unfocused.width() / 2, int(3.5 * m_ratio));
        QVERIFY2(near(unfocused.pixel(inside), button_grey),
            qPrintable(describe(unfocused.pixel(inside))));
        QVERIFY2(
            near(focused.pixel(inside), frame_blue), qPrintable(describe(focused.pixel(inside))));
    }
    // Forces the layout to recompute now, so any size-hint change from the focus mark would
    // already have moved widgets.
    m_window->centralWidget()->layout()->activate();
    const QList<QPair<QWidget *, QRect>> after = geometries();
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The failure message names the widget by object name and class.
        const QByteArray what = before.at(i).first->objectName().toUtf8() + ' '
            + before.at(i).first->metaObject()->className();
        QVERIFY2(after.at(i) == before.at(i), what.constData());
    }
}

void Tst_window_look::every_button_label_fits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    // The dialogs' buttons by the dialog's name and the button's.
    for (const char *name :
        { "pushButton_Search_device", "pushButton_Open_Device", "pushButton_Device_Restart",
            "pushButton_Factory_Reset", "pushButton_Apply_IP", "pushButton_Apply_Name",
            "pushButton_Save_COM", "pushButton_Apply_Credentials",
            "Credentials_dialog/pushButton_Apply", "Change_credentials_Dialog/pushButton_Apply" }) {
        for (const char *state :
            { "normal", "focused", "hovered", "pressed", "focused and hovered", "disabled" })
            QTest::addRow("%s %s", name, state) << QString(name) << QString(state);
    }
}

// The size a button is given is never below the size its label needs under the sheet's
// rule for the state, so no state cuts the label.
void Tst_window_look::every_button_label_fits()
{
    QFETCH(QString, name);
    QFETCH(QString, state);
    std::unique_ptr<QDialog> dialog;
    QWidget *window = m_window.get();
    // Names prefixed by a dialog's class build that dialog. Every other name is looked up in the
    // main window.
    if (name.startsWith(QLatin1String("Credentials_dialog/")))
        dialog = std::make_unique<Credentials_dialog>();
    else if (name.startsWith(QLatin1String("Change_credentials_Dialog/")))
        dialog = std::make_unique<Change_credentials_Dialog>();
    if (dialog) {
        window = dialog.get();
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Keeps the part after the last slash, so "Credentials_dialog/pushButton_Apply" becomes
    // "pushButton_Apply" and a name without a slash is unchanged.
    auto *button = window->findChild<QPushButton *>(name.section(QLatin1Char('/'), -1));
    QVERIFY(button);
    button->setEnabled(state != QLatin1String("disabled"));
    // "focused and hovered" matches both this test and the hover test below.
    if (state.contains(QLatin1String("focused"))) {
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
    } else {
        window->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!button->hasFocus());
    }
    // Hover is set through the attribute, without moving the real pointer.
    button->setAttribute(Qt::WA_UnderMouse, state.contains(QLatin1String("hovered")));
    button->setDown(state == QLatin1String("pressed"));
    // The button keeps its hint until told that its look changed.
    QEvent changed(QEvent::StyleChange);
    QApplication::sendEvent(button, &changed);
    const QSize hint = button->sizeHint();
    // Logged for every row, so the margin between hint and size can be read even when the row
    // passes.
    qInfo("%s %s: %dx%d in %dx%d", qPrintable(name), qPrintable(state), hint.width(), hint.height(),
        button->width(), button->height());
    QVERIFY2(button->width() >= hint.width() && button->height() >= hint.height(),
        qPrintable(QStringLiteral("%1x%2 < %3x%4")
                       .arg(button->width())
                       .arg(button->height())
                       .arg(hint.width())
                       .arg(hint.height())));
    button->setDown(false);
    button->setAttribute(Qt::WA_UnderMouse, false);
}

// The table is a Tab stop too: its border turns a darker blue while it has the focus, at the
// same width, so nothing in it moves.
void Tst_window_look::table_shows_focus()
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QVERIFY(table);
    focus_window();
    const QList<QPair<QWidget *, QRect>> before = geometries();
    const QImage unfocused = grab_part(table);
    table->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(table->hasFocus());
    const QImage focused = grab_part(table);
    // The same point one logical pixel in, at half the height, as for the buttons.
    const QPoint border(qRound(m_ratio), unfocused.height() / 2);
    QVERIFY2(
        near(unfocused.pixel(border), frame_blue), qPrintable(describe(unfocused.pixel(border))));
    QVERIFY2(
        near(focused.pixel(border), table_focus_blue), qPrintable(describe(focused.pixel(border))));
    m_window->centralWidget()->layout()->activate();
    // Compared as a whole list, so a failure does not name the widget that moved.
    QVERIFY(geometries() == before);
}

void Tst_window_look::enabled_controls_look_as_before_data()
{
    QTest::addColumn<QString>("name");
    // One row per key. QHash order is unspecified, so the rows may come in a different order
    // between runs.
    for (auto it = original_sheets().cbegin(); it != original_sheets().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void Tst_window_look::enabled_controls_look_as_before()
{
    QFETCH(QString, name);
    QWidget *control = child(name);
    QVERIFY(control);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText("192.168.100.200");
    control->setEnabled(true);
    // Focus is taken away so that neither grab shows the focus state.
    focus_window();
    const QImage now = grab_part(control);
    // The current sheet is kept and put back after the grab with the original one.
    const QString sheet = control->styleSheet();
    control->setStyleSheet(original_sheets().value(name));
    const QImage before = grab_part(control);
    control->setStyleSheet(sheet);
    // QImage equality is exact, so a single differing pixel fails the row.
    QVERIFY(now == before);
}

void Tst_window_look::logo_is_drawn_at_the_screen_ratio()
{
    auto *label = child<QLabel>("label_8");
    QVERIFY(label);
    // 260x67 logical pixels at every ratio.
    QCOMPARE(label->pixmap().deviceIndependentSize(), QSizeF(260, 67));

    const QImage shot = grab_part(label);
    // The pixel at (1, 1) is taken as the label's background.
    const QRgb background = shot.pixel(1, 1);
    const QImage small(logo_path);
    // The logo's size in device pixels: 520x134 at ratio 2.
    const QSize size(qRound(260 * m_ratio), qRound(67 * m_ratio));
    // Three candidates are each laid over the background and matched against the shot: the small
    // image scaled fast, the small image scaled smoothly, and the full image scaled smoothly.
    const double from_small_fast = best_match(shot,
        on_background(
            small.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation), background));
    const double from_small_smooth = best_match(shot,
        on_background(
            small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), background));
    const double from_full = best_match(shot,
        on_background(
            QImage(full_logo_path).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            background));
    qInfo("mean difference from the small logo %.2f (fast) %.2f (smooth), from the full logo %.2f",
        from_small_fast, from_small_smooth, from_full);

    if (qFuzzyCompare(m_ratio, 1.0)) {
        // The small image itself, pixel for pixel.
        QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            small.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(from_small_fast, 0.0);
        return;
    }
    QCOMPARE(label->pixmap().devicePixelRatio(), m_ratio);
    // Above ratio 1 the drawn logo must come from the full image, with a mean difference below 1.
    // It must also be more than three times closer than either blown-up small image.
    QVERIFY2(from_full < 1.0, "the logo is not the full-size image scaled to the screen");
    QVERIFY2(from_full * 3 < qMin(from_small_fast, from_small_smooth),
        "the logo is closer to the small image blown up");
}

void Tst_window_look::window_icons_offer_large_artwork()
{
    // Constructed but never shown, since only its icon is read.
    const Credentials_dialog dialog;
    for (const QWidget *window :
        { static_cast<const QWidget *>(m_window.get()), static_cast<const QWidget *>(&dialog) }) {
        const QIcon icon = window->windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(225, 225)));
        QVERIFY(icon.availableSizes().contains(QSize(512, 512)));
        // Small sizes still come from the small emblem; large ones from the large artwork.
        QCOMPARE(icon.actualSize(QSize(64, 64)), QSize(64, 64));
        // At ratio 2 a 256x256 request yields a 512x512 pixmap, so artwork at least that large is
        // needed.
        QCOMPARE(icon.pixmap(QSize(256, 256), m_ratio).size(), QSize(256, 256) * m_ratio);
    }
}

// A full QApplication, since these tests build and grab real widgets.
QTEST_MAIN(Tst_window_look)
#include "tst_window_look.moc"
