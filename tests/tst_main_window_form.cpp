// The main window's form as setupUi builds it on a plain QMainWindow: the widget tree, its
// layouts, sizes, fonts, frames, texts and style sheets, nothing of the window's behaviour.

#include "form_sheets.h"
#include "form_tree.h"
#include "ui_vesk_finder.h"

#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>

using form_tree::Entry;
using form_tree::l;
using form_tree::spacer;
using form_tree::w;

namespace {

// Used wherever an expected maximum is unbounded in one or both dimensions. label_Loading keeps
// qt_max as its width but is capped at 16000 in height.
constexpr int qt_max = 16777215; // QWIDGETSIZE_MAX, the unbounded maximum
// Short aliases that keep each spacer entry on one line. Horizontal spacers pair Expanding width
// with Minimum height, and vertical spacers the reverse.
constexpr auto Expanding = QSizePolicy::Expanding;
constexpr auto Minimum = QSizePolicy::Minimum;

// style_sheets compares sheets as exact strings, so every space and newline here must match what
// setupUi sets on the window.
const char window_sheet[] = "QMainWindow{\n    background-color: rgb(210, 210, 210);\n}\n";
// The #widget_5 selector limits the rule to the object of that name, so the 5px top border is
// drawn on that widget alone and not on its children.
const char top_rule_sheet[] = "QWidget#widget_5{\nborder-top:  5px solid rgb(96, 144, 194);\n}";
// The focused table's border is a darker blue of the same width.
const char table_sheet[] = "QTableWidget\n{\n\tborder: 3px solid rgb(96, 144, 194);\n}\n\n"
                           "QTableWidget:focus\n{\n\tborder-color: rgb(40, 80, 140);\n}";
// Given unchanged to the plain labels and to frame_2. Line edits and combo boxes get it wrapped as
// black_text_rule, followed by their state rules.
const char black_text_sheet[] = "color: rgb(0, 0, 0);";
// Set only on the vertical line between the two columns of the form.
const char separator_sheet[] = "background-color: rgb(96, 144, 194);";
// The black text sheet is a bare declaration; where a state is added it becomes the rule that
// Qt reads it as, with the state's rules after it.
const QString black_text_rule = QStringLiteral("* {") + black_text_sheet + '}';
// The leading blank line is part of the expected text. For example, the IPv4 edit's sheet reads "*
// {color: rgb(0, 0, 0);}", then an empty line, then the QLineEdit:disabled rule.
const char edit_state_rules[] = "\n\nQLineEdit:disabled {\ncolor: rgb(120, 120, 120);\n}";
// Same layout as the edit rules: a blank line, then a focus colour and a disabled grey. The focus
// rule comes before the disabled one.
const char combo_state_rules[] = "\n\nQComboBox:focus {\ncolor: rgb(96, 144, 194);\n}\n\n"
                                 "QComboBox:disabled {\ncolor: rgb(120, 120, 120);\n}";
// The radio buttons had no sheet of their own: the focus and disabled states are all of it.
const char radio_sheet[] = "QRadioButton:focus {\ncolor: rgb(96, 144, 194);\n}\n\n"
                           "QRadioButton:disabled {\ncolor: rgb(120, 120, 120);\n}";

// The tree as the window's layout describes it, depth first, children in layout order.
const QList<Entry> &expected_tree()
{
    // Built once and shared by every data function. Row indices in tree_data are positions in this
    // list, and tree() compares them with positions in the walked tree, so the order must follow
    // the walk exactly. A widget's whole subtree comes before its next sibling: widget_3's entries
    // end before "line". Spacers count as entries too. w() gives name, class, parent widget and
    // holding layout. l() gives a layout and its owner widget. spacer() gives owner, layout, hint
    // size and the two policies.
    static const QList<Entry> tree = {
        w("VESK_Finder", "QMainWindow", "", ""),
        w("centralwidget", "QWidget", "VESK_Finder", ""),
        l("verticalLayout_5", "QVBoxLayout", "centralwidget"),
        w("label_8", "QLabel", "centralwidget", "verticalLayout_5"),
        w("widget_5", "QWidget", "centralwidget", "verticalLayout_5"),
        l("horizontalLayout_8", "QHBoxLayout", "widget_5"),
        w("widget_3", "QWidget", "widget_5", "horizontalLayout_8"),
        l("verticalLayout_3", "QVBoxLayout", "widget_3"),
        w("widget", "QWidget", "widget_3", "verticalLayout_3"),
        l("verticalLayout", "QVBoxLayout", "widget"),
        w("tableWidget_Devices", "QTableWidget", "widget", "verticalLayout"),
        w("frame", "QFrame", "widget", "verticalLayout"),
        l("horizontalLayout", "QHBoxLayout", "frame"),
        spacer("frame", "horizontalLayout", 114, 20, Expanding, Minimum),
        w("pushButton_Search_device", "QPushButton", "frame", "horizontalLayout"),
        w("label_Loading", "QLabel", "frame", "horizontalLayout"),
        spacer("frame", "horizontalLayout", 114, 20, Expanding, Minimum),
        w("widget_4", "QWidget", "widget_3", "verticalLayout_3"),
        l("horizontalLayout_9", "QHBoxLayout", "widget_4"),
        w("pushButton_Open_Device", "QPushButton", "widget_4", "horizontalLayout_9"),
        w("pushButton_Device_Restart", "QPushButton", "widget_4", "horizontalLayout_9"),
        w("pushButton_Factory_Reset", "QPushButton", "widget_4", "horizontalLayout_9"),
        w("widget_2", "QWidget", "widget_3", "verticalLayout_3"),
        l("verticalLayout_2", "QVBoxLayout", "widget_2"),
        w("label", "QLabel", "widget_2", "verticalLayout_2"),
        w("frame_2", "QFrame", "widget_2", "verticalLayout_2"),
        l("horizontalLayout_2", "QHBoxLayout", "frame_2"),
        w("label_3", "QLabel", "frame_2", "horizontalLayout_2"),
        w("radioButton_DHCP", "QRadioButton", "frame_2", "horizontalLayout_2"),
        w("radioButton_Static", "QRadioButton", "frame_2", "horizontalLayout_2"),
        w("frame_3", "QFrame", "widget_2", "verticalLayout_2"),
        l("horizontalLayout_3", "QHBoxLayout", "frame_3"),
        w("label_IPv4_Address", "QLabel", "frame_3", "horizontalLayout_3"),
        w("lineEdit_IPv4_Address", "QLineEdit", "frame_3", "horizontalLayout_3"),
        w("frame_4", "QFrame", "widget_2", "verticalLayout_2"),
        l("horizontalLayout_4", "QHBoxLayout", "frame_4"),
        w("label_Subnet_Mask", "QLabel", "frame_4", "horizontalLayout_4"),
        w("lineEdit_Subnet_Mask", "QLineEdit", "frame_4", "horizontalLayout_4"),
        w("frame_5", "QFrame", "widget_2", "verticalLayout_2"),
        l("horizontalLayout_5", "QHBoxLayout", "frame_5"),
        w("label_Default_Gateway", "QLabel", "frame_5", "horizontalLayout_5"),
        w("lineEdit_Default_Gateway", "QLineEdit", "frame_5", "horizontalLayout_5"),
        w("frame_6", "QFrame", "widget_2", "verticalLayout_2"),
        l("horizontalLayout_7", "QHBoxLayout", "frame_6"),
        spacer("frame_6", "horizontalLayout_7", 129, 4, Expanding, Minimum),
        w("pushButton_Apply_IP", "QPushButton", "frame_6", "horizontalLayout_7"),
        spacer("frame_6", "horizontalLayout_7", 129, 4, Expanding, Minimum),
        w("frame_9", "QFrame", "widget_2", "verticalLayout_2"),
        l("horizontalLayout_10", "QHBoxLayout", "frame_9"),
        w("label_2", "QLabel", "frame_9", "horizontalLayout_10"),
        w("lineEdit_Name", "QLineEdit", "frame_9", "horizontalLayout_10"),
        w("pushButton_Apply_Name", "QPushButton", "frame_9", "horizontalLayout_10"),
        w("line", "QFrame", "widget_5", "horizontalLayout_8"),
        w("frame_7", "QFrame", "widget_5", "horizontalLayout_8"),
        l("verticalLayout_7", "QVBoxLayout", "frame_7"),
        spacer("frame_7", "verticalLayout_7", 20, 91, Minimum, Expanding),
        w("frame_13", "QFrame", "frame_7", "verticalLayout_7"),
        l("verticalLayout_4", "QVBoxLayout", "frame_13"),
        w("frame_10", "QFrame", "frame_13", "verticalLayout_4"),
        l("horizontalLayout_11", "QHBoxLayout", "frame_10"),
        w("label_4", "QLabel", "frame_10", "horizontalLayout_11"),
        w("comboBox_Baudrate", "QComboBox", "frame_10", "horizontalLayout_11"),
        w("frame_8", "QFrame", "frame_13", "verticalLayout_4"),
        l("horizontalLayout_6", "QHBoxLayout", "frame_8"),
        w("label_6", "QLabel", "frame_8", "horizontalLayout_6"),
        w("comboBox_Flow_Control", "QComboBox", "frame_8", "horizontalLayout_6"),
        w("frame_12", "QFrame", "frame_13", "verticalLayout_4"),
        l("horizontalLayout_13", "QHBoxLayout", "frame_12"),
        w("label_5", "QLabel", "frame_12", "horizontalLayout_13"),
        w("comboBox_Work_Mode", "QComboBox", "frame_12", "horizontalLayout_13"),
        w("frame_11", "QFrame", "frame_13", "verticalLayout_4"),
        l("horizontalLayout_12", "QHBoxLayout", "frame_11"),
        spacer("frame_11", "horizontalLayout_12", 40, 20, Expanding, Minimum),
        w("pushButton_Save_COM", "QPushButton", "frame_11", "horizontalLayout_12"),
        spacer("frame_11", "horizontalLayout_12", 40, 20, Expanding, Minimum),
        spacer("frame_7", "verticalLayout_7", 20, 40, Minimum, Expanding),
        w("frame_17", "QFrame", "frame_7", "verticalLayout_7"),
        l("verticalLayout_6", "QVBoxLayout", "frame_17"),
        w("frame_16", "QFrame", "frame_17", "verticalLayout_6"),
        l("horizontalLayout_16", "QHBoxLayout", "frame_16"),
        spacer("frame_16", "horizontalLayout_16", 13, 20, Expanding, Minimum),
        w("pushButton_Apply_Credentials", "QPushButton", "frame_16", "horizontalLayout_16"),
        spacer("frame_16", "horizontalLayout_16", 13, 20, Expanding, Minimum),
        spacer("frame_7", "verticalLayout_7", 20, 91, Minimum, Expanding),
    };
    // The reference stays valid for the whole run because the list is a function-local static.
    return tree;
}

// Keeps only widget entries, dropping layouts and spacers. The root VESK_Finder, whose parent is
// empty, is included.
QList<Entry> expected_widgets()
{
    QList<Entry> widgets;
    for (const Entry &entry : expected_tree()) {
        if (entry.is_widget())
            widgets.append(entry);
    }
    return widgets;
}

// Matches the exact class name, not inheritance. For example, "QFrame" returns the frames and the
// line but none of the labels, even though QLabel derives from QFrame.
QList<Entry> expected_of_class(const char *class_name)
{
    QList<Entry> widgets;
    for (const Entry &entry : expected_tree()) {
        if (entry.class_name == QLatin1String(class_name))
            widgets.append(entry);
    }
    return widgets;
}

// Lists every QPushButton in the expected tree, eight in all. Each is expected to carry
// button_sheet followed by button_state_rules.
const QStringList push_buttons = { "pushButton_Search_device", "pushButton_Open_Device",
    "pushButton_Device_Restart", "pushButton_Factory_Reset", "pushButton_Apply_IP",
    "pushButton_Apply_Name", "pushButton_Save_COM", "pushButton_Apply_Credentials" };

} // namespace

