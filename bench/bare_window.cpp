// The yardstick for the tool's start-up: a plain Qt main window of the same fixed size with
// about as many widgets of the same kinds (labels, buttons, line edits, combo boxes, a
// table) in frames and box layouts, created in code the way uic's setupUi creates a form's
// widgets, but with no style sheets, images or network code.
#include "first_frame.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Creates a frame inside into with a margin-free horizontal layout; callers add their widgets
// through frame->layout().
QFrame *row_frame(QWidget *parent, QBoxLayout *into)
{
    auto *frame = new QFrame(parent);
    into->addWidget(frame);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    return frame;
}

// One row of a label and a line edit, both children of the row's frame.
void labelled_edit(QWidget *parent, QBoxLayout *into, const QString &label)
{
    QFrame *frame = row_frame(parent, into);
    frame->layout()->addWidget(new QLabel(label, frame));
    frame->layout()->addWidget(new QLineEdit(frame));
}

// One row of a label and a combo box filled with items.
void labelled_combo(
    QWidget *parent, QBoxLayout *into, const QString &label, const QStringList &items)
{
    QFrame *frame = row_frame(parent, into);
    frame->layout()->addWidget(new QLabel(label, frame));
    auto *combo = new QComboBox(frame);
    combo->addItems(items);
    frame->layout()->addWidget(combo);
}

// One row of push buttons, one per text, in order.
void buttons(QWidget *parent, QBoxLayout *into, const QStringList &texts)
{
    QFrame *frame = row_frame(parent, into);
    for (const QString &text : texts)
        frame->layout()->addWidget(new QPushButton(text, frame));
}

class Bare_window : public QMainWindow
{
public:
    // Every widget is parented under the window, so the window owns them all and report() counts
    // them through findChildren.
    Bare_window()
    {
        auto *central = new QWidget(this);
        auto *layout = new QVBoxLayout(central);

        QFrame *header = row_frame(central, layout);
        header->layout()->addWidget(new QLabel(QStringLiteral("Logo"), header));
        header->layout()->addWidget(new QLabel(QStringLiteral("Devices"), header));
        header->layout()->addWidget(new QPushButton(QStringLiteral("Search"), header));
        // The loading label is created and then hidden, so it counts as a widget without being
        // drawn.
        auto *loading = new QLabel(QStringLiteral("Loading..."), header);
        header->layout()->addWidget(loading);
        loading->hide();

        // The table has no rows, so it is measured empty, with its three columns stretched across
        // the width.
        auto *table = new QTableWidget(0, 3, central);
        table->setHorizontalHeaderLabels({ "Address", "Name", "Hardware address" });
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        layout->addWidget(table);

        // The panel row holds two frames, each with its own vertical layout, for the network and
        // serial-port columns.
        QFrame *panel = row_frame(central, layout);
        auto *left = new QFrame(panel);
        auto *right = new QFrame(panel);
        panel->layout()->addWidget(left);
        panel->layout()->addWidget(right);
        auto *left_layout = new QVBoxLayout(left);
        auto *right_layout = new QVBoxLayout(right);

        left_layout->addWidget(new QLabel(QStringLiteral("Network"), left));
        buttons(left, left_layout, { "Automatic", "Manual" });
        labelled_edit(left, left_layout, QStringLiteral("Address"));
        labelled_edit(left, left_layout, QStringLiteral("Mask"));
        labelled_edit(left, left_layout, QStringLiteral("Gateway"));
        labelled_edit(left, left_layout, QStringLiteral("Name"));
        labelled_edit(left, left_layout, QStringLiteral("User"));
        labelled_edit(left, left_layout, QStringLiteral("Password"));
        buttons(left, left_layout, { "Apply", "Rename" });

        right_layout->addWidget(new QLabel(QStringLiteral("Serial port"), right));
        labelled_combo(right, right_layout, QStringLiteral("Speed"), { "9600", "115200" });
        labelled_combo(
            right, right_layout, QStringLiteral("Flow"), { "None", "Hardware", "RS485" });
        labelled_combo(right, right_layout, QStringLiteral("Mode"),
            { "UDP", "TCP Client", "UDP Server", "TCP Server", "HTTPD Client" });
        buttons(right, right_layout, { "Save" });
        buttons(right, right_layout, { "Restart", "Reset" });
        buttons(right, right_layout, { "Open", "Password" });

        QFrame *footer = row_frame(central, layout);
        // Five footer labels, four of them empty.
        for (const char *text : { "Ready", "", "", "", "" })
            footer->layout()->addWidget(new QLabel(QString::fromLatin1(text), footer));

        setCentralWidget(central);
        setFixedSize(667, 690);
        setWindowTitle(QStringLiteral("Bare window"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The application object notes the first frame, prints the figures and then quits.
    First_frame_application application(argc, argv);
    Bare_window window;
    // watch comes before show, because notify passes every event on untouched while no window is
    // watched and would miss the first expose.
    application.watch(&window);
    window.show();
    return application.exec();
}
