// vesk-finder-cli on many devices at once, as a process against the emulator: a fleet fresh
// from the box that shares one factory address, with one device that refuses the default
// pair, one that answers searches but no read, and one that does not come back after a
// write. Every device ends with a result of its own and the exit status is the worst.

#include "emulator_process.h"
#include "tst_cli_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

const QString factory_address = QStringLiteral("192.168.1.254");
constexpr int fleet_size = 24;
constexpr int refusing = 2;
constexpr int unreachable = 4;
constexpr int not_coming_back = 6;

QString mac_of(int number)
{
    return QStringLiteral("02d0000000%1").arg(number, 2, 16, QLatin1Char('0'));
}

QJsonArray fresh_fleet()
{
    QJsonArray devices;
    for (int number = 1; number <= fleet_size; ++number) {
        QJsonObject device = Emulator_process::device(
            factory_address, mac_of(number), QStringLiteral("Fresh %1").arg(number));
        if (number == refusing)
            device = device_changed(device, { { "username", "admin" }, { "password", "vesk42" } });
        if (number == unreachable)
            device = device_changed(device, { { "ignores_commands", true } });
        if (number == not_coming_back)
            device = device_changed(device, { { "settings_restart_ms", 600000 } });
        devices.append(device);
    }
    return devices;
}

QJsonArray json_array(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// The result of each device in a --json report, by hardware address.
QMap<QString, QString> results_by_mac(const QJsonArray &array)
{
    QMap<QString, QString> results;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        results.insert(object.value("hardware_address").toString().remove('-').toLower(),
            object.value("result").toString());
    }
    return results;
}

QString expected_result(int number, bool written)
{
    if (number == refusing)
        return QStringLiteral("refused");
    if (number == unreachable)
        return QStringLiteral("did not answer");
    if (written && number == not_coming_back)
        return QStringLiteral("written but not confirmed");
    return QStringLiteral("done");
}

} // namespace

class TestCliFleet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void show_reads_every_device_at_once();
    void assign_gives_addresses_in_hardware_order();
    void backup_and_restore_go_by_hardware_address();
    void writes_to_several_devices_need_yes_data();
    void writes_to_several_devices_need_yes();
    void selection_by_name_and_network_data();
    void selection_by_name_and_network();
    void ctrl_c_after_the_writes_reports_what_was_written();
    void small_devices_get_every_frame_data();
    void small_devices_get_every_frame();
    void pace_option_is_checked_data();
    void pace_option_is_checked();

private:
    std::unique_ptr<Emulator_process> m_emulator;
};

void TestCliFleet::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

void TestCliFleet::init()
{
    m_emulator = std::make_unique<Emulator_process>(fresh_fleet());
    QVERIFY(m_emulator->started());
}

void TestCliFleet::cleanup()
{
    m_emulator.reset();
}

void TestCliFleet::show_reads_every_device_at_once()
{
    const Process_run run = run_cli({ "show", "--all", "--json" });
    QCOMPARE(run.exit_code, 2); // the worst: one device refused the pair
    const QJsonArray array = json_array(run.out);
    QCOMPARE(array.size(), fleet_size);
    const QMap<QString, QString> results = results_by_mac(array);
    for (int number = 1; number <= fleet_size; ++number)
        QCOMPARE(results.value(mac_of(number)), expected_result(number, false));
    // Read at once: each device that answers was asked once, the silent one three times.
    QCOMPARE(frames_with_code(*m_emulator, 3), fleet_size + 2);
    // No progress line when stderr is not a terminal.
    QVERIFY2(!run.err.contains("reading"), qPrintable(run.err));
}