// Checks one form, built once in initTestCase and shared by most slots. Each _data slot turns the
// expected tree or a table of given values into rows, and the matching slot fetches a row and
// compares it with the built widgets. table_settings and existing_object_name_is_kept build
// windows of their own, so their changes never reach m_window.
class Tst_main_window_form : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before any other slot, so m_ui, m_window and m_tree are ready for
    // every test.
    void initTestCase();

    void tree_data();
    void tree();
    // Needed as well as tree(): those rows only cover indices the expected list has, so extra
    // built entries would go unnoticed without this check.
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
    void combo_boxes_data();
    void combo_boxes();
    void line_edits_data();
    void line_edits();
    void style_sheets_data();
    void style_sheets();
    void table_headers_data();
    void table_headers();
    void table_settings();
    void build_leaves_everything_enabled_and_shown_data();
    void build_leaves_everything_enabled_and_shown();
    void window();
    void window_without_bars();
    void existing_object_name_is_kept();
    void logo_pixmap();

private:
    // Looks a widget up by object name anywhere under m_window. Callers QVERIFY the result before
    // using it.
    QWidget *find(const QString &name) { return form_tree::widget(&m_window, name); }

    // Holds pointers to the children that setupUi creates under m_window.
    Ui::VESK_Finder m_ui;
    // Never shown. Tests that need a visible window create their own.
    QMainWindow m_window;
    // A snapshot of the built tree, taken once right after setupUi. Later tests do not add to it.
    QList<Entry> m_tree;
};

