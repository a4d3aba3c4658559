// The forms of the login dialog and the change-credentials dialog as setupUi builds them on
// a plain QDialog. The dialog classes set echo modes, fixed sizes, titles and the address
// label after the build; none of that belongs to the forms and is not expected here.

#include "form_sheets.h"
#include "form_tree.h"
#include "ui_change_credentials_dialog.h"
#include "ui_credentials_dialog.h"

#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using form_tree::Entry;
using form_tree::l;
using form_tree::spacer;
using form_tree::w;

namespace {

// Used as the width or height of a size limit that is unbounded on that side; for example
// QSize(qt_max, 31) caps only the height.
constexpr int qt_max = 16777215; // QWIDGETSIZE_MAX, the unbounded maximum
// Short names for the spacer size policies in the expected trees.
constexpr auto Expanding = QSizePolicy::Expanding;
constexpr auto Minimum = QSizePolicy::Minimum;

// style_sheets compares sheets character for character, so every space and newline here has to
// match the form. The login button's full sheet is this text followed by login_button_state_rules.
const char login_button_sheet[]
    = "QPushButton{\nbackground-color: rgb(189,189,189);\n"
      "border: 2.5px solid rgb(77, 156, 238);\nborder-radius: 10px;\n"
      "color: rgb(0, 0, 0);\n}\n\n"
      "QPushButton:hover { \nbackground-color: rgb(77, 156, 238); \n"
      "border: 2.5px solid rgb(189,189,189);\nborder-radius: 10px;\n}\n\n"
      "QPushButton:pressed { \nbackground-color: rgb(189,189,189);\n"
      "border: 2.5px solid rgb(77, 156, 238);\nborder-radius: 10px;\n"
      "color: rgb(0, 0, 0);\n}";
// The login button's focus border is in its own lighter blue.
const char login_button_state_rules[]
    = "\n\nQPushButton {\npadding: 1px;\n}\n\n"
      "QPushButton:focus {\nborder: 4px solid rgb(77, 156, 238);\npadding: 0px;\n}\n\n"
      "QPushButton:focus:hover {\nborder: 4px solid rgb(189,189,189);\n}\n\n"
      "QPushButton:disabled {\nbackground-color: rgb(189,189,189);\n"
      "border: 2.5px solid rgb(150, 150, 150);\ncolor: rgb(120, 120, 120);\n}";
// The ID selector limits these rules to the object named widget.
const char change_widget_sheet[] = "QWidget#widget {\n    background-color: rgb(210, 210, 210);\n"
                                   "    border-top: 7px solid rgb(96, 144, 194);\n"
                                   "\tborder-bottom: 7px solid rgb(96, 144, 194);\n"
                                   "\tborder-left: 7px solid rgb(96, 144, 194);\n"
                                   "    border-right: 7px solid rgb(96, 144, 194);\n}";
// The two black text sheets differ only in the trailing newline, and because the comparison is
// exact that newline decides which label gets which sheet.
const char black_text_sheet[] = "color: rgb(0, 0, 0);\n";
const char short_black_text_sheet[] = "color: rgb(0, 0, 0);";

// Gives the expected tree of the login form in the order form_tree::walk is compared against. w
// takes name, class, parent widget and the layout it sits in; l takes name, class and owning
// widget; spacer takes owning widget, layout, hint width and height, then horizontal and vertical
// policy. The root has an empty parent and layout. The position of each entry matters, because
// tree() compares entries by index.
const QList<Entry> &login_tree()
{
    // The static is built on first use and lives to program exit, so callers can keep the returned
    // reference.
    static const QList<Entry> tree = {
        w("Credentials_dialog", "QDialog", "", ""),
        l("verticalLayout_4", "QVBoxLayout", "Credentials_dialog"),
        w("centralwidget", "QWidget", "Credentials_dialog", "verticalLayout_4"),
        l("verticalLayout_3", "QVBoxLayout", "centralwidget"),
        w("widget", "QWidget", "centralwidget", "verticalLayout_3"),
        l("verticalLayout", "QVBoxLayout", "widget"),
        w("label", "QLabel", "widget", "verticalLayout"),
        w("label_2", "QLabel", "widget", "verticalLayout"),
        w("frame", "QFrame", "centralwidget", "verticalLayout_3"),
        l("verticalLayout_2", "QVBoxLayout", "frame"),
        w("frame_2", "QFrame", "frame", "verticalLayout_2"),
        l("horizontalLayout", "QHBoxLayout", "frame_2"),
        w("label_3", "QLabel", "frame_2", "horizontalLayout"),
        w("lineEdit_Username", "QLineEdit", "frame_2", "horizontalLayout"),
        w("frame_3", "QFrame", "frame", "verticalLayout_2"),
        l("horizontalLayout_2", "QHBoxLayout", "frame_3"),
        w("label_4", "QLabel", "frame_3", "horizontalLayout_2"),
        w("lineEdit_Password", "QLineEdit", "frame_3", "horizontalLayout_2"),
        w("frame_4", "QFrame", "centralwidget", "verticalLayout_3"),
        l("horizontalLayout_3", "QHBoxLayout", "frame_4"),
        spacer("frame_4", "horizontalLayout_3", 136, 20, Expanding, Minimum),
        w("pushButton_Apply", "QPushButton", "frame_4", "horizontalLayout_3"),
        spacer("frame_4", "horizontalLayout_3", 135, 20, Expanding, Minimum),
    };
    return tree;
}

// Gives the expected tree of the change-credentials form, in the same entry format and order rules
// as login_tree.
const QList<Entry> &change_tree()
{
    static const QList<Entry> tree = {
        w("Change_credentials_Dialog", "QDialog", "", ""),
        l("verticalLayout", "QVBoxLayout", "Change_credentials_Dialog"),
        w("widget", "QWidget", "Change_credentials_Dialog", "verticalLayout"),
        l("verticalLayout_2", "QVBoxLayout", "widget"),
        w("label", "QLabel", "widget", "verticalLayout_2"),
        w("label_IP", "QLabel", "widget", "verticalLayout_2"),
        w("frame", "QFrame", "widget", "verticalLayout_2"),
        l("horizontalLayout", "QHBoxLayout", "frame"),
        w("label_2", "QLabel", "frame", "horizontalLayout"),
        w("lineEdit_Current_username", "QLineEdit", "frame", "horizontalLayout"),
        w("frame_2", "QFrame", "widget", "verticalLayout_2"),
        l("horizontalLayout_2", "QHBoxLayout", "frame_2"),
        w("label_3", "QLabel", "frame_2", "horizontalLayout_2"),
        w("lineEdit_Current_password", "QLineEdit", "frame_2", "horizontalLayout_2"),
        w("frame_3", "QFrame", "widget", "verticalLayout_2"),
        l("horizontalLayout_3", "QHBoxLayout", "frame_3"),
        w("label_4", "QLabel", "frame_3", "horizontalLayout_3"),
        w("lineEdit_New_username", "QLineEdit", "frame_3", "horizontalLayout_3"),
        w("frame_4", "QFrame", "widget", "verticalLayout_2"),
        l("horizontalLayout_4", "QHBoxLayout", "frame_4"),
        w("label_5", "QLabel", "frame_4", "horizontalLayout_4"),
        w("lineEdit_New_password", "QLineEdit", "frame_4", "horizontalLayout_4"),
        w("frame_5", "QFrame", "widget", "verticalLayout_2"),
        l("horizontalLayout_5", "QHBoxLayout", "frame_5"),
        spacer("frame_5", "horizontalLayout_5", 118, 20, Expanding, Minimum),
        w("pushButton_Apply", "QPushButton", "frame_5", "horizontalLayout_5"),
        spacer("frame_5", "horizontalLayout_5", 117, 20, Expanding, Minimum),
    };
    return tree;
}

// These two keys name the rows and are the keys of m_trees. expected_tree and root only test for
// "login", so any other string picks the change form.
const char *const forms[] = { "login", "change" };

const QList<Entry> &expected_tree(const QString &form)
{
    return form == QLatin1String("login") ? login_tree() : change_tree();
}

// Walks the widgets of both forms, calling add(form, entry) for each.
template<typename Add> void for_each_widget(Add add, const char *class_name = nullptr)
{
    for (const char *form : forms) {
        for (const Entry &entry : expected_tree(form)) {
            // Layout and spacer entries are skipped.
            if (!entry.is_widget())
                continue;
            // The class test is an exact string match, so asking for "QFrame" does not return
            // labels even though QLabel derives from QFrame; frames_data therefore makes a second
            // pass for "QLabel".
            if (class_name && entry.class_name != QLatin1String(class_name))
                continue;
            add(QString(form), entry);
        }
    }
}

// Builds keys such as "login/label_2", the same format the given hashes in the _data slots use, so
// their lookups find them. It returns bytes because newRow takes a C string.
QByteArray row_name(const QString &form, const QString &name)
{
    return (form + '/' + name).toUtf8();
}

} // namespace

