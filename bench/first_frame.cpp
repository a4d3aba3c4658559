#include "first_frame.h"

#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {
// Time for the events that follow the first frame, so that the peak memory is that of a
// window in use rather than one caught half-way.
constexpr int settle_ms = 300;
} // namespace

qint64 monotonic_ns()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 status_kb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

First_frame_application::First_frame_application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void First_frame_application::watch(QWidget *window)
{
    m_window = window;
}

bool First_frame_application::notify(QObject *receiver, QEvent *event)
{
    if (m_done || !m_window)
        return QApplication::notify(receiver, event);
    const QEvent::Type type = event->type();
    const bool paint = receiver == m_window && type == QEvent::Paint;
    const bool frame_event = receiver == m_window->windowHandle()
        && (type == QEvent::Expose || type == QEvent::UpdateRequest);
    const bool result = QApplication::notify(receiver, event);
    if (paint)
        m_painted = true;
    // The top-level window paints and flushes its backing store while it handles the
    // expose (or update) event: once that returns after a paint, the frame is out.
    if (frame_event && m_painted && m_window->windowHandle()->isExposed()) {
        m_first_frame_ns = monotonic_ns();
        m_done = true;
        QTimer::singleShot(settle_ms, this, [this] { report(); });
    }
    return result;
}

void First_frame_application::report()
{
    const int widgets = int(m_window->findChildren<QWidget *>().size()) + 1;
    std::printf("first_frame_ns %lld\nwidgets %d\npeak_rss_kb %lld\n",
        static_cast<long long>(m_first_frame_ns), widgets,
        static_cast<long long>(status_kb("VmHWM:")));
    std::fflush(stdout);
    quit();
}