void Tst_main_window_form::initTestCase()
{
    // Must run before the walk so the snapshot sees the finished form.
    m_ui.setupUi(&m_window);
    m_tree = form_tree::walk(&m_window);
}

void Tst_main_window_form::tree_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("class_name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("layout");
    // The spacer's size hint. It is only compared for spacer rows.
    QTest::addColumn<QSize>("hint");
    // Size policies travel as int because the columns are plain ints, not QSizePolicy::Policy.
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");

    int index = 0;
    for (const Entry &entry : expected_tree()) {
        // Spacers have no name, so the row is labelled by their layout. The "%02d" index keeps
        // such labels unique: the two spacers in horizontalLayout become rows "13 spacer in
        // horizontalLayout" and "16 spacer in horizontalLayout".
        const QString label = entry.is_spacer() ? "spacer in " + entry.layout : entry.name;
        QTest::addRow("%02d %s", index, qPrintable(label))
            << index << entry.name << entry.class_name << entry.parent << entry.layout << entry.hint
            << int(entry.horizontal) << int(entry.vertical);
        ++index;
    }
}

void Tst_main_window_form::tree()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, class_name);
    QFETCH(QString, parent);
    QFETCH(QString, layout);
    QFETCH(QSize, hint);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);

    // Guards the at() call below. If the built tree is shorter, the trailing rows fail with this
    // message instead of reading past the end.
    QVERIFY2(index < m_tree.size(), "the built tree has fewer entries");
    const Entry &actual = m_tree.at(index);
    // Describes the built entry so a mismatch message shows what was actually found at that index.
    const QByteArray context = form_tree::describe(actual).toUtf8();
    QVERIFY2(actual.name == name, context.constData());
    QVERIFY2(actual.class_name == class_name, context.constData());
    QVERIFY2(actual.parent == parent, context.constData());
    QVERIFY2(actual.layout == layout, context.constData());
    // Every item goes into its layout plainly: no stretch, no alignment.
    QCOMPARE(actual.stretch, 0);
    QCOMPARE(actual.alignment, Qt::Alignment());
    // Only spacers have a hint and policies of their own. For widget and layout rows those columns
    // are ignored.
    if (actual.is_spacer()) {
        QCOMPARE(actual.hint, hint);
        QCOMPARE(int(actual.horizontal), horizontal);
        QCOMPARE(int(actual.vertical), vertical);
    }
}

void Tst_main_window_form::tree_has_nothing_more()
{
    QStringList extra;
    // Starts after the last expected index and describes each surplus entry, so the failure
    // message names what the form added.
    for (qsizetype i = expected_tree().size(); i < m_tree.size(); ++i)
        extra << form_tree::describe(m_tree.at(i));
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join("; ")));
    // Also fails when the built tree is shorter, which the loop above cannot report.
    QCOMPARE(m_tree.size(), expected_tree().size());
}