// initTestCase builds both forms once, and every test reads those two dialogs without changing
// them; existing_object_name_is_kept builds its own dialog.
class Tst_dialog_forms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tree_data();
    void tree();
    void tree_has_nothing_more_data();
    void tree_has_nothing_more();
    void members_data();
    void members();
    void spacer_members_data();
    void spacer_members();
    void layout_margins_data();
    void layout_margins();
    void size_limits_data();
    void size_limits();
    void size_policies_data();
    void size_policies();
    void fonts_data();
    void fonts();
    void frames_data();
    void frames();
    void label_alignment_data();
    void label_alignment();
    void texts_data();
    void texts();
    void line_edits_data();
    void line_edits();
    void style_sheets_data();
    void style_sheets();
    void build_leaves_everything_enabled_and_shown_data();
    void build_leaves_everything_enabled_and_shown();
    void dialog_data();
    void dialog();
    void existing_object_name_is_kept_data();
    void existing_object_name_is_kept();

private:
    QDialog *root(const QString &form)
    {
        return form == QLatin1String("login") ? &m_login : &m_change;
    }
    // The result can be null, so every caller checks it with QVERIFY before using it.
    QWidget *find(const QString &form, const QString &name)
    {
        return form_tree::widget(root(form), name);
    }

    // setupUi fills these with pointers to the objects it builds under m_login and m_change.
    // members and spacer_members read them.
    Ui::Credentials_dialog m_login_ui;
    Ui::Change_credentials_Dialog m_change_ui;
    QDialog m_login;
    QDialog m_change;
    // Holds the walked tree of each built dialog, keyed by "login" or "change", taken once in
    // initTestCase.
    QHash<QString, QList<Entry>> m_trees;
};

