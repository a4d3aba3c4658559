/*
 * Sorts the datagrams received after a read into one Read_reply kind. Each datagram is tested on
 * its own, never the joined text. The checks run in a fixed order: duplicate own blocks, silence,
 * more than one answer, refusal size, block size, and finally whose block it is.
 */
#include "read_reply.h"

#include "config_block.h"

namespace {

// An empty expected address never matches, so with one no datagram counts as the device's own
// block.
bool names_device(const QString &block, const QString &hardware_hex)
{
    return !hardware_hex.isEmpty()
        && decode_hardware_address(block).compare(hardware_hex, Qt::CaseInsensitive) == 0;
}

} // namespace

Read_reply classify_read_reply(const QStringList &datagrams, const QString &hardware_hex)
{
    QStringList answers;
    int own_blocks = 0;
    for (const QString &datagram : datagrams) {
        // An empty datagram says nothing.
        if (datagram.isEmpty())
            continue;
        answers.append(datagram);
        // Own blocks are counted before the single-answer checks, so duplicates give two_blocks
        // rather than garbage.
        if (datagram.size() == config_block_digits && names_device(datagram, hardware_hex))
            ++own_blocks;
    }
    if (own_blocks >= 2)
        return { Read_reply::Kind::two_blocks, {} };
    if (answers.isEmpty())
        return { Read_reply::Kind::silence, {} };
    // Anything beside the answer (a leftover of an earlier exchange, noise) leaves open
    // which datagram answers this read.
    if (answers.size() > 1)
        return { Read_reply::Kind::garbage, {} };
    const QString &answer = answers.first();
    if (answer.size() == refusal_digits)
        return { Read_reply::Kind::refusal, {} };
    if (answer.size() != config_block_digits)
        return { Read_reply::Kind::garbage, {} };
    if (own_blocks == 0)
        return { Read_reply::Kind::other_device, {} };
    // Lower-cased so callers get one case whatever the input used.
    return { Read_reply::Kind::block, answer.toLower() };
}
