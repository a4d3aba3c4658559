/*
 * attach always sets the window icon. Only when a logo label is given does it create a
 * Screen_artwork, parented to the window and installed as its event filter. On Show that object
 * connects to the native window's screenChanged signal. Show, a ratio change and a screen change
 * all lead to redraw_logo, which redraws through logo_pixmap. redraw_logo skips the work when the
 * ratio has not really changed. m_drawn_ratio starts at 1, matching the small logo the form
 * already shows.
 */
#include "screen_artwork.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace {

const QString emblem_path = QStringLiteral(":/img/logos/icon_logo_Veskora.png");
const QString large_emblem_path = QStringLiteral(":/img/logos/icon_Veskora.png");
const QString logo_path = QStringLiteral(":/img/logos/Veskora-logo_tag_new-01_resize.png");
const QString full_logo_path = QStringLiteral(":/img/logos/Veskora-logo_tag_new-01.png");

bool is_plain_ratio(qreal ratio)
{
    // Ratios at or below 1 all count as plain, for example 0.75 and 1.0. Such ratios use the small
    // logo unscaled.
    return qFuzzyCompare(ratio, 1.0) || ratio < 1.0;
}

} // namespace

Screen_artwork::Screen_artwork(QWidget *window, QLabel *logo)
    : QObject(window)
    , m_window(window)
    , m_logo(logo)
{
}

void Screen_artwork::attach(QWidget *window, QLabel *logo)
{
    window->setWindowIcon(window_icon());
    if (!logo)
        return;
    // Parented to the window, so the filter is deleted with it.
    auto *artwork = new Screen_artwork(window, logo);
    window->installEventFilter(artwork);
    // This first draw uses the label's ratio as it is now. Show draws again once the window has a
    // screen.
    artwork->redraw_logo();
}

QIcon Screen_artwork::window_icon()
{
    QIcon icon;
    icon.addFile(emblem_path);
    icon.addFile(large_emblem_path);
    return icon;
}

QPixmap Screen_artwork::logo_pixmap(qreal ratio)
{
    const QPixmap small(logo_path);
    if (is_plain_ratio(ratio))
        return small;
    // For example, a 200 x 50 small logo at ratio 1.5 is scaled to 300 x 75 pixels. Setting the
    // ratio then keeps its logical size at 200 x 50.
    const QSize size(qRound(small.width() * ratio), qRound(small.height() * ratio));
    QPixmap sharp
        = QPixmap(full_logo_path).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sharp.setDevicePixelRatio(ratio);
    return sharp;
}

bool Screen_artwork::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // The native window exists only once shown; it tells of moves between screens.
            if (!m_watching_screen && m_window->windowHandle()) {
                connect(m_window->windowHandle(), &QWindow::screenChanged, this,
                    &Screen_artwork::redraw_logo);
                m_watching_screen = true;
            }
            redraw_logo();
            break;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        case QEvent::DevicePixelRatioChange:
            redraw_logo();
            break;
#endif
        default:
            break;
        }
    }
    // Returning the base result means the filter never swallows an event: the window still gets
    // every event.
    return QObject::eventFilter(watched, event);
}

void Screen_artwork::redraw_logo()
{
    const qreal ratio = m_logo->devicePixelRatioF();
    // Decoding and scaling the full-size logo is costly: only when the ratio changed.
    if (qFuzzyCompare(ratio, m_drawn_ratio)
        || (is_plain_ratio(ratio) && is_plain_ratio(m_drawn_ratio)))
        return;
    m_logo->setPixmap(logo_pixmap(ratio));
    m_drawn_ratio = ratio;
}