void Tst_dialog_forms::initTestCase()
{
    m_login_ui.setupUi(&m_login);
    m_change_ui.setupUi(&m_change);
    // The walk is taken right after the build, so the tree rows see exactly what setupUi made.
    m_trees.insert("login", form_tree::walk(&m_login));
    m_trees.insert("change", form_tree::walk(&m_change));
}

void Tst_dialog_forms::tree_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("class_name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");

    // Adds one row per expected entry, with its position in the tree as the index.
    for (const char *form : forms) {
        int index = 0;
        for (const Entry &entry : expected_tree(form)) {
            // Spacers have no name, so their rows are labelled by their layout; for example the
            // login entry at position 20 gives "login/20 spacer in horizontalLayout_3".
            const QString label = entry.is_spacer() ? "spacer in " + entry.layout : entry.name;
            QTest::addRow("%s/%02d %s", form, index, qPrintable(label))
                << QString(form) << index << entry.name << entry.class_name << entry.parent
                << entry.layout << entry.hint << int(entry.horizontal) << int(entry.vertical);
            ++index;
        }
    }
}

void Tst_dialog_forms::tree()
{
    QFETCH(QString, form);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, class_name);
    QFETCH(QString, parent);
    QFETCH(QString, layout);
    QFETCH(QSize, hint);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);

    // The rows are matched by position, so one widget inserted into the form shifts every later
    // row and fails them all.
    const QList<Entry> &built = m_trees.value(form);
    // This guard comes before at(), so a short built tree fails the row instead of reading out of
    // range.
    QVERIFY2(index < built.size(), "the built tree has fewer entries");
    const Entry &actual = built.at(index);
    // Each mismatch reports the built entry, which shows what stands at that position instead.
    const QByteArray context = form_tree::describe(actual).toUtf8();
    QVERIFY2(actual.name == name, context.constData());
    QVERIFY2(actual.class_name == class_name, context.constData());
    QVERIFY2(actual.parent == parent, context.constData());
    QVERIFY2(actual.layout == layout, context.constData());
    // No entry may have a layout stretch or alignment. The hint and policies are only compared for
    // spacers.
    QCOMPARE(actual.stretch, 0);
    QCOMPARE(actual.alignment, Qt::Alignment());
    if (actual.is_spacer()) {
        QCOMPARE(actual.hint, hint);
        QCOMPARE(int(actual.horizontal), horizontal);
        QCOMPARE(int(actual.vertical), vertical);
    }
}

