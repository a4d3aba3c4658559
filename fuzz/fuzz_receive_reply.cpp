// receive_reply's concatenation, checked against what was sent: every pending datagram,
// whole and in order, as one hex text. Needs real sockets: both are bound to 127.0.0.1 and
// the datagrams go by unicast to the other one, so nothing leaves the loopback interface.
//
// Input: datagrams, each as a length byte and then its bytes; a length byte of 255 is
// followed by two more that give the length (big-endian), for the 260-byte block.
#include "fuzz_support.h"

#include "hex_text.h"
#include "transport.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {

// Few enough that the receiver's buffer never drops one.
constexpr int max_datagrams = 32;

struct Socket_pair
{
    QUdpSocket sender;
    QUdpSocket receiver;
};

Socket_pair &sockets()
{
    static Socket_pair *pair = [] {
        ensure_core_application();
        auto *made = new Socket_pair;
        FUZZ_CHECK(made->receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
        FUZZ_CHECK(made->sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
        return made;
    }();
    return *pair;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Socket_pair &pair = sockets();
    // Left over from an earlier input only if that input broke a check.
    FUZZ_CHECK(receive_reply(pair.receiver).isEmpty());

    const QByteArray input = fuzz_bytes(data, size);
    QString expected;
    qsizetype position = 0;
    for (int count = 0; count < max_datagrams && position < input.size(); ++count) {
        int length = quint8(input.at(position++));
        if (length == 255 && position + 2 <= input.size()) {
            length = quint8(input.at(position)) << 8 | quint8(input.at(position + 1));
            position += 2;
        }
        const QByteArray datagram = input.mid(position, length);
        position += datagram.size();
        const qint64 written = pair.sender.writeDatagram(
            datagram, QHostAddress(QHostAddress::LocalHost), pair.receiver.localPort());
        FUZZ_CHECK(written == datagram.size());
        expected += bytes_to_hex(datagram);
    }
    const QString reply = receive_reply(pair.receiver);
    FUZZ_CHECK(reply == expected);
    FUZZ_CHECK(is_lower_hex_text(reply));
    FUZZ_CHECK(!pair.receiver.hasPendingDatagrams());
    return 0;
}
