// vesk-finder-cli's writes, run as a separate process against emulated devices: each
// command must send one write, leave the device as asked (the emulator's state file tells)
// and say so only once it has read the write back. Reads and input checks are in tst_cli.
#include "emulator_process.h"
#include "tst_cli_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Outside the 192.168.1 range of the other devices, so a write to another private range is
// covered.
const QString spare_ip = QStringLiteral("10.20.0.14");
const QString spare_mac = QStringLiteral("0a1b2c3d4e63");
// Together with admin_password this is scale_device's own pair; the password travels in the
// environment, never on the command line.
const QStringList admin_login { "--user", "admin" };
const QStringList admin_password { "VESK_PASSWORD=vesk42" };

// Command codes as the emulator logs them.
constexpr int restart_code = 2;
constexpr int commit_code = 4;
constexpr int settings_code = 5;
constexpr int serial_code = 6;
constexpr int factory_reset_code = 11;

// DHCP is switched on so that the --static row has a change to make.
QJsonObject spare_device()
{
    return device_changed(Emulator_process::device(spare_ip, spare_mac, QStringLiteral("Spare")),
        { { "dhcp", true } });
}

// Same IP, different hardware addresses, so only a hardware address can pick one of them.
QJsonArray twin_devices()
{
    return { Emulator_process::device(shared_ip, first_twin_mac, QStringLiteral("Twin A")),
        Emulator_process::device(shared_ip, second_twin_mac, QStringLiteral("Twin B")) };
}

// The five devices that assign numbers: 192.168.1.21-25, hardware addresses ...01-05.
QJsonArray row_of_five()
{
    QJsonArray devices;
    for (int i = 1; i <= 5; ++i)
        devices.append(Emulator_process::device(QStringLiteral("192.168.1.2%1").arg(i),
            QStringLiteral("02000000000%1").arg(i), QStringLiteral("Drive %1").arg(i)));
    return devices;
}

// Every device's settings by hardware address, from the emulator's state file.
QMap<QString, QJsonObject> settings_by_mac(const Emulator_process &emulator)
{
    QMap<QString, QJsonObject> settings;
    for (const QJsonValue &state : emulator.devices_state())
        settings.insert(state.toObject().value("mac").toString(), settings_of(state.toObject()));
    return settings;
}

// Sums the restart, commit, settings, serial and factory reset frames; read frames (code 3) are
// not counted, so a run that only searched and read gives 0.
int write_frames(const Emulator_process &emulator)
{
    int count = 0;
    for (int code : { restart_code, commit_code, settings_code, serial_code, factory_reset_code })
        count += frames_with_code(emulator, code);
    return count;
}

} // namespace

class TestCliWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void set_writes_once_data();
    void set_writes_once();
    void serial_writes_once_data();
    void serial_writes_once();
    void refused_pair_writes_nothing_data();
    void refused_pair_writes_nothing();
    void restart_waits_for_the_device_data();
    void restart_waits_for_the_device();
    void factory_reset_finds_the_device_at_its_old_address();
    void credentials_are_stored_and_read_back_data();
    void credentials_are_stored_and_read_back();
    void assign_gives_consecutive_addresses();
    void assign_writes_nothing_while_a_device_is_missing();
    void backup_restore_round_trip();
    void a_device_that_lost_its_frames_gets_them_again_data();
    void a_device_that_lost_its_frames_gets_them_again();
    void a_device_that_takes_no_write_is_reported_as_it_is_data();
    void a_device_that_takes_no_write_is_reported_as_it_is();

private:
    // Returns null when the emulator did not start, which is why every test QVERIFYs the result
    // before using it. The emulator is destroyed with the pointer at the end of each test, so no
    // state carries over.
    std::unique_ptr<Emulator_process> start(const QJsonArray &devices);
};