void Tst_dialog_forms::tree_has_nothing_more_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : forms)
        QTest::newRow(form) << QString(form);
}

// tree() only looks at expected positions, so this slot reports any entries built past the end.
// The size comparison also catches a built tree that is too short.
void Tst_dialog_forms::tree_has_nothing_more()
{
    QFETCH(QString, form);
    const QList<Entry> &built = m_trees.value(form);
    QStringList extra;
    for (qsizetype i = expected_tree(form).size(); i < built.size(); ++i)
        extra << form_tree::describe(built.at(i));
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join("; ")));
    QCOMPARE(built.size(), expected_tree(form).size());
}

void Tst_dialog_forms::members_data()
{
    // Layouts and widgets are both QObjects, so one column holds both. Spacers are not QObjects
    // and are checked in spacer_members.
    QTest::addColumn<QObject *>("member");
    QTest::addColumn<QString>("name");

    const Ui::Credentials_dialog &a = m_login_ui;
    const QList<QPair<QObject *, const char *>> login = {
        { a.verticalLayout_4, "verticalLayout_4" },
        { a.centralwidget, "centralwidget" },
        { a.verticalLayout_3, "verticalLayout_3" },
        { a.widget, "widget" },
        { a.verticalLayout, "verticalLayout" },
        { a.label, "label" },
        { a.label_2, "label_2" },
        { a.frame, "frame" },
        { a.verticalLayout_2, "verticalLayout_2" },
        { a.frame_2, "frame_2" },
        { a.horizontalLayout, "horizontalLayout" },
        { a.label_3, "label_3" },
        { a.lineEdit_Username, "lineEdit_Username" },
        { a.frame_3, "frame_3" },
        { a.horizontalLayout_2, "horizontalLayout_2" },
        { a.label_4, "label_4" },
        { a.lineEdit_Password, "lineEdit_Password" },
        { a.frame_4, "frame_4" },
        { a.horizontalLayout_3, "horizontalLayout_3" },
        { a.pushButton_Apply, "pushButton_Apply" },
    };
    for (const auto &[member, name] : login)
        QTest::newRow(row_name("login", name).constData()) << member << QString(name);

    const Ui::Change_credentials_Dialog &b = m_change_ui;
    const QList<QPair<QObject *, const char *>> change = {
        { b.verticalLayout, "verticalLayout" },
        { b.widget, "widget" },
        { b.verticalLayout_2, "verticalLayout_2" },
        { b.label, "label" },
        { b.label_IP, "label_IP" },
        { b.frame, "frame" },
        { b.horizontalLayout, "horizontalLayout" },
        { b.label_2, "label_2" },
        { b.lineEdit_Current_username, "lineEdit_Current_username" },
        { b.frame_2, "frame_2" },
        { b.horizontalLayout_2, "horizontalLayout_2" },
        { b.label_3, "label_3" },
        { b.lineEdit_Current_password, "lineEdit_Current_password" },
        { b.frame_3, "frame_3" },
        { b.horizontalLayout_3, "horizontalLayout_3" },
        { b.label_4, "label_4" },
        { b.lineEdit_New_username, "lineEdit_New_username" },
        { b.frame_4, "frame_4" },
        { b.horizontalLayout_4, "horizontalLayout_4" },
        { b.label_5, "label_5" },
        { b.lineEdit_New_password, "lineEdit_New_password" },
        { b.frame_5, "frame_5" },
        { b.horizontalLayout_5, "horizontalLayout_5" },
        { b.pushButton_Apply, "pushButton_Apply" },
    };
    for (const auto &[member, name] : change)
        QTest::newRow(row_name("change", name).constData()) << member << QString(name);
}

void Tst_dialog_forms::members()
{
    QFETCH(QObject *, member);
    QFETCH(QString, name);
    QVERIFY(member);
    // The member must be set and must be the object its name says, so code using a ui member
    // reaches the same object as a lookup by name.
    QCOMPARE(member->objectName(), name);
}

