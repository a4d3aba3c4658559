#pragma once

#include <QtGlobal>

#include <chrono>

// Spaces the frames of one command on the segment. Every frame is a broadcast, so every
// device receives every frame, its own and all the others: a device that handles one
// datagram at a time from a small receive queue keeps up only when the frames come no
// faster, on average, than it handles them, and never in a burst longer than its queue.
// A token bucket: on average one frame per gap, at most `burst` back to back after a
// pause. A gap of 0 sends at once.
class Frame_pacer
{
public:
    // The pace of a device that takes 1 ms on each datagram; bursts of 2 leave half of a
    // 4-datagram queue free. Measured against such emulated devices, 1,000 of them: no frame
    // lost at this pace, 35 at 900 us, 238 at 700 us (see the README).
    static constexpr int default_gap_us = 1000;
    static constexpr int default_burst = 2;
    static constexpr int max_gap_us = 1000000;

    explicit Frame_pacer(int gap_us = default_gap_us, int burst = default_burst);

    // Waits until one more frame may go out and counts it as sent: call it right before
    // each send.
    void take();

    int gap_us() const { return int(m_gap.count() / 1000); }
    void set_gap_us(int gap_us);

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::nanoseconds m_gap;
    int m_burst;
    // When the bucket would be empty again at the full pace: each frame moves it on a gap.
    Clock::time_point m_theoretical_arrival {};
};
