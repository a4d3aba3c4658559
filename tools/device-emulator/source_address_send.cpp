/*
 * Builds a sendmsg() call by hand from the destination address, one buffer pointing at the
 * datagram and a single IP_PKTINFO control message naming the source address. The errno of a
 * failed send is returned at once.
 */
#include "source_address_send.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

int send_from_address(
    qintptr socket, quint32 source, quint32 peer, quint16 peer_port, const QByteArray &bytes)
{
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(peer_port);
    destination.sin_addr.s_addr = htonl(peer);
    iovec data { const_cast<char *>(bytes.constData()), size_t(bytes.size()) };
    // Sized and aligned for exactly one in_pktinfo message. It is zeroed so that ipi_ifindex stays
    // 0 and routing picks the interface.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message {};
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // ipi_spec_dst is the source address of an outgoing datagram.
    reinterpret_cast<in_pktinfo *>(CMSG_DATA(header))->ipi_spec_dst.s_addr = htonl(source);
    return ::sendmsg(int(socket), &message, 0) < 0 ? errno : 0;
}