void TestCliWrites::initTestCase()
{
    // The tool's searches and the fence send broadcasts, so the tests only run inside an isolated
    // namespace.
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

std::unique_ptr<Emulator_process> TestCliWrites::start(const QJsonArray &devices)
{
    auto emulator = std::make_unique<Emulator_process>(devices);
    return emulator->started() ? std::move(emulator) : nullptr;
}

void TestCliWrites::set_writes_once_data()
{
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("reported");

    // "reported" is a substring expected on stdout; this row also checks that scale_device is left
    // untouched.
    QTest::newRow("address and name")
        << QJsonArray { plc_device(), scale_device() }
        << QStringList { "set", plc_ip, "--ip", "192.168.1.55", "--name", "Line 4" } << plc_mac
        << QJsonObject { { "ip", "192.168.1.55" }, { "name", "Line 4" } }
        << "applied; now at 192.168.1.55";
    // Names the device in the dashed upper-case form that display_mac produces.
    QTest::newRow("mask and gateway, by hardware address")
        << QJsonArray { plc_device() }
        << QStringList { "set", display_mac(plc_mac), "--mask", "255.255.0.0", "--gateway",
               "192.168.0.254" }
        << plc_mac << QJsonObject { { "mask", "255.255.0.0" }, { "gateway", "192.168.0.254" } }
        << "applied";
    QTest::newRow("dhcp") << QJsonArray { plc_device() } << QStringList { "set", plc_ip, "--dhcp" }
                          << plc_mac << QJsonObject { { "dhcp", true } } << "applied";
    // --static must clear dhcp, and the name must come back from the state file as the same UTF-8
    // text.
    QTest::newRow("static and a UTF-8 name, other private range")
        << QJsonArray { spare_device() }
        << QStringList { "set", spare_ip, "--static", "--name",
               QString::fromUtf8("K\xc3\xb6ln S\xc3\xbc"
                                 "d") }
        << spare_mac
        << QJsonObject { { "dhcp", false },
               { "name",
                   QString::fromUtf8("K\xc3\xb6ln S\xc3\xbc"
                                     "d") } }
        << "applied";
    // The colon-separated form picks the second twin; the first twin's unchanged settings are part
    // of the expected map.
    QTest::newRow("one of two on a shared address")
        << twin_devices() << QStringList { "set", "0a:1b:2c:3d:4e:62", "--name", "Twin C" }
        << second_twin_mac << QJsonObject { { "name", "Twin C" } } << "applied";
}

void TestCliWrites::set_writes_once()
{
    QFETCH(QJsonArray, devices);
    QFETCH(QStringList, arguments);
    QFETCH(QString, mac);
    QFETCH(QJsonObject, changes);
    QFETCH(QString, reported);
    const auto emulator = start(devices);
    QVERIFY(emulator);
    // The expected state is the state before the run with only the row's changes applied to the
    // target, so any other write shows up as a mismatch.
    QMap<QString, QJsonObject> expected = settings_by_mac(*emulator);
    expected[mac] = device_changed(expected.value(mac), changes);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains(reported), qPrintable(run.out));
    QVERIFY(run.err.isEmpty());
    // Everything else as it was, the stored pair and the other devices included.
    QCOMPARE(settings_by_mac(*emulator), expected);
    // Exactly one settings frame and one commit frame: a resent or doubled write fails here.
    QCOMPARE(frames_with_code(*emulator, settings_code), 1);
    QCOMPARE(frames_with_code(*emulator, commit_code), 1);
}

void TestCliWrites::serial_writes_once_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QJsonObject>("changes");

    QTest::newRow("baud rate only")
        << QStringList { "--baud", "115200" } << QJsonObject { { "baud", 115200 } };
    QTest::newRow("flow control and work mode") << QStringList { "--flow", "rs485", "--mode",
        "udp-server" } << QJsonObject { { "flow", "RS485" }, { "work_mode", 2 } };
}