void Tst_main_window_form::members_data()
{
    QTest::addColumn<QObject *>("member");
    QTest::addColumn<QString>("name");

    // Pairs each m_ui pointer with the name it must carry, layouts included. Spacers are left out
    // because QSpacerItem is not a QObject; spacer_members checks them.
    const QList<QPair<QObject *, const char *>> members = {
        { m_ui.centralwidget, "centralwidget" },
        { m_ui.verticalLayout_5, "verticalLayout_5" },
        { m_ui.label_8, "label_8" },
        { m_ui.widget_5, "widget_5" },
        { m_ui.horizontalLayout_8, "horizontalLayout_8" },
        { m_ui.widget_3, "widget_3" },
        { m_ui.verticalLayout_3, "verticalLayout_3" },
        { m_ui.widget, "widget" },
        { m_ui.verticalLayout, "verticalLayout" },
        { m_ui.tableWidget_Devices, "tableWidget_Devices" },
        { m_ui.frame, "frame" },
        { m_ui.horizontalLayout, "horizontalLayout" },
        { m_ui.pushButton_Search_device, "pushButton_Search_device" },
        { m_ui.label_Loading, "label_Loading" },
        { m_ui.widget_4, "widget_4" },
        { m_ui.horizontalLayout_9, "horizontalLayout_9" },
        { m_ui.pushButton_Open_Device, "pushButton_Open_Device" },
        { m_ui.pushButton_Device_Restart, "pushButton_Device_Restart" },
        { m_ui.pushButton_Factory_Reset, "pushButton_Factory_Reset" },
        { m_ui.widget_2, "widget_2" },
        { m_ui.verticalLayout_2, "verticalLayout_2" },
        { m_ui.label, "label" },
        { m_ui.frame_2, "frame_2" },
        { m_ui.horizontalLayout_2, "horizontalLayout_2" },
        { m_ui.label_3, "label_3" },
        { m_ui.radioButton_DHCP, "radioButton_DHCP" },
        { m_ui.radioButton_Static, "radioButton_Static" },
        { m_ui.frame_3, "frame_3" },
        { m_ui.horizontalLayout_3, "horizontalLayout_3" },
        { m_ui.label_IPv4_Address, "label_IPv4_Address" },
        { m_ui.lineEdit_IPv4_Address, "lineEdit_IPv4_Address" },
        { m_ui.frame_4, "frame_4" },
        { m_ui.horizontalLayout_4, "horizontalLayout_4" },
        { m_ui.label_Subnet_Mask, "label_Subnet_Mask" },
        { m_ui.lineEdit_Subnet_Mask, "lineEdit_Subnet_Mask" },
        { m_ui.frame_5, "frame_5" },
        { m_ui.horizontalLayout_5, "horizontalLayout_5" },
        { m_ui.label_Default_Gateway, "label_Default_Gateway" },
        { m_ui.lineEdit_Default_Gateway, "lineEdit_Default_Gateway" },
        { m_ui.frame_6, "frame_6" },
        { m_ui.horizontalLayout_7, "horizontalLayout_7" },
        { m_ui.pushButton_Apply_IP, "pushButton_Apply_IP" },
        { m_ui.frame_9, "frame_9" },
        { m_ui.horizontalLayout_10, "horizontalLayout_10" },
        { m_ui.label_2, "label_2" },
        { m_ui.lineEdit_Name, "lineEdit_Name" },
        { m_ui.pushButton_Apply_Name, "pushButton_Apply_Name" },
        { m_ui.line, "line" },
        { m_ui.frame_7, "frame_7" },
        { m_ui.verticalLayout_7, "verticalLayout_7" },
        { m_ui.frame_13, "frame_13" },
        { m_ui.verticalLayout_4, "verticalLayout_4" },
        { m_ui.frame_10, "frame_10" },
        { m_ui.horizontalLayout_11, "horizontalLayout_11" },
        { m_ui.label_4, "label_4" },
        { m_ui.comboBox_Baudrate, "comboBox_Baudrate" },
        { m_ui.frame_8, "frame_8" },
        { m_ui.horizontalLayout_6, "horizontalLayout_6" },
        { m_ui.label_6, "label_6" },
        { m_ui.comboBox_Flow_Control, "comboBox_Flow_Control" },
        { m_ui.frame_12, "frame_12" },
        { m_ui.horizontalLayout_13, "horizontalLayout_13" },
        { m_ui.label_5, "label_5" },
        { m_ui.comboBox_Work_Mode, "comboBox_Work_Mode" },
        { m_ui.frame_11, "frame_11" },
        { m_ui.horizontalLayout_12, "horizontalLayout_12" },
        { m_ui.pushButton_Save_COM, "pushButton_Save_COM" },
        { m_ui.frame_17, "frame_17" },
        { m_ui.verticalLayout_6, "verticalLayout_6" },
        { m_ui.frame_16, "frame_16" },
        { m_ui.horizontalLayout_16, "horizontalLayout_16" },
        { m_ui.pushButton_Apply_Credentials, "pushButton_Apply_Credentials" },
    };
    // The object name also serves as the row name.
    for (const auto &[member, name] : members)
        QTest::newRow(name) << member << QString(name);
}

void Tst_main_window_form::members()
{
    QFETCH(QObject *, member);
    QFETCH(QString, name);
    QVERIFY(member);
    QCOMPARE(member->objectName(), name);
    // findChildren searches all descendants, so a count of one means no other object in the window
    // shares this name.
    QCOMPARE(m_window.findChildren<QObject *>(name).size(), 1);
}

void Tst_main_window_form::spacer_members_data()
{
    // Spacers are stored as untyped pointers and only ever compared by address.
    QTest::addColumn<void *>("member");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("index");

    auto add = [](const char *row, QSpacerItem *member, const char *layout, int index) {
        QTest::newRow(row) << static_cast<void *>(member) << QString(layout) << index;
    };
    // Positions count every item in the layout. horizontalLayout holds spacer 0, the search button
    // 1, label_Loading 2 and spacer 3.
    add("horizontalSpacer", m_ui.horizontalSpacer, "horizontalLayout", 0);
    add("horizontalSpacer_2", m_ui.horizontalSpacer_2, "horizontalLayout", 3);
    add("horizontalSpacer_3", m_ui.horizontalSpacer_3, "horizontalLayout_7", 0);
    add("horizontalSpacer_4", m_ui.horizontalSpacer_4, "horizontalLayout_7", 2);
    // verticalLayout_7 alternates spacers and frames: spacer 0, frame_13 1, spacer 2, frame_17 3,
    // spacer 4.
    add("verticalSpacer", m_ui.verticalSpacer, "verticalLayout_7", 0);
    add("horizontalSpacer_5", m_ui.horizontalSpacer_5, "horizontalLayout_12", 0);
    add("horizontalSpacer_6", m_ui.horizontalSpacer_6, "horizontalLayout_12", 2);
    add("verticalSpacer_2", m_ui.verticalSpacer_2, "verticalLayout_7", 2);
    add("horizontalSpacer_7", m_ui.horizontalSpacer_7, "horizontalLayout_16", 0);
    add("horizontalSpacer_8", m_ui.horizontalSpacer_8, "horizontalLayout_16", 2);
    add("verticalSpacer_3", m_ui.verticalSpacer_3, "verticalLayout_7", 4);
}