void Tst_dialog_forms::spacer_members_data()
{
    QTest::addColumn<QString>("form");
    // QSpacerItem is not a QObject and can only be compared by identity, so it goes through the
    // table as void *.
    QTest::addColumn<void *>("member");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("index");

    auto add = [](const char *form, const char *name, QSpacerItem *member, const char *layout,
                   int index) {
        QTest::newRow(row_name(form, name).constData())
            << QString(form) << static_cast<void *>(member) << QString(layout) << index;
    };
    // The indexes 0 and 2 place the spacers on each side of the button, matching the order spacer,
    // button, spacer in the trees.
    add("login", "horizontalSpacer", m_login_ui.horizontalSpacer, "horizontalLayout_3", 0);
    add("login", "horizontalSpacer_2", m_login_ui.horizontalSpacer_2, "horizontalLayout_3", 2);
    add("change", "horizontalSpacer", m_change_ui.horizontalSpacer, "horizontalLayout_5", 0);
    add("change", "horizontalSpacer_2", m_change_ui.horizontalSpacer_2, "horizontalLayout_5", 2);
}

void Tst_dialog_forms::spacer_members()
{
    QFETCH(QString, form);
    QFETCH(void *, member);
    QFETCH(QString, layout);
    QFETCH(int, index);
    QLayout *owner = form_tree::layout(root(form), layout);
    QVERIFY(owner);
    QVERIFY(member);
    // Compares the layout's item with the ui member as the same pointer.
    QCOMPARE(static_cast<void *>(owner->itemAt(index)), member);
}

void Tst_dialog_forms::layout_margins_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    // -1 also covers spacing, checked per value.
    QTest::addColumn<QList<int>>("margins"); // left, top, right, bottom; -1: the style's
    QTest::addColumn<int>("spacing"); // -1: the style's

    struct Given
    {
        QList<int> margins;
        int spacing;
    };
    // Only these layouts set margins or spacing. Every other layout gets a row too and takes its
    // values from the style.
    const QHash<QByteArray, Given> given = {
        { "login/verticalLayout_4", { { 0, 0, 0, 0 }, 0 } },
        { "login/verticalLayout_3", { { 0, 12, 0, 12 }, 0 } },
        { "login/verticalLayout", { { 0, 0, 0, 0 }, 8 } },
        { "change/verticalLayout", { { 0, 0, 0, 0 }, -1 } },
        { "change/verticalLayout_2", { { 15, 7, 15, 7 }, -1 } },
    };
    for (const char *form : forms) {
        for (const Entry &entry : expected_tree(form)) {
            if (!entry.is_layout())
                continue;
            const QByteArray row = row_name(form, entry.name);
            // Unlisted layouts fall back to all -1, which means every margin and the spacing come
            // from the style.
            const Given values = given.value(row, { { -1, -1, -1, -1 }, -1 });
            QTest::newRow(row.constData())
                << QString(form) << entry.name << values.margins << values.spacing;
        }
    }
}

void Tst_dialog_forms::layout_margins()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QList<int>, margins);
    QFETCH(int, spacing);

    QLayout *layout = form_tree::layout(root(form), name);
    QVERIFY(layout);
    const QMargins style = form_tree::style_margins(layout);
    // Each side is resolved on its own: a -1 takes that side from the style and any other number
    // is used as is, so { 0, 12, 0, 12 } uses no style value at all.
    const QMargins expected(margins[0] < 0 ? style.left() : margins[0],
        margins[1] < 0 ? style.top() : margins[1], margins[2] < 0 ? style.right() : margins[2],
        margins[3] < 0 ? style.bottom() : margins[3]);
    QCOMPARE(layout->contentsMargins(), expected);
    QCOMPARE(layout->spacing(), spacing < 0 ? form_tree::style_spacing(layout) : spacing);
}

void Tst_dialog_forms::size_limits_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");

    const QSize none(0, 0);
    const QSize unbounded(qt_max, qt_max);
    // Listed widgets only. For example login/label may be 0x0 at least and qt_max by 31 at most,
    // so only its height is capped, while the two buttons have equal minimum and maximum, which
    // fixes their size.
    const QHash<QByteArray, QPair<QSize, QSize>> given = {
        { "login/label", { none, QSize(qt_max, 31) } },
        { "login/label_2", { none, QSize(qt_max, 17) } },
        { "login/pushButton_Apply", { QSize(90, 24), QSize(90, 24) } },
        { "change/label", { none, QSize(qt_max, 49) } },
        { "change/label_IP", { none, QSize(qt_max, 25) } },
        { "change/frame_5", { none, QSize(qt_max, 58) } },
        { "change/pushButton_Apply", { QSize(90, 30), QSize(90, 30) } },
    };
    for_each_widget([&](const QString &form, const Entry &entry) {
        if (entry.parent.isEmpty())
            return; // the dialogs' own sizes are checked in dialog()
        const QByteArray row = row_name(form, entry.name);
        // Unlisted widgets must have no minimum and no maximum.
        const auto sizes = given.value(row, { none, unbounded });
        QTest::newRow(row.constData()) << form << entry.name << sizes.first << sizes.second;
    });
}