void TestCliWrites::serial_writes_once()
{
    QFETCH(QStringList, options);
    QFETCH(QJsonObject, changes);
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    QMap<QString, QJsonObject> expected = settings_by_mac(*emulator);
    expected[plc_mac] = device_changed(expected.value(plc_mac), changes);

    const Process_run run = run_cli(QStringList { "serial", plc_ip } + options);

    QCOMPARE(run.exit_code, 0);
    // On failure the message shown is stderr, where the tool's complaint would be.
    QVERIFY2(run.out.contains("applied"), qPrintable(run.err));
    QCOMPARE(settings_by_mac(*emulator), expected);
    QCOMPARE(frames_with_code(*emulator, serial_code), 1);
    // The serial command must not send a settings frame as well.
    QCOMPARE(frames_with_code(*emulator, settings_code), 0);
}

void TestCliWrites::refused_pair_writes_nothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");

    const QStringList none;
    // scale_device has a pair of its own, so running without a login must be refused before
    // anything is written.
    QTest::newRow("set") << QStringList { "set", scale_ip, "--name", "X" } << none;
    QTest::newRow("serial") << QStringList { "serial", scale_ip, "--baud", "9600" } << none;
    QTest::newRow("factory-reset") << QStringList { "factory-reset", scale_ip, "--yes" } << none;
    // The login names the right user with a wrong password, so the credentials change must not be
    // sent.
    QTest::newRow("credentials, wrong password")
        << QStringList { "credentials", scale_ip, "--user", "admin" }
        << QStringList { "VESK_PASSWORD=vesk24", "VESK_NEW_USER=bob", "VESK_NEW_PASSWORD=secret" };
}

void TestCliWrites::refused_pair_writes_nothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    const auto emulator = start({ scale_device() });
    QVERIFY(emulator);
    const QMap<QString, QJsonObject> before = settings_by_mac(*emulator);

    const Process_run run = run_cli(arguments, environment);

    // Exit code 2 is the one these refused logins are expected to give.
    QCOMPARE(run.exit_code, 2);
    // The fence makes sure every datagram the run sent has been logged, so a zero count is not
    // just a frame still in flight.
    QVERIFY(fence() != 0);
    QCOMPARE(write_frames(*emulator), 0);
    QCOMPARE(settings_by_mac(*emulator), before);
}

void TestCliWrites::restart_waits_for_the_device_data()
{
    QTest::addColumn<int>("restart_ms");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("reported");

    // The emulated device is silent while it restarts; the first search after the command
    // finds nothing, a later one finds it again. A device that never goes silent answers
    // as one that never got the frame would: nothing more than the sending is known.
    QTest::newRow("answers again")
        << 1000 << "10" << 0 << "restart sent; it went silent and answers again";
    // 600000 ms keeps the device silent far longer than the 1 s wait, so the run is expected to
    // give exit code 4 with the message on stderr.
    QTest::newRow("stays silent")
        << 600000 << "1" << 4
        << "restart sent; it went silent and did not answer a search within 1 s";
    // restart_ms 0 means the device never goes silent; the tool is expected to report this as
    // success, with exit code 0.
    QTest::newRow("never silent")
        << 0 << "10" << 0
        << "restart sent; it was not seen silent, so whether it restarted is not known";
}

void TestCliWrites::restart_waits_for_the_device()
{
    QFETCH(int, restart_ms);
    QFETCH(QString, wait);
    QFETCH(int, exit_code);
    QFETCH(QString, reported);
    const auto emulator = start({ device_changed(plc_device(), { { "restart_ms", restart_ms } }) });
    QVERIFY(emulator);

    const Process_run run = run_cli({ "restart", plc_ip, "--wait", wait });

    QCOMPARE(run.exit_code, exit_code);
    // Success messages are expected on stdout and failures on stderr, so the stream checked
    // follows the exit code.
    QVERIFY2(
        (exit_code == 0 ? run.out : run.err).contains(reported), qPrintable(run.out + run.err));
    // Whatever the outcome, the device restarted exactly once from exactly one frame.
    QCOMPARE(emulator->device_state(plc_mac).value("restarts").toInt(), 1);
    QCOMPARE(frames_with_code(*emulator, restart_code), 1);
}