void TestCliFleet::assign_gives_addresses_in_hardware_order()
{
    const Process_run run
        = run_cli({ "assign", "--all", "--in", "192.168.1.0/24", "--from", "10.1.0.1", "--mask",
            "255.255.0.0", "--gateway", "10.1.255.254", "--wait", "2", "--yes", "--json" });
    QCOMPARE(run.exit_code, 4); // the worst: written but not confirmed
    const QMap<QString, QString> results = results_by_mac(json_array(run.out));
    for (int number = 1; number <= fleet_size; ++number) {
        QCOMPARE(results.value(mac_of(number)), expected_result(number, true));
        const QJsonObject state = m_emulator->device_state(mac_of(number));
        const bool written = number != refusing && number != unreachable;
        // Numbered by hardware address; the devices that could not be read keep theirs and
        // leave their address unused.
        QCOMPARE(state.value("ip").toString(),
            written ? QStringLiteral("10.1.0.%1").arg(number) : factory_address);
    }
    QCOMPARE(frames_with_code(*m_emulator, 5), fleet_size - 2);
    QCOMPARE(frames_with_code(*m_emulator, 4), fleet_size - 2);
}

void TestCliFleet::backup_and_restore_go_by_hardware_address()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Process_run backup = run_cli({ "backup", "--all", folder.path() });
    QCOMPARE(backup.exit_code, 2);
    QStringList expected_files;
    for (int number = 1; number <= fleet_size; ++number) {
        if (number != refusing && number != unreachable)
            expected_files << mac_of(number) + ".json";
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), expected_files);

    // Move two devices, then restore every device from its own file.
    QVERIFY(run_cli({ "assign", "--from", "10.2.0.1", "--gateway", "0.0.0.0", "--wait", "1",
                        display_mac(mac_of(1)), display_mac(mac_of(3)) })
                .exit_code
        == 0);
    QCOMPARE(
        m_emulator->device_state(mac_of(3)).value("ip").toString(), QStringLiteral("10.2.0.2"));
    const Process_run restore
        = run_cli({ "restore", "--all", folder.path(), "--yes", "--wait", "2" });
    // Only the two moved devices differ from their files: the others, the one that would not
    // come back after a write included, are written nothing.
    QCOMPARE(restore.exit_code, 0);
    QCOMPARE(restore.out.count("nothing was written"), fleet_size - 4);
    for (int number : { 1, 3 }) {
        QCOMPARE(m_emulator->device_state(mac_of(number)).value("ip").toString(), factory_address);
        QVERIFY2(restore.out.contains(display_mac(mac_of(number)) + ") Fresh "
                     + QString::number(number) + ": restored"),
            qPrintable(restore.out));
    }
    // No file, no write: the devices that were never backed up are left alone.
    QVERIFY2(restore.out.contains(display_mac(mac_of(refusing)) + ") Fresh 2: left alone"),
        qPrintable(restore.out));
}

void TestCliFleet::writes_to_several_devices_need_yes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("serial") << QStringList { "serial", "--all", "--baud", "9600" };
    QTest::newRow("restart") << QStringList { "restart", "--name", "Fresh 1*" };
    QTest::newRow("assign") << QStringList { "assign", "--all", "--from", "10.3.0.1" };
}

void TestCliFleet::writes_to_several_devices_need_yes()
{
    QFETCH(QStringList, arguments);
    const Process_run run = run_cli(arguments);
    QCOMPARE(run.exit_code, 3);
    QVERIFY2(run.err.contains("add --yes"), qPrintable(run.err));
    // Asked before anything was read, let alone written.
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*m_emulator, 3), 0);
}

void TestCliFleet::selection_by_name_and_network_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<int>("devices");
    QTest::newRow("pattern") << QStringList { "--name", "Fresh 1?" } << 0 << 10;
    QTest::newRow("pattern and network")
        << QStringList { "--name", "Fresh 1?", "--in", "192.168.1.0/24" } << 0 << 10;
    QTest::newRow("network that holds none") << QStringList { "--in", "10.0.0.0/8" } << 1 << 0;
    QTest::newRow("pattern that matches none") << QStringList { "--name", "Boiler*" } << 1 << 0;
    QTest::newRow("not a network") << QStringList { "--in", "192.168.1.0" } << 3 << 0;
    QTest::newRow("named beside a pattern")
        << QStringList { "--name", "Fresh 1?", display_mac(mac_of(1)) } << 0 << 11;
}

void TestCliFleet::selection_by_name_and_network()
{
    QFETCH(QStringList, selection);
    QFETCH(int, exit_code);
    QFETCH(int, devices);
    const Process_run run = run_cli(QStringList { "show", "--json" } + selection);
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(json_array(run.out).size(), devices);
}

