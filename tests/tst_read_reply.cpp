// The judgement of what came back for a read command, datagram by datagram: the one block
// of the device asked for, a refusal, silence, another device's block, two blocks that
// name the device, and everything else.
#include "read_reply.h"

#include <QtTest>

namespace {

// Twelve hex digits, the text form of a six-byte hardware address in lower case; other_mac differs
// only in its last digit pair, so telling them apart needs the whole address compared.
const QString own_mac = QStringLiteral("0a1b2c3d4e5f");
const QString other_mac = QStringLiteral("0a1b2c3d4e60");
// A four-byte reply in the same hex text as the blocks; classify_read_reply is expected to call it
// a refusal.
const QString refusal = QStringLiteral("ff010304");

// A 260-byte block whose settings part repeats this hardware address at bytes 53-58; the
// filler byte tells two blocks of one device apart.
QString block_naming(const QString &mac, QChar filler = u'1')
{
    // Each byte is two hex characters, so 520 characters of the filler make the 260 bytes.
    QString block(520, filler);
    // Byte 53 begins at character 106 (53 × 2), and the six address bytes take the 12 characters
    // up to 117, which is byte 58.
    block.replace(106, 12, mac);
    return block;
}

} // namespace

// kinds_data lists rows of datagrams, the address asked for and the expected kind; kinds runs
// classify_read_reply once per row.
class TestReadReply : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

void TestReadReply::kinds_data()
{
    QTest::addColumn<QStringList>("datagrams");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("kind");

    const QString own = block_naming(own_mac);
    const QString other = block_naming(other_mac);
    // The column holds ints, so kinds compares int(reply.kind) against these.
    const int silence = int(Read_reply::Kind::silence);
    const int block = int(Read_reply::Kind::block);
    const int refused = int(Read_reply::Kind::refusal);
    const int other_device = int(Read_reply::Kind::other_device);
    const int two_blocks = int(Read_reply::Kind::two_blocks);
    const int garbage = int(Read_reply::Kind::garbage);

    // No datagram at all and a single empty one both count as silence.
    QTest::newRow("nothing") << QStringList() << own_mac << silence;
    QTest::newRow("an empty datagram") << QStringList { QString() } << own_mac << silence;
    QTest::newRow("the block") << QStringList { own } << own_mac << block;
    // Addresses match without regard to case, both in what was asked and, in the next row, in the
    // block itself.
    QTest::newRow("the block, asked in capitals")
        << QStringList { own } << own_mac.toUpper() << block;
    QTest::newRow("the block in capitals") << QStringList { own.toUpper() } << own_mac << block;
    // An empty datagram beside the block is passed over, while a stray byte beside it makes
    // garbage.
    QTest::newRow("the block and an empty datagram")
        << QStringList { QString(), own } << own_mac << block;
    QTest::newRow("a refusal") << QStringList { refusal } << own_mac << refused;
    QTest::newRow("another device's block") << QStringList { other } << own_mac << other_device;
    // An empty address asked for matches no block, so even the own block counts as another
    // device's.
    QTest::newRow("a block asked of no device") << QStringList { own } << QString() << other_device;
    // Two or more datagrams that each name the asked address give two_blocks, whether equal,
    // different in filler, three of them, or mixed with other datagrams that would otherwise make
    // garbage.
    QTest::newRow("two copies of the block") << QStringList { own, own } << own_mac << two_blocks;
    QTest::newRow("two different blocks naming it")
        << QStringList { own, block_naming(own_mac, u'2') } << own_mac << two_blocks;
    QTest::newRow("three blocks naming it")
        << QStringList { own, own, own } << own_mac << two_blocks;
    QTest::newRow("two blocks naming it and other datagrams")
        << QStringList { other, own, refusal, own } << own_mac << two_blocks;
    // Answers joined together are no answer: which one is this read's is not known.
    QTest::newRow("the block beside a refusal")
        << QStringList { refusal, own } << own_mac << garbage;
    // One own block with anything else that is not empty gives garbage, not block.
    QTest::newRow("the block beside another device's")
        << QStringList { other, own } << own_mac << garbage;
    QTest::newRow("the block beside a stray byte")
        << QStringList { QStringLiteral("00"), own } << own_mac << garbage;
    QTest::newRow("two refusals") << QStringList { refusal, refusal } << own_mac << garbage;
    QTest::newRow("two blocks of other devices")
        << QStringList { other, block_naming(QStringLiteral("0a1b2c3d4e61")) } << own_mac
        << garbage;
    // Length is judged per datagram: 1040 characters in one datagram are no block, though they
    // begin with one.
    QTest::newRow("two blocks in one datagram") << QStringList { own + own } << own_mac << garbage;
    // 518 characters are 259 bytes, one short of 260; the next row has 261.
    QTest::newRow("a block one byte short") << QStringList { own.left(518) } << own_mac << garbage;
    QTest::newRow("a block one byte long")
        << QStringList { own + QStringLiteral("00") } << own_mac << garbage;
    QTest::newRow("a stray byte") << QStringList { QStringLiteral("00") } << own_mac << garbage;
    // 72 characters are 36 bytes, neither a block's length nor the refusal's.
    QTest::newRow("a discovery reply") << QStringList { QString(72, u'0') } << own_mac << garbage;
}

void TestReadReply::kinds()
{
    QFETCH(QStringList, datagrams);
    QFETCH(QString, asked);
    QFETCH(int, kind);
    const Read_reply reply = classify_read_reply(datagrams, asked);
    QCOMPARE(int(reply.kind), kind);
    // The block is compared with the lower-case text even in the capitals row, so a block result
    // comes back in lower case; every other kind leaves block empty.
    if (reply.kind == Read_reply::Kind::block) {
        QCOMPARE(reply.block, block_naming(own_mac));
    } else {
        QVERIFY(reply.block.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestReadReply)
#include "tst_read_reply.moc"