void TestCliWrites::factory_reset_finds_the_device_at_its_old_address()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    // The state before any change is what the factory reset is expected to bring back, including
    // plc_ip.
    const QMap<QString, QJsonObject> factory = settings_by_mac(*emulator);
    const Process_run moved = run_cli({ "set", plc_ip, "--ip", "192.168.1.56", "--name", "Moved" });
    QCOMPARE(moved.exit_code, 0);

    // Addressed at the address the set above moved it to, so the tool must follow the device back
    // to 192.168.1.50.
    const Process_run run = run_cli({ "factory-reset", "192.168.1.56", "--yes" });

    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains("factory reset sent; it answers with other settings; now at "
                              "192.168.1.50"),
        qPrintable(run.out + run.err));
    QCOMPARE(settings_by_mac(*emulator), factory);
    QCOMPARE(emulator->device_state(plc_mac).value("factory_resets").toInt(), 1);
}

void TestCliWrites::credentials_are_stored_and_read_back_data()
{
    QTest::addColumn<QJsonObject>("device");
    QTest::addColumn<QStringList>("login");
    QTest::addColumn<QString>("new_user");
    QTest::addColumn<QString>("new_password");

    // plc_device keeps the default pair, so no login arguments are given; the scale row needs
    // admin_login.
    QTest::newRow("from the default pair") << plc_device() << QStringList {} << "bob"
                                           << "secret";
    QTest::newRow("from a pair of its own, to UTF-8")
        << scale_device() << admin_login << "ops" << QString::fromUtf8("\xc3\x9cn\xc3\xaf");
}

void TestCliWrites::credentials_are_stored_and_read_back()
{
    QFETCH(QJsonObject, device);
    QFETCH(QStringList, login);
    QFETCH(QString, new_user);
    QFETCH(QString, new_password);
    const auto emulator = start({ device });
    QVERIFY(emulator);
    const QString mac = device.value("mac").toString();
    QMap<QString, QJsonObject> expected = settings_by_mac(*emulator);
    expected[mac] = device_changed(
        expected.value(mac), { { "username", new_user }, { "password", new_password } });

    // The new user and password go through VESK_NEW_USER and VESK_NEW_PASSWORD, and VESK_PASSWORD
    // is passed for both rows.
    const Process_run run
        = run_cli(QStringList { "credentials", device.value("ip").toString() } + login,
            admin_password
                + QStringList { "VESK_NEW_USER=" + new_user, "VESK_NEW_PASSWORD=" + new_password });

    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.contains(QStringLiteral("user is now \"%1\"").arg(new_user)),
        qPrintable(run.out + run.err));
    QCOMPARE(settings_by_mac(*emulator), expected);
    // The new pair is stored by a single settings frame.
    QCOMPARE(frames_with_code(*emulator, settings_code), 1);
}