void Tst_dialog_forms::size_limits()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QWidget *widget = find(form, name);
    QVERIFY(widget);
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
}

void Tst_dialog_forms::size_policies_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("class_name");

    // Neither form sets a size policy: every widget keeps its class default.
    for_each_widget([](const QString &form, const Entry &entry) {
        QTest::newRow(row_name(form, entry.name).constData())
            << form << entry.name << entry.class_name;
    });
}

void Tst_dialog_forms::size_policies()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, class_name);
    QWidget *widget = find(form, name);
    QVERIFY(widget);
    // A default-built widget of the same class gives the expected policy, so no policy values are
    // written into the table.
    const auto fresh = form_tree::fresh_widget(class_name);
    QVERIFY(fresh);
    // The control type is left out: setting a frame's shape changes it, not its policy.
    const QSizePolicy policy = widget->sizePolicy();
    const QSizePolicy expected = fresh->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), expected.horizontalPolicy());
    QCOMPARE(policy.verticalPolicy(), expected.verticalPolicy());
    QCOMPARE(policy.horizontalStretch(), expected.horizontalStretch());
    QCOMPARE(policy.verticalStretch(), expected.verticalStretch());
    QCOMPARE(policy.hasHeightForWidth(), expected.hasHeightForWidth());
}

void Tst_dialog_forms::fonts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("point_size"); // -1: no font of its own
    QTest::addColumn<int>("weight");

    const int normal = QFont::Normal;
    // Only these widgets set their own font, and only login/label is bold.
    const QHash<QByteArray, QPair<int, int>> given = {
        { "login/label", { 14, QFont::Bold } },
        { "login/label_2", { 10, normal } },
        { "login/label_3", { 12, normal } },
        { "login/lineEdit_Username", { 12, normal } },
        { "login/label_4", { 12, normal } },
        { "login/lineEdit_Password", { 12, normal } },
        { "change/label", { 14, normal } },
        { "change/label_IP", { 13, normal } },
        { "change/label_2", { 12, normal } },
        { "change/lineEdit_Current_username", { 12, normal } },
        { "change/label_3", { 12, normal } },
        { "change/lineEdit_Current_password", { 12, normal } },
        { "change/label_4", { 12, normal } },
        { "change/lineEdit_New_username", { 12, normal } },
        { "change/label_5", { 12, normal } },
        { "change/lineEdit_New_password", { 12, normal } },
    };
    for_each_widget([&](const QString &form, const Entry &entry) {
        const QByteArray row = row_name(form, entry.name);
        // The -1 marks a widget with no font of its own, and its weight is then never compared.
        const auto font = given.value(row, { -1, normal });
        QTest::newRow(row.constData()) << form << entry.name << font.first << font.second;
    });
}

void Tst_dialog_forms::fonts()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(int, point_size);
    QFETCH(int, weight);
    QWidget *widget = find(form, name);
    QVERIFY(widget);
    // The application's default font for this widget's class is the base: unset widgets must keep
    // its point size, and set ones must keep its family.
    const QFont app_font = QApplication::font(widget);
    if (point_size < 0) {
        // Without WA_SetFont the widget has no explicit font of its own.
        QVERIFY(!widget->testAttribute(Qt::WA_SetFont));
        QCOMPARE(widget->font().pointSize(), app_font.pointSize());
        return;
    }
    QVERIFY(widget->testAttribute(Qt::WA_SetFont));
    QCOMPARE(widget->font().pointSize(), point_size);
    QCOMPARE(int(widget->font().weight()), weight);
    // bold must be true exactly when the expected weight is Bold.
    QCOMPARE(widget->font().bold(), weight == QFont::Bold);
    QVERIFY(!widget->font().italic());
    QCOMPARE(widget->font().family(), app_font.family());
}

