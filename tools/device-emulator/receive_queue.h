#pragma once

#include <QtGlobal>

#include <deque>

// The receive queue of a small device: it holds at most `capacity` datagrams, the one it is
// handling included (0: any number), and spends handle_ms on each, one after the other, before
// it acts on it. Every device hears every datagram at the same moment, so devices with the
// same two numbers keep or drop the same datagrams and handle them at the same moments: one
// queue stands for all of them.
class Receive_queue
{
public:
    Receive_queue(int capacity, int handle_ms);

    // When the datagram arriving at arrival_ns will have been handled, or -1 when the queue is
    // full and the datagram is lost. Arrivals come in order of time.
    qint64 take(qint64 arrival_ns);
    // When the last datagram taken will have been handled; 0 before the first.
    qint64 last_done_ns() const { return m_last_done_ns; }

private:
    int m_capacity;
    qint64 m_handle_ns;
    std::deque<qint64> m_done_at_ns; // of the datagrams held, in order
    qint64 m_last_done_ns = 0;
};
