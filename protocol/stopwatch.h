#pragma once

#include <QElapsedTimer>

// Times the listening window of a discovery run on a monotonic clock, so that a step of
// the wall clock neither freezes a search nor cuts it short.
class Stopwatch
{
public:
    void reset();
    void start();
    void stop();
    double elapsed_seconds() const;
    qint64 remaining_ms(qint64 window_ms) const;

private:
    QElapsedTimer m_timer;
    qint64 m_stopped_at_ms = 0;
    bool m_running = false;
};