void Tst_main_window_form::spacer_members()
{
    QFETCH(void *, member);
    QFETCH(QString, layout);
    QFETCH(int, index);
    QLayout *owner = form_tree::layout(&m_window, layout);
    QVERIFY(owner);
    QVERIFY(member);
    // QSpacerItem derives from QLayoutItem, so an equal address shows that the m_ui member is the
    // very item at this position, not a copy.
    QCOMPARE(static_cast<void *>(owner->itemAt(index)), member);
}

void Tst_main_window_form::layout_margins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("margins"); // left, top, right, bottom; -1: the style's
    QTest::addColumn<int>("spacing"); // -1: the style's

    // Holds the margins and spacing set in the form for one layout.
    struct Given
    {
        QList<int> margins;
        int spacing;
    };
    // Only layouts that set something are listed. In a listed layout, -1 keeps that side or the
    // spacing at the style's value. For example, verticalLayout_3 fixes left and right at 0 and
    // leaves top and bottom to the style.
    const QHash<QString, Given> given = {
        { "verticalLayout_5", { { 7, 9, 7, 7 }, -1 } },
        { "horizontalLayout_8", { { 2, 5, 5, 0 }, -1 } },
        { "verticalLayout_3", { { 0, -1, 0, -1 }, -1 } },
        { "verticalLayout_7", { { 0, -1, 0, -1 }, -1 } },
        { "verticalLayout_4", { { 0, 0, 0, 0 }, 23 } },
        { "horizontalLayout_11", { { 0, 0, 0, 0 }, 6 } },
        { "horizontalLayout_6", { { 0, 0, 0, 0 }, -1 } },
        { "horizontalLayout_13", { { 0, 0, 0, 0 }, 2 } },
        { "horizontalLayout_12", { { 0, 0, 0, 0 }, -1 } },
        { "verticalLayout_6", { { 5, 0, 0, 0 }, 23 } },
        { "horizontalLayout_16", { { 0, 0, 0, 0 }, -1 } },
    };
    for (const Entry &entry : expected_tree()) {
        if (!entry.is_layout())
            continue;
        // Layouts not listed get -1 throughout, so every one of their margins and their spacing
        // must equal the style's.
        const Given values = given.value(entry.name, { { -1, -1, -1, -1 }, -1 });
        QTest::newRow(qPrintable(entry.name)) << entry.name << values.margins << values.spacing;
    }
}

void Tst_main_window_form::layout_margins()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, margins);
    QFETCH(int, spacing);

    QLayout *layout = form_tree::layout(&m_window, name);
    QVERIFY(layout);
    const QMargins style = form_tree::style_margins(layout);
    // Replaces each -1 side with the style's margin for that side. For { 0, -1, 0, -1 } the
    // expectation is QMargins(0, style.top(), 0, style.bottom()).
    const QMargins expected(margins[0] < 0 ? style.left() : margins[0],
        margins[1] < 0 ? style.top() : margins[1], margins[2] < 0 ? style.right() : margins[2],
        margins[3] < 0 ? style.bottom() : margins[3]);
    QCOMPARE(layout->contentsMargins(), expected);
    // A negative spacing likewise means the style's spacing for this layout.
    QCOMPARE(layout->spacing(), spacing < 0 ? form_tree::style_spacing(layout) : spacing);
}

void Tst_main_window_form::size_limits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");

    // Most buttons are fixed at this size, with the same minimum and maximum. The search, restart
    // and credentials buttons have sizes of their own.
    const QSize button(90, 24);
    // Each entry gives a minimum and a maximum. The credentials button is fixed at 148 wide but
    // may grow from 24 to 54 in height, and its text spans two lines.
    const QHash<QString, QPair<QSize, QSize>> given = {
        { "widget_3", { QSize(415, 0), QSize(415, qt_max) } },
        // Wide enough for the label in the default fonts.
        { "pushButton_Search_device", { QSize(94, 24), QSize(94, 24) } },
        { "label_Loading", { QSize(0, 24), QSize(qt_max, 16000) } },
        { "pushButton_Open_Device", { button, button } },
        { "pushButton_Device_Restart", { QSize(96, 24), QSize(96, 24) } },
        { "pushButton_Factory_Reset", { button, button } },
        { "pushButton_Apply_IP", { button, button } },
        { "pushButton_Apply_Name", { button, button } },
        { "comboBox_Baudrate", { QSize(112, 0), QSize(qt_max, qt_max) } },
        { "comboBox_Flow_Control", { QSize(87, 0), QSize(qt_max, qt_max) } },
        { "comboBox_Work_Mode", { QSize(94, 0), QSize(qt_max, qt_max) } },
        { "pushButton_Save_COM", { button, button } },
        { "pushButton_Apply_Credentials", { QSize(148, 24), QSize(148, 54) } },
    };
    for (const Entry &entry : expected_widgets()) {
        // Unlisted widgets must keep the unconstrained limits: 0x0 minimum and qt_max in both
        // dimensions.
        const auto sizes = given.value(entry.name, { QSize(0, 0), QSize(qt_max, qt_max) });
        QTest::newRow(qPrintable(entry.name)) << entry.name << sizes.first << sizes.second;
    }
}

void Tst_main_window_form::size_limits()
{
    QFETCH(QString, name);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QWidget *widget = find(name);
    QVERIFY(widget);
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
}

