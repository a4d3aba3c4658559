/*
 * Reads back a widget tree as a flat list of entries, depth first. walk() starts at the root;
 * walk_widget records a widget and hands its installed layout to walk_layout, which records the
 * layout and then each item in layout order, recursing into widgets and sub-layouts. Widgets met
 * inside a layout are collected in a set, so that the later pass over direct children skips them
 * and only adds named children that sit outside any layout. The remaining functions are lookups by
 * name, the style's fallback margins and spacing for a layout, and a factory of
 * default-constructed widgets for comparing class defaults.
 */
#include "form_tree.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

namespace form_tree {

namespace {

// Children outside a layout count only when they have a name that does not start with "qt_";
// unnamed widgets and Qt's own helpers are left out.
bool is_form_widget(const QWidget *widget)
{
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// A widget with no parent yields an empty name, so the root's entry has parent "".
QString name_of(const QWidget *widget)
{
    return widget ? widget->objectName() : QString();
}

// Declared ahead because walk_layout and walk_widget call each other.
void walk_widget(QWidget *widget, const QString &in_layout, int stretch, Qt::Alignment alignment,
    QList<Entry> &out);

// `owner` stays the same widget through nested sub-layouts, so every layout and spacer in one tree
// names that widget as its parent. Each widget item is added to `laid_out` so the caller does not
// emit it a second time.
void walk_layout(QLayout *layout, QWidget *owner, const QString &in_layout, int stretch,
    Qt::Alignment alignment, QList<Entry> &out, QSet<const QWidget *> &laid_out)
{
    Entry entry = widget_entry(
        layout->objectName(), layout->metaObject()->className(), name_of(owner), in_layout);
    entry.stretch = stretch;
    entry.alignment = alignment;
    out.append(entry);

    // Only box layouts keep a stretch per item; items of any other layout are recorded with
    // stretch 0.
    const auto *box = qobject_cast<const QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        const int item_stretch = box ? box->stretch(i) : 0;
        if (QWidget *child = item->widget()) {
            // A widget inside a layout is walked whether or not it has a name; the name filter
            // applies only to children outside layouts.
            laid_out.insert(child);
            walk_widget(child, layout->objectName(), item_stretch, item->alignment(), out);
        } else if (QLayout *sub = item->layout()) {
            walk_layout(
                sub, owner, layout->objectName(), item_stretch, item->alignment(), out, laid_out);
        } else if (QSpacerItem *spacer = item->spacerItem()) {
            // Spacers carry no name, only their owner, layout, size hint and both size policies.
            Entry s = spacer_entry(name_of(owner), layout->objectName(), spacer->sizeHint(),
                spacer->sizePolicy().horizontalPolicy(), spacer->sizePolicy().verticalPolicy());
            s.stretch = item_stretch;
            s.alignment = item->alignment();
            out.append(s);
        }
    }
}

void walk_widget(QWidget *widget, const QString &in_layout, int stretch, Qt::Alignment alignment,
    QList<Entry> &out)
{
    Entry entry = widget_entry(widget->objectName(), widget->metaObject()->className(),
        name_of(widget->parentWidget()), in_layout);
    entry.stretch = stretch;
    entry.alignment = alignment;
    out.append(entry);

    // Holds only the widgets of this widget's own layout tree; each nested widget builds its own
    // set.
    QSet<const QWidget *> laid_out;
    // A main window's own layout is Qt's docking machinery, not part of the form; its
    // central widget turns up below as a child outside any layout.
    if (QLayout *layout = widget->layout(); layout && !qobject_cast<QMainWindow *>(widget))
        walk_layout(layout, widget, QString(), 0, {}, out, laid_out);

    // Direct children only, since deeper widgets are reached through their own parents, in Qt's
    // child order.
    const auto children = widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Skipped when already emitted as a layout item, so each widget appears once.
        if (!laid_out.contains(child) && is_form_widget(child))
            walk_widget(child, QString(), 0, {}, out);
    }
}

} // namespace

