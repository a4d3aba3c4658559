#pragma once

#include <QApplication>

class QWidget;

// The application object of the start-up probes: it notes when the watched top-level
// window has shown its first frame (painted and handed to the platform), then prints that
// moment on the monotonic clock with the peak resident memory and quits. The parent
// process reads the lines; it took the time just before it started this process.
//
//   first_frame_ns <monotonic nanoseconds>
//   widgets <widgets in the window, its own included>
//   peak_rss_kb <VmHWM once the window has settled>
class First_frame_application : public QApplication
{
public:
    First_frame_application(int &argc, char **argv);

    void watch(QWidget *window);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void report();

    QWidget *m_window = nullptr;
    bool m_painted = false;
    bool m_done = false;
    qint64 m_first_frame_ns = 0;
};

// Nanoseconds on CLOCK_MONOTONIC, which every process of the machine shares.
qint64 monotonic_ns();

// A field of /proc/self/status in kB ("VmHWM:", "VmRSS:"); -1 when unreadable.
qint64 status_kb(const char *field);