void Tst_main_window_form::size_policies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("class_name");
    QTest::addColumn<int>("horizontal"); // -1: left at the class default
    QTest::addColumn<int>("vertical");

    // Only these widgets differ from their class default. Baudrate and Flow Control are Fixed in
    // both directions; Work Mode is not listed.
    const QHash<QString, QPair<int, int>> given = {
        { "comboBox_Baudrate", { QSizePolicy::Fixed, QSizePolicy::Fixed } },
        { "comboBox_Flow_Control", { QSizePolicy::Fixed, QSizePolicy::Fixed } },
        // Not set by the form: a QFrame takes this policy on from the vertical line shape.
        { "line", { QSizePolicy::Fixed, QSizePolicy::Minimum } },
    };
    for (const Entry &entry : expected_widgets()) {
        // -1 in both columns sends the test down the class-default path.
        const auto policy = given.value(entry.name, { -1, -1 });
        QTest::newRow(qPrintable(entry.name))
            << entry.name << entry.class_name << policy.first << policy.second;
    }
}

void Tst_main_window_form::size_policies()
{
    QFETCH(QString, name);
    QFETCH(QString, class_name);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QWidget *widget = find(name);
    QVERIFY(widget);
    const QSizePolicy policy = widget->sizePolicy();
    // For an unlisted widget, the expectation comes from a newly built widget of the same class,
    // so it follows the defaults of the running Qt instead of fixed values. Height-for-width is
    // only compared on this path.
    if (horizontal < 0) {
        const auto fresh = form_tree::fresh_widget(class_name);
        QVERIFY(fresh);
        horizontal = fresh->sizePolicy().horizontalPolicy();
        vertical = fresh->sizePolicy().verticalPolicy();
        QCOMPARE(policy.hasHeightForWidth(), fresh->sizePolicy().hasHeightForWidth());
    }
    // The control type is left out: setting a frame's shape changes it, not its policy.
    QCOMPARE(int(policy.horizontalPolicy()), horizontal);
    QCOMPARE(int(policy.verticalPolicy()), vertical);
    // No widget in the form sets a stretch factor.
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
}

void Tst_main_window_form::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("point_size"); // -1: no font of its own

    // Two point sizes are used: 13 for the loading and "IP Settings" labels, 11 for the form's
    // fields and their labels.
    const int large = 13;
    const int form = 11;
    const QHash<QString, int> given = {
        { "label_Loading", large },
        { "label", large },
        { "label_3", form },
        { "radioButton_DHCP", form },
        { "radioButton_Static", form },
        { "label_IPv4_Address", form },
        { "lineEdit_IPv4_Address", form },
        { "label_Subnet_Mask", form },
        { "lineEdit_Subnet_Mask", form },
        { "label_Default_Gateway", form },
        { "lineEdit_Default_Gateway", form },
        { "label_2", form },
        { "lineEdit_Name", form },
        { "label_4", form },
        { "comboBox_Baudrate", form },
        { "label_6", form },
        { "comboBox_Flow_Control", form },
        { "label_5", form },
        { "comboBox_Work_Mode", form },
    };
    // Widgets not listed get -1 and must carry no font of their own.
    for (const Entry &entry : expected_widgets())
        QTest::newRow(qPrintable(entry.name)) << entry.name << given.value(entry.name, -1);
}

void Tst_main_window_form::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, point_size);
    QWidget *widget = find(name);
    QVERIFY(widget);
    // The font Qt would give this widget's class when no font is set, used as the reference in
    // both branches.
    const QFont app_font = QApplication::font(widget);
    if (point_size < 0) {
        // WA_SetFont is clear only when no font was set on this widget, so a size that merely
        // matches by chance would still fail here.
        QVERIFY(!widget->testAttribute(Qt::WA_SetFont));
        QCOMPARE(widget->font().pointSize(), app_font.pointSize());
        return;
    }
    // An own font may change only the point size. Weight, italic and family must stay as in the
    // class default.
    QVERIFY(widget->testAttribute(Qt::WA_SetFont));
    QCOMPARE(widget->font().pointSize(), point_size);
    QCOMPARE(widget->font().weight(), QFont::Normal);
    QVERIFY(!widget->font().italic());
    QCOMPARE(widget->font().family(), app_font.family());
}

void Tst_main_window_form::frames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("shadow");

    // The line is the only QFrame drawn as a sunken vertical line. The other frames are only
    // containers, with no frame shape and a Raised shadow.
    for (const Entry &entry : expected_of_class("QFrame")) {
        const bool line = entry.name == QLatin1String("line");
        QTest::newRow(qPrintable(entry.name))
            << entry.name << int(line ? QFrame::VLine : QFrame::NoFrame)
            << int(line ? QFrame::Sunken : QFrame::Raised);
    }
    // Labels are frames too; the form leaves theirs alone.
    for (const Entry &entry : expected_of_class("QLabel")) {
        // Every label is expected with QFrame's default shape and shadow.
        QTest::newRow(qPrintable(entry.name))
            << entry.name << int(QFrame::NoFrame) << int(QFrame::Plain);
    }
}

void Tst_main_window_form::frames()
{
    QFETCH(QString, name);
    QFETCH(int, shape);
    QFETCH(int, shadow);
    auto *frame = qobject_cast<QFrame *>(find(name));
    QVERIFY(frame);
    QCOMPARE(int(frame->frameShape()), shape);
    QCOMPARE(int(frame->frameShadow()), shadow);
    // Every frame and label keeps the default line width of 1.
    QCOMPARE(frame->lineWidth(), 1);
}

void Tst_main_window_form::label_alignment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::Alignment>("alignment");

    // These three labels are centred horizontally. Every other label keeps left alignment, and all
    // are centred vertically.
    const QStringList centred = { "label_8", "label_Loading", "label" };
    for (const Entry &entry : expected_of_class("QLabel")) {
        // Wrapping both branches in Qt::Alignment gives them one type, so the conditional compiles
        // and compares as flags.
        const Qt::Alignment alignment = centred.contains(entry.name)
            ? Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter)
            : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow(qPrintable(entry.name)) << entry.name << alignment;
    }
}

void Tst_main_window_form::label_alignment()
{
    QFETCH(QString, name);
    QFETCH(Qt::Alignment, alignment);
    auto *label = qobject_cast<QLabel *>(find(name));
    QVERIFY(label);
    QCOMPARE(label->alignment(), alignment);
}

