/*
 * Tracks the finishing times of the datagrams held. Each take() first drops those already finished
 * by the arrival, then refuses the new datagram or schedules it.
 */
#include "receive_queue.h"

#include <algorithm>

Receive_queue::Receive_queue(int capacity, int handle_ms)
    : m_capacity(capacity)
    , m_handle_ns(qint64(handle_ms) * 1000000)
{
}

qint64 Receive_queue::take(qint64 arrival_ns)
{
    while (!m_done_at_ns.empty() && m_done_at_ns.front() <= arrival_ns)
        m_done_at_ns.pop_front();
    if (m_capacity > 0 && int(m_done_at_ns.size()) >= m_capacity)
        return -1;
    // Handling starts once the datagram has arrived and the previous one is done. With 10 ms per
    // datagram, arrivals at 0 and 3 ms finish at 10 and 20 ms.
    m_last_done_ns = std::max(arrival_ns, m_last_done_ns) + m_handle_ns;
    m_done_at_ns.push_back(m_last_done_ns);
    return m_last_done_ns;
}
