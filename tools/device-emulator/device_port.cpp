/*
 * Wraps one non-blocking IPv4 UDP socket for the emulator: bind opens it and starts a socket
 * notifier whose activations are passed on as ready_read, after which the owner calls receive
 * until it returns false to drain what waits. Each datagram read carries its age, the gap between
 * the kernel's receive stamp and the current real time. send_to reports a failure as an errno
 * value, and the socket and notifier last until destruction.
 */
#include "device_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Larger than any UDP payload over IPv4, so recvmsg never cuts a datagram short.
constexpr int max_datagram_bytes = 65536;

qint64 realtime_ns()
{
    timespec now {};
    // CLOCK_REALTIME is the clock SO_TIMESTAMPNS stamps with, so the two readings can be
    // subtracted.
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The receive time the kernel attached, or -1 when it attached none.
qint64 stamp_ns(msghdr *message)
{
    for (cmsghdr *header = CMSG_FIRSTHDR(message); header; header = CMSG_NXTHDR(message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp {};
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            return qint64(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
        }
    }
    return -1;
}

QString system_error(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

Device_port::Device_port(QObject *parent)
    : QObject(parent)
    , m_buffer(max_datagram_bytes, '\0')
{
}

Device_port::~Device_port()
{
    // The notifier goes first so that it never watches a descriptor that has already been closed.
    m_notifier.reset();
    if (m_socket >= 0)
        ::close(m_socket);
}

bool Device_port::bind(quint16 port, int receive_buffer_bytes, QString *error)
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        *error = system_error("cannot open a UDP socket", errno);
        return false;
    }
    // SO_TIMESTAMPNS makes recvmsg attach the nanosecond receive time that stamp_ns looks for;
    // without it every age reads 0.
    const int on = 1;
    // Answers go back to whoever asked, which may be a broadcast address.
    ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(m_socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    ::setsockopt(
        m_socket, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes, sizeof receive_buffer_bytes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0) {
        *error = system_error(qPrintable(QStringLiteral("cannot bind port %1").arg(port)), errno);
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &Device_port::ready_read);
    return true;
}

bool Device_port::receive(Datagram *datagram)
{
    sockaddr_in sender {};
    iovec data { m_buffer.data(), size_t(m_buffer.size()) };
    // Room for exactly one control message carrying a timespec, aligned so that CMSG_FIRSTHDR and
    // CMSG_DATA can read it in place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))] = {};
    msghdr message {};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t size = -1;
    // A signal arriving mid-call makes recvmsg fail with EINTR; that is retried rather than taken
    // as an empty socket.
    do
        size = ::recvmsg(m_socket, &message, 0);
    while (size < 0 && errno == EINTR);
    if (size < 0)
        return false; // nothing waits (EAGAIN), or nothing can be read
    const qint64 stamp = stamp_ns(&message);
    datagram->bytes = m_buffer.left(size);
    datagram->peer = ntohl(sender.sin_addr.s_addr);
    datagram->peer_port = ntohs(sender.sin_port);
    // A stamp later than the current time, as after the clock steps back, yields 0 rather than a
    // negative age; a stamp at 5.000 s read at 5.003 s gives 3000000 ns.
    datagram->age_ns = stamp < 0 ? 0 : qMax<qint64>(0, realtime_ns() - stamp);
    return true;
}

int Device_port::send_to(quint32 peer, quint16 peer_port, const QByteArray &bytes) const
{
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(peer_port);
    destination.sin_addr.s_addr = htonl(peer);
    const ssize_t sent = ::sendto(m_socket, bytes.constData(), size_t(bytes.size()), 0,
        reinterpret_cast<const sockaddr *>(&destination), sizeof destination);
    return sent < 0 ? errno : 0;
}
