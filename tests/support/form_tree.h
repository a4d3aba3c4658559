#pragma once

#include <QList>
#include <QMargins>
#include <QSize>
#include <QSizePolicy>
#include <QString>

#include <memory>

class QLayout;
class QWidget;

// Reads back the tree that a form's setupUi built, so the form tests can compare it entry
// by entry with the tree they expect: widgets, the layouts installed on them and the
// items of those layouts, depth first, parent before children, in layout order.
namespace form_tree {

struct Entry
{
    QString name; // object name; spacers are no QObjects and have none
    QString class_name; // meta-object class name, "QSpacerItem" for spacers
    QString parent; // the owning widget; for layouts and spacers the widget they lay out
    QString layout; // the layout this entry is an item of, empty when it sits in none
    int stretch = 0; // its stretch factor in that layout
    Qt::Alignment alignment; // the alignment of its layout item
    QSize hint; // spacers only: size hint
    QSizePolicy::Policy horizontal = QSizePolicy::Fixed; // spacers only
    QSizePolicy::Policy vertical = QSizePolicy::Fixed; // spacers only

    bool is_spacer() const { return class_name == QLatin1String("QSpacerItem"); }
    bool is_layout() const { return class_name.endsWith(QLatin1String("Layout")); }
    bool is_widget() const { return !is_spacer() && !is_layout(); }
};

Entry widget_entry(
    const QString &name, const QString &class_name, const QString &parent, const QString &layout);
Entry spacer_entry(const QString &parent, const QString &layout, QSize hint,
    QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

// Short forms for the tables of expected trees: a widget in a layout, a layout on its
// owner, a spacer.
inline Entry w(const char *name, const char *class_name, const char *parent, const char *layout)
{
    return widget_entry(name, class_name, parent, layout);
}

inline Entry l(const char *name, const char *class_name, const char *owner)
{
    return widget_entry(name, class_name, owner, QString());
}

inline Entry spacer(const char *owner, const char *layout, int width, int height,
    QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return spacer_entry(owner, layout, QSize(width, height), horizontal, vertical);
}

// The whole tree under root. Children outside any layout (a main window's central widget)
// follow the layout items; Qt's own helper widgets (unnamed or named "qt_...") are skipped.
QList<Entry> walk(QWidget *root);

// One line per entry, for failure messages.
QString describe(const Entry &entry);

// Lookups by exact object name anywhere under root (root itself included for widgets).
QWidget *widget(QWidget *root, const QString &name);
QLayout *layout(QWidget *root, const QString &name);

// What a layout falls back to for a margin side or a spacing left unset (-1): the values
// the style of the widget it lays out gives, exactly as QLayout resolves them.
QMargins style_margins(const QLayout *layout);
int style_spacing(const QLayout *layout);

// A freshly constructed widget of one of the classes the forms use, to compare properties
// that a form must leave at the class default.
std::unique_ptr<QWidget> fresh_widget(const QString &class_name);

} // namespace form_tree