// Ctrl-C while the tool waits for a device that does not come back: it stops at the next
// phase and reports each written device, rather than waiting out --wait.
void TestCliFleet::ctrl_c_after_the_writes_reports_what_was_written()
{
    QProcess tool;
    tool.start(QStringLiteral(VESK_CLI_PATH),
        { "assign", "--name", "Fresh [5-7]", "--from", "10.4.0.1", "--mask", "255.255.0.0",
            "--gateway", "0.0.0.0", "--wait", "600", "--yes" });
    QVERIFY(tool.waitForStarted());
    // Once every commit is in the log, the tool is confirming.
    QVERIFY(QTest::qWaitFor([this] { return frames_with_code(*m_emulator, 4) == 3; }, 20000));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(20000));
    QVERIFY2(clock.elapsed() < 20000, "did not stop at the next phase");
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 4);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(err.contains(display_mac(mac_of(not_coming_back))
                 + ") Fresh 6: written but not "
                   "confirmed"),
        qPrintable(err));
    QCOMPARE(
        m_emulator->device_state(mac_of(5)).value("ip").toString(), QStringLiteral("10.4.0.1"));
}

void TestCliFleet::small_devices_get_every_frame_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<int>("code"); // of the frame each read device is to get once
    QTest::addColumn<bool>("written");

    QTest::newRow("show") << QStringList { "show", "--all", "--json" } << 2 << 3 << false;
    QTest::newRow("serial") << QStringList { "serial", "--all", "--baud", "9600", "--yes",
        "--json" } << 2 << 6 << true;
    QTest::newRow("assign") << QStringList { "assign", "--all", "--from", "10.1.0.1", "--mask",
        "255.255.0.0", "--gateway", "0.0.0.0", "--wait", "2", "--yes", "--json" }
                            << 4 << 5 << true;
    QTest::newRow("restart") << QStringList { "restart", "--all", "--yes", "--json" } << 2 << 2
                             << true;
}

// Devices that hold 4 datagrams and take 1 ms on each receive every frame of the fleet: sent
// in one burst, most would lose their own. Paced, each gets its own frames once, and the
// results say so.
void TestCliFleet::small_devices_get_every_frame()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(int, code);
    QFETCH(bool, written);
    m_emulator.reset();
    m_emulator = std::make_unique<Emulator_process>(
        fresh_fleet(), 0, Emulator_process::pace_options(4, 1));
    QVERIFY(m_emulator->started());

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, exit_code);
    const QMap<QString, QString> results = results_by_mac(json_array(run.out));
    for (int number = 1; number <= fleet_size; ++number)
        QCOMPARE(results.value(mac_of(number)), expected_result(number, written && code == 5));
    QVERIFY(m_emulator->fence(20000));
    QCOMPARE(m_emulator->dropped_by_device(), (QHash<QString, int> {}));
    // Every device that gave its settings got its frame once; the unreachable one ignores
    // all, and the one that refused was written nothing.
    QCOMPARE(frames_with_code(*m_emulator, code), code == 3 ? fleet_size + 2 : fleet_size - 2);
    if (code == 2) {
        for (int number = 1; number <= fleet_size; ++number)
            QCOMPARE(m_emulator->device_state(mac_of(number)).value("restarts").toInt(),
                number == refusing || number == unreachable ? 0 : 1);
    }
}

void TestCliFleet::pace_option_is_checked_data()
{
    QTest::addColumn<QString>("pace");
    QTest::newRow("negative") << "-1";
    QTest::newRow("past a second") << "1000001";
    QTest::newRow("not a number") << "fast";
}

void TestCliFleet::pace_option_is_checked()
{
    QFETCH(QString, pace);
    const Process_run run = run_cli({ "restart", "--all", "--yes", "--pace-us", pace });
    QCOMPARE(run.exit_code, 3);
    QVERIFY2(run.err.contains("--pace-us \"" + pace + "\""), qPrintable(run.err));
    QVERIFY(fence() != 0);
    QCOMPARE(m_emulator->frames_in().size(), 0);
}

QTEST_GUILESS_MAIN(TestCliFleet)
#include "tst_cli_fleet.moc"