void Tst_main_window_form::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    auto add = [](const char *name, const QString &text) {
        QTest::newRow(name) << QString(name) << text;
    };
    // label_8 has no text; its content is the pixmap that logo_pixmap checks.
    add("label_8", "");
    add("pushButton_Search_device", "Search Device");
    add("label_Loading", "Loading...");
    add("pushButton_Open_Device", "Open Device");
    add("pushButton_Device_Restart", "Device Restart");
    add("pushButton_Factory_Reset", "Factory Reset");
    add("label", "IP Settings");
    add("label_3", "IP Allocation:");
    add("radioButton_DHCP", "DHCP");
    add("radioButton_Static", "Static");
    add("label_IPv4_Address", "IPv4 Address:");
    add("lineEdit_IPv4_Address", "");
    add("label_Subnet_Mask", "Subnet Mask:");
    add("lineEdit_Subnet_Mask", "");
    add("label_Default_Gateway", "Default Gateway:");
    add("lineEdit_Default_Gateway", "");
    add("pushButton_Apply_IP", "Apply IP");
    add("label_2", "Enter new name:");
    add("lineEdit_Name", "");
    add("pushButton_Apply_Name", "Apply Name");
    add("label_4", "Baudrate:");
    add("label_6", "Flow Control:");
    add("label_5", "Work Mode:");
    add("pushButton_Save_COM", "Save COM");
    // Compared exactly, including the space before the line break.
    add("pushButton_Apply_Credentials", "Update \nAccess Credentials");
}

void Tst_main_window_form::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QObject *widget = find(name);
    QVERIFY(widget);
    // A missing "text" property gives an invalid QVariant, whose toString() is empty and would
    // wrongly pass the rows that expect "". Checking validity first makes such a widget fail.
    QVERIFY(widget->property("text").isValid());
    QCOMPARE(widget->property("text").toString(), text);
}

void Tst_main_window_form::combo_boxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<bool>("direction_set");

    // All three combo boxes lay out left to right, but only Baudrate sets the direction itself.
    // The last column tells an explicit setting from an inherited one.
    QTest::newRow("comboBox_Baudrate")
        << QString("comboBox_Baudrate") << QStringList { "9600", "115200" } << Qt::LeftToRight
        << true;
    QTest::newRow("comboBox_Flow_Control")
        << QString("comboBox_Flow_Control") << QStringList { "None", "Hardware", "RS485" }
        << Qt::LeftToRight << false;
    QTest::newRow("comboBox_Work_Mode")
        << QString("comboBox_Work_Mode")
        << QStringList { "UDP", "TCP Client", "UDP Server", "TCP Server", "HTTPD Client" }
        << Qt::LeftToRight << false;
}

void Tst_main_window_form::combo_boxes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(bool, direction_set);
    auto *combo = qobject_cast<QComboBox *>(find(name));
    QVERIFY(combo);
    QStringList actual;
    for (int i = 0; i < combo->count(); ++i)
        actual << combo->itemText(i);
    QCOMPARE(actual, items);
    // Each box starts on its first item; with items present the index is never -1.
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->layoutDirection(), direction);
    // WA_SetLayoutDirection is set only by an explicit setLayoutDirection call.
    QCOMPARE(combo->testAttribute(Qt::WA_SetLayoutDirection), direction_set);
}

void Tst_main_window_form::line_edits_data()
{
    QTest::addColumn<QString>("name");
    for (const Entry &entry : expected_of_class("QLineEdit"))
        QTest::newRow(qPrintable(entry.name)) << entry.name;
}

void Tst_main_window_form::line_edits()
{
    QFETCH(QString, name);
    auto *edit = qobject_cast<QLineEdit *>(find(name));
    QVERIFY(edit);
    // A default QLineEdit supplies Qt's own maximum length, so no limit is hard-coded here.
    const QLineEdit fresh;
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QCOMPARE(edit->inputMethodHints(), Qt::InputMethodHints(Qt::ImhNone));
    QVERIFY(!edit->validator());
    QCOMPARE(edit->inputMask(), QString());
    QCOMPARE(edit->maxLength(), fresh.maxLength());
    QCOMPARE(edit->placeholderText(), QString());
    QVERIFY(!edit->isReadOnly());
    QCOMPARE(edit->toolTip(), QString());
}

void Tst_main_window_form::style_sheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sheet");

    // Keyed by object name. Widgets in none of these lists get an empty string from value() below,
    // so any sheet on them fails. For example, lineEdit_Name is not listed and must have no sheet.
    QHash<QString, QString> given = {
        { "VESK_Finder", window_sheet },
        { "centralwidget", frame_sheet },
        { "widget_5", top_rule_sheet },
        { "tableWidget_Devices", table_sheet },
        { "line", separator_sheet },
    };
    // Every push button shares the same base sheet and state rules.
    for (const QString &button : push_buttons)
        given.insert(button, QString(button_sheet) + button_state_rules);
    // These widgets get the bare declaration, not the * {...} rule form.
    for (const char *name :
        { "label_Loading", "label", "frame_2", "label_3", "label_IPv4_Address", "label_Subnet_Mask",
            "label_Default_Gateway", "label_2", "label_4", "label_6", "label_5" })
        given.insert(name, black_text_sheet);
    // Only the three address edits take the black text with a disabled state; lineEdit_Name does
    // not.
    for (const char *name :
        { "lineEdit_IPv4_Address", "lineEdit_Subnet_Mask", "lineEdit_Default_Gateway" })
        given.insert(name, black_text_rule + edit_state_rules);
    for (const char *name : { "comboBox_Baudrate", "comboBox_Flow_Control", "comboBox_Work_Mode" })
        given.insert(name, black_text_rule + combo_state_rules);
    for (const char *name : { "radioButton_DHCP", "radioButton_Static" })
        given.insert(name, radio_sheet);

    // One row per widget, the root window included, so every widget's sheet is checked.
    for (const Entry &entry : expected_widgets())
        QTest::newRow(qPrintable(entry.name)) << entry.name << given.value(entry.name);
}

