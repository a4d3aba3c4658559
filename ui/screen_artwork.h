#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>

class QLabel;

// Keeps the compiled-in artwork sharp at any device pixel ratio: the window icon offers the
// emblem in every size there is, and the logo label is drawn from the full-size logo at the
// screen's ratio, keeping its logical size. At ratio 1 the label keeps the small logo that
// the form gives it.
class Screen_artwork : public QObject
{
    Q_OBJECT

public:
    // Sets the window's icon and, when a logo label is given, redraws the label whenever the
    // window reaches a screen of another pixel ratio. Owned by the window.
    static void attach(QWidget *window, QLabel *logo = nullptr);

    // The emblem at 225 x 225 and 512 x 512: the icon engine picks the smallest that is
    // large enough for the size asked.
    static QIcon window_icon();

    // The logo for the given device pixel ratio: the small image itself at ratio 1,
    // otherwise the full-size logo scaled smoothly to the small one's size times the ratio.
    static QPixmap logo_pixmap(qreal ratio);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Screen_artwork(QWidget *window, QLabel *logo);
    void redraw_logo();

    QWidget *m_window;
    QLabel *m_logo;
    qreal m_drawn_ratio = 1.0;
    bool m_watching_screen = false;
};
