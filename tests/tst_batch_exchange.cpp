// Reads and writes of many devices at once against the emulator: every device is
// answered for, refusals reach the right device although a fleet fresh from the box shares
// one address, and only silent devices are asked again.

#include "batch_exchange.h"
#include "config_block.h"
#include "emulator_process.h"
#include "frame_builders.h"
#include "frame_pacer.h"
#include "protocol_test_support.h"
#include "shared_texts.h"

#include <QJsonArray>
#include <QtTest>

namespace {

const QString factory_address = QStringLiteral("192.168.1.254");

QString mac_of(int number)
{
    return QStringLiteral("02c0000000%1").arg(number, 2, 16, QLatin1Char('0'));
}

// Devices 1 to count at the factory address; device 2 refuses the default pair, device 3
// is silent, device 4 answers searches only.
QJsonArray fresh_fleet(int count)
{
    QJsonArray devices;
    for (int number = 1; number <= count; ++number) {
        QJsonObject device = Emulator_process::device(
            factory_address, mac_of(number), QStringLiteral("Fresh %1").arg(number));
        if (number == 2)
            device = device_with(device, { { "username", "admin" }, { "password", "vesk42" } });
        if (number == 3)
            device = device_with(device, { { "silent", true } });
        if (number == 4)
            device = device_with(device, { { "ignores_commands", true } });
        devices.append(device);
    }
    return devices;
}

QList<Batch_device> targets(int count)
{
    QList<Batch_device> devices;
    for (int number = 1; number <= count; ++number)
        devices.append({ factory_address, mac_of(number), 0 });
    return devices;
}

int reads_to(const Emulator_process &emulator, const QString &mac)
{
    int reads = 0;
    for (const QJsonObject &frame : emulator.frames_in()) {
        if (frame.value("code").toInt() == int(Command_code::read_config)
            && frame.value("target_mac").toString() == mac)
            ++reads;
    }
    return reads;
}

} // namespace

class Batch_exchange_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void reads_a_fleet_that_shares_one_address();
    void reads_in_waves_beyond_the_socket_pool();
    void paced_frames_reach_every_small_device_data();
    void paced_frames_reach_every_small_device();
};

void Batch_exchange_test::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("Broadcasts are sent only inside a private network namespace");
}

void Batch_exchange_test::init()
{
    reset_process_wide_values();
    set_current_username(factory_user);
    set_current_password(factory_password);
}

void Batch_exchange_test::reads_a_fleet_that_shares_one_address()
{
    constexpr int count = 30;
    Emulator_process emulator(fresh_fleet(count));
    QVERIFY(emulator.started());
    QList<int> progress;
    const QList<Batch_read> reads = Batch_exchange().read_blocks(
        targets(count), current_credentials(), [&](int answered, int total) {
            QCOMPARE(total, count);
            progress.append(answered);
        });
    QCOMPARE(reads.size(), count);
    for (int number = 1; number <= count; ++number) {
        const Batch_read &read = reads.at(number - 1);
        const auto expected = number == 2 ? Batch_read::Outcome::refused
            : number == 3 || number == 4  ? Batch_read::Outcome::no_answer
                                          : Batch_read::Outcome::block;
        QCOMPARE(int(read.outcome), int(expected));
        if (expected == Batch_read::Outcome::block) {
            QCOMPARE(read.block.size(), config_block_digits);
            QCOMPARE(decode_hardware_address(read.block), mac_of(number));
        }
    }
    // One wave, then the two silent devices alone, twice more.
    QCOMPARE(progress, (QList<int> { count - 2, count - 2, count - 2 }));
    QVERIFY(emulator.fence());
    QCOMPARE(reads_to(emulator, mac_of(1)), 1);
    QCOMPARE(reads_to(emulator, mac_of(2)), 1);
    QCOMPARE(reads_to(emulator, mac_of(3)), 3);
    QCOMPARE(reads_to(emulator, mac_of(4)), 3);
}

void Batch_exchange_test::reads_in_waves_beyond_the_socket_pool()
{
    constexpr int count = Batch_exchange::socket_pool_size * 2 + 7;
    Emulator_process emulator({}, count);
    QVERIFY(emulator.started());
    QList<Batch_device> devices;
    for (int number = 1; number <= count; ++number) {
        const int index = number - 1;
        devices.append({ QStringLiteral("127.10.%1.%2").arg(index / 250).arg(index % 250 + 1),
            QStringLiteral("020000%1").arg(number, 6, 16, QLatin1Char('0')), 0 });
    }
    // At the pace the tool reads with: unpaced, a loaded machine may not have the emulator
    // answer a burst of 256 reads within the protocol's 50 ms wait, which proves nothing here.
    Frame_pacer pacer;
    const QList<Batch_read> reads
        = Batch_exchange(&pacer).read_blocks(devices, current_credentials());
    for (int i = 0; i < count; ++i) {
        QCOMPARE(int(reads.at(i).outcome), int(Batch_read::Outcome::block));
        QCOMPARE(decode_hardware_address(reads.at(i).block), devices.at(i).hardware_hex);
    }
}

void Batch_exchange_test::paced_frames_reach_every_small_device_data()
{
    QTest::addColumn<bool>("reads");
    QTest::newRow("reads") << true;
    QTest::newRow("restart frames") << false;
}

// Every device receives every frame: devices that hold 4 datagrams and take 1 ms on each lose
// most of a burst of hundreds, but none of a paced one. Sent at once (no pacer), the same
// frames reach only a handful.
void Batch_exchange_test::paced_frames_reach_every_small_device()
{
    QFETCH(bool, reads);
    constexpr int count = Batch_exchange::socket_pool_size * 2 + 7;
    Emulator_process emulator({}, count, Emulator_process::pace_options(4, 1));
    QVERIFY(emulator.started());
    QList<Batch_device> devices;
    QStringList frames;
    for (int number = 1; number <= count; ++number) {
        const int index = number - 1;
        const QString mac = QStringLiteral("020000%1").arg(number, 6, 16, QLatin1Char('0'));
        devices.append(
            { QStringLiteral("127.10.%1.%2").arg(index / 250).arg(index % 250 + 1), mac, 0 });
        frames.append(build_command_frame(mac, Command_code::restart, current_credentials()));
    }
    Frame_pacer pacer;
    const Batch_exchange exchange(&pacer);
    if (reads) {
        const QList<Batch_read> answers = exchange.read_blocks(devices, current_credentials());
        for (int i = 0; i < count; ++i)
            QCOMPARE(int(answers.at(i).outcome), int(Batch_read::Outcome::block));
    } else {
        exchange.send(devices, frames);
    }
    QVERIFY(emulator.fence(10000));
    QCOMPARE(emulator.dropped_by_device(), (QHash<QString, int> {}));
    // Each device handled its own frame once: the reads needed no second attempt.
    QCOMPARE(int(emulator.frames_in().size()), count);
}

QTEST_GUILESS_MAIN(Batch_exchange_test)
#include "tst_batch_exchange.moc"