// Stretch, alignment and the spacer fields keep their defaults: 0, no alignment, Fixed policies.
Entry widget_entry(
    const QString &name, const QString &class_name, const QString &parent, const QString &layout)
{
    Entry entry;
    entry.name = name;
    entry.class_name = class_name;
    entry.parent = parent;
    entry.layout = layout;
    return entry;
}

Entry spacer_entry(const QString &parent, const QString &layout, QSize hint,
    QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    // Setting the class name to "QSpacerItem" is what makes is_spacer() true for this entry.
    Entry entry = widget_entry(QString(), QStringLiteral("QSpacerItem"), parent, layout);
    entry.hint = hint;
    entry.horizontal = horizontal;
    entry.vertical = vertical;
    return entry;
}

QList<Entry> walk(QWidget *root)
{
    QList<Entry> out;
    walk_widget(root, QString(), 0, {}, out);
    return out;
}

// A spacer prints as "<spacer>" with its hint as width x height and its two policies as the enum's
// integer values.
QString describe(const Entry &entry)
{
    QString text = QStringLiteral("%1 (%2) parent=%3 layout=%4")
                       .arg(entry.is_spacer() ? QStringLiteral("<spacer>") : entry.name,
                           entry.class_name, entry.parent, entry.layout);
    if (entry.is_spacer()) {
        text += QStringLiteral(" hint=%1x%2 policies=%3,%4")
                    .arg(entry.hint.width())
                    .arg(entry.hint.height())
                    .arg(int(entry.horizontal))
                    .arg(int(entry.vertical));
    }
    return text;
}

QWidget *widget(QWidget *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    // findChild searches all descendants; when two widgets share a name, the first one found is
    // returned.
    return root->findChild<QWidget *>(name);
}

QLayout *layout(QWidget *root, const QString &name)
{
    return root->findChild<QLayout *>(name);
}

QMargins style_margins(const QLayout *layout)
{
    QWidget *owner = layout->parentWidget();
    // A layout not installed on any widget has no style to ask, so it gets zero margins.
    if (!owner)
        return {};
    const QStyle *style = owner->style();
    // The owner widget is passed to pixelMetric so that styles giving per-widget metrics answer
    // for that widget.
    return { style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, owner),
        style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, owner),
        style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, owner),
        style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, owner) };
}

int style_spacing(const QLayout *layout)
{
    QWidget *owner = layout->parentWidget();
    // -1 marks "no owner", the same value a layout uses for spacing left unset.
    if (!owner)
        return -1;
    const auto *box = qobject_cast<const QBoxLayout *>(layout);
    // Right-to-left counts as horizontal; top-to-bottom, bottom-to-top and every non-box layout
    // use the vertical spacing.
    const bool horizontal = box
        && (box->direction() == QBoxLayout::LeftToRight
            || box->direction() == QBoxLayout::RightToLeft);
    return owner->style()->pixelMetric(
        horizontal ? QStyle::PM_LayoutHorizontalSpacing : QStyle::PM_LayoutVerticalSpacing, nullptr,
        owner);
}

std::unique_ptr<QWidget> fresh_widget(const QString &class_name)
{
    if (class_name == QLatin1String("QWidget"))
        return std::make_unique<QWidget>();
    if (class_name == QLatin1String("QFrame"))
        return std::make_unique<QFrame>();
    if (class_name == QLatin1String("QLabel"))
        return std::make_unique<QLabel>();
    if (class_name == QLatin1String("QPushButton"))
        return std::make_unique<QPushButton>();
    if (class_name == QLatin1String("QRadioButton"))
        return std::make_unique<QRadioButton>();
    if (class_name == QLatin1String("QLineEdit"))
        return std::make_unique<QLineEdit>();
    if (class_name == QLatin1String("QComboBox"))
        return std::make_unique<QComboBox>();
    if (class_name == QLatin1String("QTableWidget"))
        return std::make_unique<QTableWidget>();
    if (class_name == QLatin1String("QMainWindow"))
        return std::make_unique<QMainWindow>();
    if (class_name == QLatin1String("QDialog"))
        return std::make_unique<QDialog>();
    // Any other class name, subclasses included, yields null, which the caller must check.
    return nullptr;
}

} // namespace form_tree