void TestCliWrites::assign_gives_consecutive_addresses()
{
    const auto emulator = start(row_of_five());
    QVERIFY(emulator);

    // Named in every accepted form, in an order of their own.
    const Process_run run = run_cli({ "assign", "--from", "192.168.7.10", "--mask", "255.255.255.0",
        "--gateway", "192.168.7.1", "020000000003", "192.168.1.21", "02-00-00-00-00-05",
        "02:00:00:00:00:02", "192.168.1.24" });

    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out.count("applied; now at 192.168.7."), 5);
    const QMap<QString, QString> new_addresses {
        { "020000000003", "192.168.7.10" },
        { "020000000001", "192.168.7.11" },
        { "020000000005", "192.168.7.12" },
        { "020000000002", "192.168.7.13" },
        { "020000000004", "192.168.7.14" },
    };
    for (auto it = new_addresses.cbegin(); it != new_addresses.cend(); ++it) {
        const QJsonObject state = emulator->device_state(it.key());
        QCOMPARE(state.value("ip").toString(), it.value());
        QCOMPARE(state.value("mask").toString(), "255.255.255.0");
        QCOMPARE(state.value("gateway").toString(), "192.168.7.1");
        // An assigned address is static even though the devices were built with the emulator's
        // default dhcp setting.
        QCOMPARE(state.value("dhcp").toBool(), false);
    }
    // One settings frame per device; a resend to any of them would push the count past 5.
    QCOMPARE(frames_with_code(*emulator, settings_code), 5);

    // Each answers a search under its new address.
    const Process_run list = run_cli({ "list", "--json" });
    QCOMPARE(list.exit_code, 0);
    QMap<QString, QString> listed;
    for (const QJsonValue &value : QJsonDocument::fromJson(list.out.toUtf8()).array()) {
        const QJsonObject object = value.toObject();
        // The listing prints the dashed form, so the dashes are removed and the text lowercased to
        // match the keys of new_addresses.
        listed.insert(object.value("hardware_address").toString().remove(u'-').toLower(),
            object.value("address").toString());
    }
    // An exact match also means no device still answers at an old address.
    QCOMPARE(listed, new_addresses);
}

void TestCliWrites::assign_writes_nothing_while_a_device_is_missing()
{
    const auto emulator = start(row_of_five());
    QVERIFY(emulator);

    const Process_run run = run_cli({ "assign", "--from", "192.168.7.10", "192.168.1.21",
        "192.168.1.22", "192.168.1.29", "192.168.1.23" });

    // Exit code 1 with the missing target named on stderr.
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("192.168.1.29"), qPrintable(run.err));
    // The fence is needed before counting writes, as in refused_pair_writes_nothing.
    QVERIFY(fence() != 0);
    QCOMPARE(write_frames(*emulator), 0);
}

