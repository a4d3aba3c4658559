#include "frame_pacer.h"

#include <algorithm>
#include <thread>

Frame_pacer::Frame_pacer(int gap_us, int burst)
    : m_gap(std::chrono::microseconds(std::clamp(gap_us, 0, max_gap_us)))
    , m_burst(std::max(burst, 1))
{
}

void Frame_pacer::set_gap_us(int gap_us)
{
    m_gap = std::chrono::microseconds(std::clamp(gap_us, 0, max_gap_us));
}

void Frame_pacer::take()
{
    if (m_gap.count() == 0)
        return;
    const Clock::time_point allowed = m_theoretical_arrival - (m_burst - 1) * m_gap;
    if (Clock::now() < allowed)
        std::this_thread::sleep_until(allowed);
    // From the moment the frame really leaves: a late wake-up earns no extra burst.
    m_theoretical_arrival = std::max(Clock::now(), m_theoretical_arrival) + m_gap;
}
