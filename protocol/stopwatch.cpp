/*
 * Measures elapsed time with QElapsedTimer. After stop() the reading is frozen at the stopped
 * value, so later queries see that value until start() or reset().
 */
#include "stopwatch.h"

void Stopwatch::reset()
{
    m_timer.invalidate();
    m_stopped_at_ms = 0;
    m_running = false;
}

void Stopwatch::start()
{
    m_timer.start();
    m_running = true;
}

void Stopwatch::stop()
{
    // A stop() before any start() reads 0 rather than asking an invalid timer.
    m_stopped_at_ms = m_timer.isValid() ? m_timer.elapsed() : 0;
    m_running = false;
}

double Stopwatch::elapsed_seconds() const
{
    const qint64 elapsed_ms = m_running ? m_timer.elapsed() : m_stopped_at_ms;
    return elapsed_ms / 1000.0;
}

qint64 Stopwatch::remaining_ms(qint64 window_ms) const
{
    const qint64 elapsed_ms = m_running ? m_timer.elapsed() : m_stopped_at_ms;
    // Never negative: a 5000 ms window after 6200 ms gives 0.
    return qMax<qint64>(0, window_ms - elapsed_ms);
}