void TestCliWrites::backup_restore_round_trip()
{
    const auto emulator = start({ plc_device(), scale_device() });
    QVERIFY(emulator);
    const QJsonObject plc_before = settings_of(emulator->device_state(plc_mac));
    const Process_run backup = run_cli({ "backup", plc_ip });
    QCOMPARE(backup.exit_code, 0);
    // The backup is JSON printed on stdout; its name shows it came from the PLC.
    QJsonObject saved = QJsonDocument::fromJson(backup.out.toUtf8()).object();
    QCOMPARE(saved.value("name").toString(), "Line 3");
    // Restored to the other device, under an address of its own.
    saved.insert("address", "192.168.1.90");
    // The directory and the file in it are removed when dir goes out of scope at the end of the
    // test.
    QTemporaryDir dir;
    QFile file(dir.filePath("plc.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(saved).toJson());
    file.close();

    // The scale is named by its plain hex address and needs its own login, because it still has
    // the admin pair.
    const Process_run restore = run_cli(
        QStringList { "restore", scale_mac, file.fileName() } + admin_login, admin_password);

    QCOMPARE(restore.exit_code, 0);
    QVERIFY2(restore.out.contains("restored; now at 192.168.1.90"), qPrintable(restore.err));
    // The device now answers at the address from the file, still behind the admin pair.
    const Process_run again
        = run_cli(QStringList { "backup", "192.168.1.90" } + admin_login, admin_password);
    QCOMPARE(again.exit_code, 0);
    // The only field allowed to differ from the saved file is the hardware address, which becomes
    // the scale's own.
    saved.insert("hardware_address", display_mac(scale_mac));
    QCOMPARE(QJsonDocument::fromJson(again.out.toUtf8()).object(), saved);
    // The stored pair is never taken from a file; the first device is untouched.
    const QJsonObject scale = emulator->device_state(scale_mac);
    QCOMPARE(scale.value("username").toString(), "admin");
    QCOMPARE(scale.value("password").toString(), "vesk42");
    QCOMPARE(settings_of(emulator->device_state(plc_mac)), plc_before);
}

void TestCliWrites::a_device_that_lost_its_frames_gets_them_again_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("written");
    QTest::addColumn<int>("code");

    // Seen at its old address by a search, or read back with its old serial settings.
    QTest::newRow("assign") << QStringList { "assign", "--from", "192.168.7.10", "--mask",
        "255.255.255.0", "--gateway", "192.168.7.1", "192.168.1.21", "192.168.1.22", "192.168.1.23",
        "192.168.1.24", "192.168.1.25" }
                            << "ip" << QJsonValue("192.168.7.11") << settings_code;
    // --all with --yes writes every device found, which are the same five.
    QTest::newRow("serial") << QStringList { "serial", "--all", "--baud", "9600", "--yes" }
                            << "baud" << QJsonValue(9600) << serial_code;
}

// The second device holds one datagram and takes 20 ms on it: busy with the frame for the
// first, it loses its own and the commits after. A search then finds it with its old
// settings, and its frames are sent again, to it alone.
void TestCliWrites::a_device_that_lost_its_frames_gets_them_again()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, key);
    QFETCH(QJsonValue, written);
    QFETCH(int, code);
    QJsonArray devices = row_of_five();
    const QString slow_mac = QStringLiteral("020000000002");
    // Index 1 is Drive 2, whose hardware address is slow_mac.
    devices[1]
        = device_changed(devices[1].toObject(), { { "receive_queue", 1 }, { "handle_ms", 20 } });
    const auto emulator = start(devices);
    QVERIFY(emulator);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out.count("applied"), 5);
    QCOMPARE(emulator->device_state(slow_mac).value(key), written);
    // The emulator's own fence with a 10000 limit has to pass before its log is read.
    QVERIFY(emulator->fence(10000));
    // Its own frame was lost once and taken when sent again.
    int lost = 0;
    for (const QJsonObject &line : emulator->log())
        lost += line.value("event") == "dropped" && line.value("code").toInt() == code
            && line.value("target_mac") == slow_mac;
    // At least one loss is required; how many happen depends on timing.
    QVERIFY(lost >= 1);
    int taken = 0;
    for (const QJsonObject &frame : emulator->frames_in())
        taken += frame.value("code").toInt() == code && frame.value("device") == slow_mac;
    // Exactly one frame was taken, so the resend reached the device once and was not doubled.
    QCOMPARE(taken, 1);
}

void TestCliWrites::a_device_that_takes_no_write_is_reported_as_it_is_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");

    // The rows leave the target out; it is inserted after the command below.
    QTest::newRow("set") << QStringList { "set", "--name", "Line 4" } << settings_code;
    QTest::newRow("serial") << QStringList { "serial", "--baud", "115200" } << serial_code;
}

// Sent its frames three times in all, then reported with what was found, well before the
// wait runs out.
void TestCliWrites::a_device_that_takes_no_write_is_reported_as_it_is()
{
    QFETCH(QStringList, options);
    QFETCH(int, code);
    const auto emulator = start({ device_changed(plc_device(), { { "ignores_writes", true } }) });
    QVERIFY(emulator);
    QStringList arguments = options;
    arguments.insert(1, plc_ip);

    // A 60 s wait is long enough that the tool is expected to give up on its own after the
    // retries, not because the wait ran out.
    const Process_run run = run_cli(arguments + QStringList { "--wait", "60" });

    QCOMPARE(run.exit_code, 4);
    QVERIFY2(run.err.contains("written but not confirmed: answers at " + plc_ip
                 + " with the old settings: it did not take the write"),
        qPrintable(run.err));
    QVERIFY(fence() != 0);
    // Three frames with the write's code in all: the first send and two resends.
    QCOMPARE(frames_with_code(*emulator, code), 3);
}

QTEST_GUILESS_MAIN(TestCliWrites)
#include "tst_cli_writes.moc"