void Tst_dialog_forms::frames_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("shadow");
    QTest::addColumn<int>("line_width");

    // Every QFrame in both forms is expected to have no shape, a raised shadow and a line width of
    // 1.
    for_each_widget(
        [](const QString &form, const Entry &entry) {
            QTest::newRow(row_name(form, entry.name).constData())
                << form << entry.name << int(QFrame::NoFrame) << int(QFrame::Raised) << 1;
        },
        "QFrame");
    // Labels are frames too: the form leaves their frame alone, except label_IP's line width.
    for_each_widget(
        [](const QString &form, const Entry &entry) {
            // Only change/label_IP expects line width 0; every other label keeps 1.
            const int width
                = form == QLatin1String("change") && entry.name == QLatin1String("label_IP") ? 0
                                                                                             : 1;
            QTest::newRow(row_name(form, entry.name).constData())
                << form << entry.name << int(QFrame::NoFrame) << int(QFrame::Plain) << width;
        },
        "QLabel");
}

void Tst_dialog_forms::frames()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(int, shape);
    QFETCH(int, shadow);
    QFETCH(int, line_width);
    // qobject_cast also accepts labels, since QLabel derives from QFrame; a missing widget or one
    // of the wrong class gives null and fails the QVERIFY.
    auto *frame = qobject_cast<QFrame *>(find(form, name));
    QVERIFY(frame);
    QCOMPARE(int(frame->frameShape()), shape);
    QCOMPARE(int(frame->frameShadow()), shadow);
    QCOMPARE(frame->lineWidth(), line_width);
}

void Tst_dialog_forms::label_alignment_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::Alignment>("alignment");

    // Only these four labels are centred; every other label is expected left-aligned and
    // vertically centred.
    const QList<QByteArray> centred
        = { "login/label", "login/label_2", "change/label", "change/label_IP" };
    for_each_widget(
        [&](const QString &form, const Entry &entry) {
            const QByteArray row = row_name(form, entry.name);
            const Qt::Alignment alignment = centred.contains(row)
                ? Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter)
                : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
            QTest::newRow(row.constData()) << form << entry.name << alignment;
        },
        "QLabel");
}

void Tst_dialog_forms::label_alignment()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(Qt::Alignment, alignment);
    auto *label = qobject_cast<QLabel *>(find(form, name));
    QVERIFY(label);
    QCOMPARE(label->alignment(), alignment);
}

void Tst_dialog_forms::texts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The rows are listed by hand, not taken from the tree, so only widgets with a text property
    // appear. The empty strings are what the form leaves in the line edits and in label_IP.
    auto add = [](const char *form, const char *name, const QString &text) {
        QTest::newRow(row_name(form, name).constData()) << QString(form) << QString(name) << text;
    };
    add("login", "label", "VESK-Finder Login");
    add("login", "label_2", "Enter the login credentials below");
    add("login", "label_3", "Username:  ");
    add("login", "lineEdit_Username", "");
    add("login", "label_4", "Password:");
    add("login", "lineEdit_Password", "");
    add("login", "pushButton_Apply", "Apply");
    add("change", "label", "Update Access Credentials");
    add("change", "label_IP", "");
    add("change", "label_2", "Current username:");
    add("change", "lineEdit_Current_username", "");
    add("change", "label_3", "Current password:");
    add("change", "lineEdit_Current_password", "");
    add("change", "label_4", "New username:");
    add("change", "lineEdit_New_username", "");
    add("change", "label_5", "New password:");
    add("change", "lineEdit_New_password", "");
    add("change", "pushButton_Apply", "Apply");
}

void Tst_dialog_forms::texts()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget *widget = find(form, name);
    QVERIFY(widget);
    // A widget with no text property gives an invalid QVariant, so a row naming the wrong kind of
    // widget fails here and not as an empty string.
    QVERIFY(widget->property("text").isValid());
    QCOMPARE(widget->property("text").toString(), text);
}

void Tst_dialog_forms::line_edits_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    for_each_widget(
        [](const QString &form, const Entry &entry) {
            QTest::newRow(row_name(form, entry.name).constData()) << form << entry.name;
        },
        "QLineEdit");
}