void Tst_main_window_form::style_sheets()
{
    QFETCH(QString, name);
    QFETCH(QString, sheet);
    QWidget *widget = find(name);
    QVERIFY(widget);
    QCOMPARE(widget->styleSheet(), sheet);
}

void Tst_main_window_form::table_headers_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Columns 0 to 2 all carry header items; there is no fourth.
    QTest::newRow("Device IP") << 0 << QString("Device IP");
    QTest::newRow("Device Name") << 1 << QString("Device Name");
    QTest::newRow("MAC") << 2 << QString("MAC");
}

void Tst_main_window_form::table_headers()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QTableWidgetItem *item = m_ui.tableWidget_Devices->horizontalHeaderItem(column);
    // horizontalHeaderItem returns null for a column with no item set, so that case fails here
    // rather than crashing.
    QVERIFY(item);
    QCOMPARE(item->text(), text);
}

void Tst_main_window_form::table_settings()
{
    QTableWidget *table = m_ui.tableWidget_Devices;
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->rowCount(), 0);
    // AnyKeyPressed is the only edit trigger. Double-clicks and clicks on a selected cell are not
    // triggers.
    QCOMPARE(
        table->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::AnyKeyPressed));
    QVERIFY(!table->dragDropOverwriteMode());
    QVERIFY(!table->isSortingEnabled());

    // Only a key press opens an editor: a double-click on a cell does not.
    QMainWindow window;
    Ui::VESK_Finder ui;
    ui.setupUi(&window);
    window.show();
    // Mouse events sent before the window is exposed may not reach the viewport.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableWidget *live = ui.tableWidget_Devices;
    // One row with one item gives the clicks a real cell to hit.
    live->setRowCount(1);
    live->setItem(0, 0, new QTableWidgetItem("10.0.0.1"));
    // visualItemRect is in viewport coordinates, matching the viewport that receives the clicks.
    const QPoint cell = live->visualItemRect(live->item(0, 0)).center();
    // An open cell editor is a line edit on the viewport.
    auto open_editors = [live] {
        int open = 0;
        for (const QLineEdit *editor : live->viewport()->findChildren<QLineEdit *>())
            open += editor->isVisible() ? 1 : 0;
        return open;
    };
    // A click, a double-click, then a click on the now-selected cell cover the DoubleClicked and
    // SelectedClicked triggers. Neither is enabled, so none may open an editor.
    QTest::mouseClick(live->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(live->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(live->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(open_editors(), 0);
    // The key goes to the table, which has the selected cell as its current item.
    QTest::keyClick(live, Qt::Key_A);
    // Polls, because the editor may appear only after further events are processed.
    QTRY_COMPARE(open_editors(), 1);
}

void Tst_main_window_form::build_leaves_everything_enabled_and_shown_data()
{
    QTest::addColumn<QString>("name");
    // The root window, with an empty parent, is skipped: m_window is never shown. Every widget
    // below it gets a row.
    for (const Entry &entry : expected_widgets()) {
        if (!entry.parent.isEmpty())
            QTest::newRow(qPrintable(entry.name)) << entry.name;
    }
}

void Tst_main_window_form::build_leaves_everything_enabled_and_shown()
{
    QFETCH(QString, name);
    QWidget *widget = find(name);
    QVERIFY(widget);
    QVERIFY(widget->isEnabled());
    // isVisibleTo checks only that nothing between this widget and m_window is hidden, so it works
    // without showing the window.
    QVERIFY(widget->isVisibleTo(&m_window));
    QCOMPARE(widget->toolTip(), QString());
    // Neither allocation button starts checked.
    if (auto *radio = qobject_cast<QRadioButton *>(widget))
        QVERIFY(!radio->isChecked());
}

void Tst_main_window_form::window()
{
    QCOMPARE(m_window.objectName(), QString("VESK_Finder"));
    // The size the form gives the window.
    QCOMPARE(m_window.size(), QSize(696, 749));
    QCOMPARE(m_window.windowTitle(), QString("VESK_Finder"));
    // The central widget must be the one setupUi stores in m_ui.
    QCOMPARE(m_window.centralWidget(), m_ui.centralwidget);
}

void Tst_main_window_form::window_without_bars()
{
    // menuWidget() only reports; menuBar() and statusBar() would create the bars.
    QVERIFY(!m_window.menuWidget());
    // findChildren searches the whole tree, so a bar placed anywhere would be found.
    QVERIFY(m_window.findChildren<QMenuBar *>().isEmpty());
    QVERIFY(m_window.findChildren<QStatusBar *>().isEmpty());
    QVERIFY(m_window.findChildren<QToolBar *>().isEmpty());
}

void Tst_main_window_form::existing_object_name_is_kept()
{
    // The name is set before setupUi so the test can see that an existing name survives the build.
    QMainWindow window;
    window.setObjectName("custom");
    Ui::VESK_Finder ui;
    ui.setupUi(&window);
    QCOMPARE(window.objectName(), QString("custom"));
    // The form is still built into this window even though the name was kept.
    QCOMPARE(ui.centralwidget->parentWidget(), &window);
}

void Tst_main_window_form::logo_pixmap()
{
    // Found in the Qt resource system; the path starts with ":".
    const QString path = ":/img/logos/Veskora-logo_tag_new-01_resize.png";
    // Without this check, a resource missing from the build would only show up as a null pixmap
    // below, with no hint of the cause.
    QVERIFY2(QFile::exists(path), "vesk_resources is not linked in");
    QVERIFY(!m_ui.label_8->pixmap().isNull());
    // The label holds the image at its own size, so the pixmap is the image itself and not a
    // resized copy.
    QCOMPARE(m_ui.label_8->pixmap().size(), QPixmap(path).size());
}

// Creates the QApplication that widget tests need, then runs the slots in declaration order.
QTEST_MAIN(Tst_main_window_form)
#include "tst_main_window_form.moc"