void Tst_dialog_forms::line_edits()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    auto *edit = qobject_cast<QLineEdit *>(find(form, name));
    QVERIFY(edit);
    // A default QLineEdit gives the expected maximum length without writing the number into the
    // test.
    const QLineEdit fresh;
    // Masking the passwords is the dialog constructors' job, not the forms'.
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QCOMPARE(edit->inputMethodHints(), Qt::InputMethodHints(Qt::ImhNone));
    QVERIFY(!edit->validator());
    QCOMPARE(edit->inputMask(), QString());
    QCOMPARE(edit->maxLength(), fresh.maxLength());
    QCOMPARE(edit->placeholderText(), QString());
    QVERIFY(!edit->isReadOnly());
}

void Tst_dialog_forms::style_sheets_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sheet");

    // frame_sheet, button_sheet and button_state_rules come from form_sheets.h. Any widget not
    // listed, the dialog roots included, looks up an empty string and must have no sheet.
    const QHash<QByteArray, QString> given = {
        { "login/centralwidget", frame_sheet },
        { "login/pushButton_Apply", QString(login_button_sheet) + login_button_state_rules },
        { "change/widget", change_widget_sheet },
        { "change/label", black_text_sheet },
        { "change/label_IP", black_text_sheet },
        { "change/label_2", black_text_sheet },
        { "change/label_3", black_text_sheet },
        { "change/label_4", black_text_sheet },
        { "change/label_5", short_black_text_sheet },
        { "change/pushButton_Apply", QString(button_sheet) + button_state_rules },
    };
    for_each_widget([&](const QString &form, const Entry &entry) {
        const QByteArray row = row_name(form, entry.name);
        QTest::newRow(row.constData()) << form << entry.name << given.value(row);
    });
}

void Tst_dialog_forms::style_sheets()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, sheet);
    QWidget *widget = find(form, name);
    QVERIFY(widget);
    QCOMPARE(widget->styleSheet(), sheet);
}

// The dialog roots are skipped, since dialog() checks those.
void Tst_dialog_forms::build_leaves_everything_enabled_and_shown_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    for_each_widget([](const QString &form, const Entry &entry) {
        if (!entry.parent.isEmpty())
            QTest::newRow(row_name(form, entry.name).constData()) << form << entry.name;
    });
}

void Tst_dialog_forms::build_leaves_everything_enabled_and_shown()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QWidget *widget = find(form, name);
    QVERIFY(widget);
    QVERIFY(widget->isEnabled());
    // The dialog is never shown, so this checks that no widget was hidden relative to its dialog.
    QVERIFY(widget->isVisibleTo(root(form)));
    QCOMPARE(widget->toolTip(), QString());
}

void Tst_dialog_forms::dialog_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // These are the sizes the forms give, before the dialog classes fix their own.
    QTest::newRow("login") << QString("login") << QString("Credentials_dialog") << QSize(397, 269);
    QTest::newRow("change") << QString("change") << QString("Change_credentials_Dialog")
                            << QSize(397, 483);
}

void Tst_dialog_forms::dialog()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QDialog *dialog = root(form);
    QCOMPARE(dialog->objectName(), name);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(dialog->windowTitle(), QString("Dialog"));
    QCOMPARE(dialog->styleSheet(), QString());
    // The check passes when there is no icon, or when the icon was not set on the dialog itself.
    QVERIFY(dialog->windowIcon().isNull() || !dialog->testAttribute(Qt::WA_SetWindowIcon));
    // The build leaves the size free; the dialog classes fix it afterwards.
    QCOMPARE(dialog->minimumSize(), QSize(0, 0));
    QCOMPARE(dialog->maximumSize(), QSize(qt_max, qt_max));
}

void Tst_dialog_forms::existing_object_name_is_kept_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : forms)
        QTest::newRow(form) << QString(form);
}

// setupUi must keep an object name the dialog already has, so a dialog named "custom" beforehand
// is still "custom" after the build.
void Tst_dialog_forms::existing_object_name_is_kept()
{
    QFETCH(QString, form);
    QDialog dialog;
    dialog.setObjectName("custom");
    if (form == QLatin1String("login")) {
        // The ui struct only lives in this block; the widgets it builds are children of the dialog
        // and stay with it.
        Ui::Credentials_dialog ui;
        ui.setupUi(&dialog);
    } else {
        Ui::Change_credentials_Dialog ui;
        ui.setupUi(&dialog);
    }
    QCOMPARE(dialog.objectName(), QString("custom"));
}

// Widgets are created, so this needs a full QApplication, not the non-GUI main.
QTEST_MAIN(Tst_dialog_forms)
#include "tst_dialog_forms.moc"
