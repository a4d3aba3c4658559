// vesk-finder-cli's plans, run as a process against emulated devices: export prints the plant
// as a plan, plan reads one back in every form a spreadsheet or a script writes and tells
// what would change without writing, apply writes only the devices and frames that differ
// and nothing the second time, and a plan that cannot be carried out whole is refused with
// its file and line before anything is written.
#include "emulator_process.h"
#include "tst_cli_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Command codes as the emulator logs them.
constexpr int read_code = 3;
// The commit that follows each settings frame; apply_sends_only_the_frames_a_change_needs expects
// exactly as many commits as settings frames.
constexpr int commit_code = 4;
constexpr int settings_code = 5;
// The serial frame, sent for baud rate, flow control or work mode changes.
constexpr int serial_code = 6;

const QString spare_ip = QStringLiteral("192.168.1.60");
const QString spare_mac = QStringLiteral("0a1b2c3d4e63");
const QString odd_mac = QStringLiteral("0a1b2c3d4e64");
// No device started in these tests has this address, so it is reported as not found.
const QString missing_mac = QStringLiteral("0a1b2c3d4e99");
// Every column export prints, in its order; also used as a full plan header.
const QString header = QStringLiteral("hardware_address,name,ip_allocation,address,subnet_mask,"
                                      "default_gateway,baud_rate,flow_control,work_mode");

QJsonObject spare_device()
{
    return Emulator_process::device(spare_ip, spare_mac, QStringLiteral("Spare"));
}

// A device that holds a rate and a work mode outside the tool's lists.
QJsonObject odd_device()
{
    // The 57600 baud rate and work mode 7 are the values that export prints back as "57600" and
    // "7", and that block serial writes in
    // changes_no_device_can_take_are_refused_before_any_write.
    return device_changed(
        Emulator_process::device(QStringLiteral("192.168.1.70"), odd_mac, QStringLiteral("Odd")),
        { { "baud", 57600 }, { "work_mode", 7 } });
}

// Counts logged incoming frames with this code addressed to this device; the device field is
// compared with the bare lower-case form the constants use.
int frames_to(const Emulator_process &emulator, int code, const QString &mac)
{
    int count = 0;
    for (const QJsonObject &frame : emulator.frames_in()) {
        if (frame.value("code").toInt() == code && frame.value("device").toString() == mac)
            ++count;
    }
    return count;
}

// Read frames are left out, so zero means nothing was written even when plan or export read every
// device.
int write_frames(const Emulator_process &emulator)
{
    return frames_with_code(emulator, settings_code) + frames_with_code(emulator, serial_code)
        + frames_with_code(emulator, commit_code);
}

QJsonObject json_object(const QString &text)
{
    // Text that is not a JSON object gives an empty object, so later lookups return defaults and
    // the comparisons fail instead of throwing.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The devices of a plan's or apply's --json object by hardware address as the tool prints it.
QMap<QString, QJsonObject> devices_by_mac(const QJsonObject &report)
{
    // Keyed by the printed form (upper case with dashes), so lookups below use "0A-1B-..." or
    // display_mac; a repeated address keeps the last entry.
    QMap<QString, QJsonObject> devices;
    for (const QJsonValue &value : report.value("devices").toArray())
        devices.insert(value.toObject().value("hardware_address").toString(), value.toObject());
    return devices;
}

} // namespace

// Each test starts its own emulator with the devices it needs, writes plan files into a fresh
// directory and runs the tool as a separate process.
class TestCliPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void export_prints_the_plant_as_a_plan();
    void exported_plan_changes_nothing_data();
    void exported_plan_changes_nothing();
    void plan_reads_what_spreadsheets_and_scripts_write_data();
    void plan_reads_what_spreadsheets_and_scripts_write();
    void plan_gives_old_and_new_values_and_the_devices_not_found();
    void apply_sends_only_the_frames_a_change_needs_data();
    void apply_sends_only_the_frames_a_change_needs();
    void apply_writes_only_the_devices_that_differ();
    void apply_to_several_devices_needs_yes();
    void bad_plans_are_refused_before_anything_is_sent_data();
    void bad_plans_are_refused_before_anything_is_sent();
    void changes_no_device_can_take_are_refused_before_any_write_data();
    void changes_no_device_can_take_are_refused_before_any_write();
    void credentials_file_gives_devices_their_pairs_data();
    void credentials_file_gives_devices_their_pairs();
    void credentials_file_that_others_can_read_is_refused();
    void each_device_ends_with_its_own_result();

private:
    // Replaces any emulator from earlier in the same test and reports whether it started.
    bool start(const QJsonArray &devices);
    // Returns an empty path if the file cannot be opened or is not written in full.
    QString write_file(const QString &name, const QByteArray &content) const;

    // One per test; reset in cleanup so no device state or frame log carries into the next test.
    std::unique_ptr<Emulator_process> m_emulator;
    // Recreated in init, so the files of one test or data row are never seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliPlan::initTestCase()
{
    // Skips every test of the class, since each one starts emulated devices.
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

void TestCliPlan::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The plan and credentials files are written here.
    QVERIFY(m_dir->isValid());
}

void TestCliPlan::cleanup()
{
    // The emulator is stopped before the directory holding the plan files is removed.
    m_emulator.reset();
    m_dir.reset();
}

bool TestCliPlan::start(const QJsonArray &devices)
{
    m_emulator = std::make_unique<Emulator_process>(devices);
    return m_emulator->started();
}

QString TestCliPlan::write_file(const QString &name, const QByteArray &content) const
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A short write counts as a failure just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

void TestCliPlan::export_prints_the_plant_as_a_plan()
{
    // The scale refuses the tool's factory pair, so export cannot read it.
    QVERIFY(start({ spare_device(), plc_device(), scale_device(), odd_device() }));
    const Process_run run = run_cli({ "export" });
    // The scale refuses the factory pair: the worst status, and a line on stderr.
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(display_mac(scale_mac) + ") Scale: refused"), qPrintable(run.err));
    // In hardware-address order, whatever the address order; the odd device's rate and mode
    // as it holds them.
    QCOMPARE(run.out,
        header + "\n"
            + "0A-1B-2C-3D-4E-5F,Line 3,static,192.168.1.50,255.255.255.0,192.168.1.1,9600,"
              "hardware,tcp-server\n"
              "0A-1B-2C-3D-4E-63,Spare,static,192.168.1.60,255.255.255.0,192.168.1.1,115200,"
              "none,udp\n"
              "0A-1B-2C-3D-4E-64,Odd,static,192.168.1.70,255.255.255.0,192.168.1.1,57600,"
              "none,7\n");

    // The name pattern leaves out the scale, so there is no refusal and the status is 0.
    const Process_run json = run_cli({ "export", "--json", "--name", "Line*" });
    QCOMPARE(json.exit_code, 0);
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(array.size(), 1);
    // In JSON the baud rate is a number; every other value is text.
    QCOMPARE(array.first().toObject(),
        QJsonObject({ { "hardware_address", "0A-1B-2C-3D-4E-5F" }, { "name", "Line 3" },
            { "ip_allocation", "static" }, { "address", plc_ip },
            { "subnet_mask", "255.255.255.0" }, { "default_gateway", "192.168.1.1" },
            { "baud_rate", 9600 }, { "flow_control", "hardware" },
            { "work_mode", "tcp-server" } }));
    QVERIFY(fence() != 0);
    // Export only reads.
    QCOMPARE(write_frames(*m_emulator), 0);
}

void TestCliPlan::exported_plan_changes_nothing_data()
{
    // The export options for each row: plain CSV, or the JSON array.
    QTest::addColumn<QStringList>("export_options");
    QTest::newRow("CSV") << QStringList {};
    QTest::newRow("JSON") << QStringList { "--json" };
}

// The round trip: what export prints is what the plant holds, the odd rate and mode too, and
// settings that no write could give (its gateway is its own address) but that nothing writes.
void TestCliPlan::exported_plan_changes_nothing()
{
    QFETCH(QStringList, export_options);
    QVERIFY(start({ plc_device(), spare_device(), odd_device(),
        Emulator_process::device("192.168.1.1", "0a1b2c3d4e67", "Own gateway") }));
    const Process_run exported = run_cli(QStringList { "export" } + export_options);
    QCOMPARE(exported.exit_code, 0);
    // The exported text, CSV or JSON, becomes the plan file as it stands.
    const QString path = write_file("plant", exported.out.toUtf8());

    const Process_run plan = run_cli({ "plan", path });
    QCOMPARE(plan.exit_code, 0);
    // One line for each of the four devices.
    QCOMPARE(plan.out.count(": unchanged\n"), 4);
    const Process_run apply = run_cli({ "apply", path, "--json" });
    QCOMPARE(apply.exit_code, 0);
    const QJsonObject report = json_object(apply.out);
    // The default of true makes a missing "changed" key fail this comparison instead of passing.
    QCOMPARE(report.value("changed").toBool(true), false);
    for (const QJsonObject &device : devices_by_mac(report))
        QCOMPARE(device.value("result").toString(), QStringLiteral("unchanged"));
    QVERIFY(fence() != 0);
    // Apply found nothing to change, so it wrote nothing, not even a commit.
    QCOMPARE(write_frames(*m_emulator), 0);
}

void TestCliPlan::plan_reads_what_spreadsheets_and_scripts_write_data()
{
    QTest::addColumn<QByteArray>("content");
    // Each plan renames the PLC to "Press L3" and leaves everything else as it is.
    QTest::newRow("colons, lower case") << QByteArray("hardware_address,name\n"
                                                      "0a:1b:2c:3d:4e:5f,Press L3\n");
    QTest::newRow("dashes, upper case") << QByteArray("hardware_address,name\n"
                                                      "0A-1B-2C-3D-4E-5F,Press L3\n");
    // Column order does not matter, and hex case may be mixed within one address.
    QTest::newRow("plain digits, mixed case") << QByteArray("name,hardware_address\n"
                                                            "Press L3,0a1B2c3D4e5F\n");
    // The byte-order mark, CRLF line ends and quotes are removed; the all-empty row is skipped;
    // the address and baud rate equal what the PLC holds, so only the name changes.
    QTest::newRow("byte-order mark, CRLF, quoted cells, trailing empty row")
        << QByteArray("\xEF\xBB\xBFhardware_address,name,address,baud_rate\r\n"
                      "\"0A-1B-2C-3D-4E-5F\",\"Press L3\",192.168.1.50,\"9600\"\r\n"
                      ",,,\r\n");
    // Empty cells keep the device's current values instead of clearing them.
    QTest::newRow("blank cells keep") << (header.toUtf8() + "\n0a1b2c3d4e5f,Press L3,,,,,,,\n");
    QTest::newRow("semicolons, as some spreadsheets write")
        << QByteArray("hardware_address;name;flow_control\n0a1b2c3d4e5f;Press L3;Hardware\n");
    // Spare's row holds its current name, so it is read and reported unchanged.
    QTest::newRow("a device unchanged beside it")
        << QByteArray("hardware_address,name\n0a1b2c3d4e5f,Press L3\n"
                      "0a1b2c3d4e63,Spare\n");
    // A null value keeps the current value just as a missing key does, and a baud rate may be a
    // JSON number.
    QTest::newRow("JSON, null and missing keys keep") << QByteArray(
        "[\n  { \"hardware_address\": \"0a-1b-2c-3d-4e-5f\", \"name\": \"Press L3\",\n"
        "    \"address\": null, \"baud_rate\": 9600 }\n]\n");
}

void TestCliPlan::plan_reads_what_spreadsheets_and_scripts_write()
{
    QFETCH(QByteArray, content);
    QVERIFY(start({ plc_device(), spare_device() }));
    const QString path = write_file("plant.csv", content);
    const Process_run run = run_cli({ "plan", path });
    QCOMPARE(run.exit_code, 5);
    QVERIFY2(run.out.startsWith(QStringLiteral("192.168.1.50 (0A-1B-2C-3D-4E-5F) Line 3: 1 change\n"
                                               "    name: \"Line 3\" -> \"Press L3\"\n")),
        qPrintable(run.out + run.err));
    QVERIFY(fence() != 0);
    QCOMPARE(write_frames(*m_emulator), 0);
    // Planning left the device as it was.
    QCOMPARE(m_emulator->device_state(plc_mac).value("name").toString(), QStringLiteral("Line 3"));
    // One search and one read of each device in the plan.
    QCOMPARE(frames_to(*m_emulator, read_code, plc_mac), 1);
}

void TestCliPlan::plan_gives_old_and_new_values_and_the_devices_not_found()
{
    QVERIFY(start({ plc_device(), spare_device() }));
    const QString path = write_file("plant.csv",
        "hardware_address,address,subnet_mask,default_gateway,baud_rate,work_mode\n"
            + missing_mac.toUtf8()
            + ",10.0.0.9,,,,\n0a1b2c3d4e5f,10.4.3.21,255.255.255.0,10.4.3.1,115200,udp\n"
              "0a1b2c3d4e63,,,,,\n");
    const Process_run text = run_cli({ "plan", path });
    QCOMPARE(text.exit_code, 1); // a device of the plan was not found
    // The unchanged subnet mask is not listed, and the count of 4 covers only the values that
    // differ.
    QVERIFY2(text.out.contains("Line 3: 4 changes\n    address: 192.168.1.50 -> 10.4.3.21\n"
                               "    default_gateway: 192.168.1.1 -> 10.4.3.1\n"
                               "    baud_rate: 9600 -> 115200\n    work_mode: tcp-server -> udp\n"),
        qPrintable(text.out));
    QVERIFY2(text.out.contains("Spare: unchanged"), qPrintable(text.out));
    // A device that is not found is named by its printed hardware address, the plan file and the
    // line of its row.
    QVERIFY2(
        text.err.contains("0A-1B-2C-3D-4E-99 (" + path + ":2): not found"), qPrintable(text.err));

    const Process_run json = run_cli({ "plan", path, "--json" });
    QCOMPARE(json.exit_code, 1);
    const QJsonObject report = json_object(json.out);
    // "pending" is true because the PLC has changes still to write.
    QCOMPARE(report.value("pending").toBool(), true);
    const QMap<QString, QJsonObject> devices = devices_by_mac(report);
    QCOMPARE(
        devices.value("0A-1B-2C-3D-4E-99").value("result").toString(), QStringLiteral("not found"));
    const QJsonObject plc = devices.value("0A-1B-2C-3D-4E-5F");
    QCOMPARE(plc.value("result").toString(), QStringLiteral("changes"));
    // "address" is where the device is now, not the planned 10.4.3.21.
    QCOMPARE(plc.value("address").toString(), plc_ip);
    QCOMPARE(plc.value("changes").toObject().value("baud_rate").toObject(),
        QJsonObject({ { "old", 9600 }, { "new", 115200 } }));
    // QJsonObject keeps its keys sorted, so this order is alphabetical, not the order of the
    // plan's columns.
    QCOMPARE(plc.value("changes").toObject().keys(),
        QStringList({ "address", "baud_rate", "default_gateway", "work_mode" }));
    // A device with nothing to change gets an empty "changes" object, not a missing one.
    QCOMPARE(devices.value("0A-1B-2C-3D-4E-63").value("changes").toObject(), QJsonObject());
    QVERIFY(fence() != 0);
    QCOMPARE(write_frames(*m_emulator), 0);
}

void TestCliPlan::apply_sends_only_the_frames_a_change_needs_data()
{
    QTest::addColumn<QByteArray>("content");
    // How many settings frames, and so also how many commits, the apply must send.
    QTest::addColumn<int>("settings_frames");
    QTest::addColumn<int>("serial_frames");
    // The fields of the device's state expected to differ from before, merged onto the earlier
    // snapshot with device_changed.
    QTest::addColumn<QJsonObject>("state");
    // 9600 is the PLC's current rate, so only the name differs and only the settings frame is
    // sent.
    QTest::newRow("name: the settings frame")
        << QByteArray("hardware_address,name,baud_rate\n0a1b2c3d4e5f,Press L3,9600\n") << 1 << 0
        << QJsonObject { { "name", "Press L3" } };
    // Address and gateway go together in one settings frame.
    QTest::newRow("address: the settings frame")
        << QByteArray("hardware_address,address,default_gateway\n0a1b2c3d4e5f,10.4.3.21,10.4.3.1\n")
        << 1 << 0 << QJsonObject { { "ip", "10.4.3.21" }, { "gateway", "10.4.3.1" } };
    // The name equals the current one, so only the serial frame is sent, and it carries both the
    // rate and the flow control.
    QTest::newRow("baud and flow: the serial frame")
        << QByteArray("hardware_address,name,baud_rate,flow_control\n"
                      "0a1b2c3d4e5f,Line 3,115200,rs485\n")
        << 0 << 1 << QJsonObject { { "baud", 115200 }, { "flow", "RS485" } };
    // A work mode change needs the serial frame, so both frames are sent; "udp" is stored as work
    // mode 0.
    QTest::newRow("name and work mode: both")
        << QByteArray("hardware_address,name,work_mode\n0a1b2c3d4e5f,Press L3,udp\n") << 1 << 1
        << QJsonObject { { "name", "Press L3" }, { "work_mode", 0 } };
    // With DHCP, the address cell does not reach the device: the state expects only "dhcp" to
    // differ, so the stored address stays as before.
    QTest::newRow("to DHCP: the settings frame")
        << QByteArray("hardware_address,ip_allocation,address\n0a1b2c3d4e5f,dhcp,10.9.9.9\n") << 1
        << 0 << QJsonObject { { "dhcp", true } };
}

void TestCliPlan::apply_sends_only_the_frames_a_change_needs()
{
    QFETCH(QByteArray, content);
    QFETCH(int, settings_frames);
    QFETCH(int, serial_frames);
    QFETCH(QJsonObject, state);
    QVERIFY(start({ plc_device() }));
    const QString path = write_file("plant.csv", content);
    // Snapshot taken before the apply so the expected state can be built from it.
    const QJsonObject before = settings_of(m_emulator->device_state(plc_mac));

    const Process_run apply = run_cli({ "apply", path, "--wait", "5" });
    QCOMPARE(apply.exit_code, 0);
    QVERIFY2(apply.out.contains("Line 3: changed ("), qPrintable(apply.out + apply.err));
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*m_emulator, settings_code), settings_frames);
    // A commit follows each settings frame; a serial frame alone brings none.
    QCOMPARE(frames_with_code(*m_emulator, commit_code), settings_frames);
    QCOMPARE(frames_with_code(*m_emulator, serial_code), serial_frames);
    // No other setting may move besides those in the row's state.
    QCOMPARE(settings_of(m_emulator->device_state(plc_mac)), device_changed(before, state));

    // Applied again: nothing differs, nothing is written.
    m_emulator->clear_log();
    const Process_run again = run_cli({ "apply", path });
    QCOMPARE(again.exit_code, 0);
    QVERIFY2(again.out.contains(": unchanged"), qPrintable(again.out + again.err));
    // Planning the same file after the apply finds nothing to change.
    QCOMPARE(run_cli({ "plan", path }).exit_code, 0);
    QVERIFY(fence() != 0);
    QCOMPARE(write_frames(*m_emulator), 0);
}

void TestCliPlan::apply_writes_only_the_devices_that_differ()
{
    QVERIFY(start({ plc_device(), spare_device(), odd_device() }));
    // Only Spare differs, by name and address; the PLC and Odd rows repeat what they hold, Odd's
    // out-of-list rate and mode included.
    const QString path = write_file("plant.csv",
        header.toUtf8()
            + "\n0A-1B-2C-3D-4E-5F,Line 3,static,192.168.1.50,255.255.255.0,192.168.1.1,9600,"
              "hardware,tcp-server\n"
              "0A-1B-2C-3D-4E-63,Spare L4,static,192.168.1.61,255.255.255.0,192.168.1.1,115200,"
              "none,udp\n"
              "0A-1B-2C-3D-4E-64,Odd,static,192.168.1.70,255.255.255.0,192.168.1.1,57600,"
              "none,7\n");
    // One device to write: no --yes needed.
    const Process_run apply = run_cli({ "apply", path, "--json" });
    QCOMPARE(apply.exit_code, 0);
    const QJsonObject report = json_object(apply.out);
    QCOMPARE(report.value("changed").toBool(), true);
    const QMap<QString, QJsonObject> devices = devices_by_mac(report);
    const QJsonObject spare = devices.value("0A-1B-2C-3D-4E-63");
    QCOMPARE(spare.value("result").toString(), QStringLiteral("changed"));
    // "now_at" gives the address the device was written to.
    QCOMPARE(spare.value("now_at").toString(), QStringLiteral("192.168.1.61"));
    // Sorted keys, so "address" comes before "name".
    QCOMPARE(spare.value("changes").toObject().keys(), QStringList({ "address", "name" }));
    QCOMPARE(
        devices.value("0A-1B-2C-3D-4E-5F").value("result").toString(), QStringLiteral("unchanged"));
    QVERIFY(fence() != 0);
    QCOMPARE(frames_to(*m_emulator, settings_code, spare_mac), 1);
    QCOMPARE(write_frames(*m_emulator), 2); // its settings frame and the commit
    QCOMPARE(
        m_emulator->device_state(spare_mac).value("ip").toString(), QStringLiteral("192.168.1.61"));
}

// Two devices would change, so apply refuses without --yes, with status 3, before any write.
void TestCliPlan::apply_to_several_devices_needs_yes()
{
    QVERIFY(start({ plc_device(), spare_device() }));
    const QString path = write_file(
        "plant.csv", "hardware_address,name\n0a1b2c3d4e5f,Press L3\n0a1b2c3d4e63,Press L4\n");
    const Process_run run = run_cli({ "apply", path });
    QCOMPARE(run.exit_code, 3);
    QVERIFY2(run.err.contains("apply would write to 2 devices; add --yes"), qPrintable(run.err));
    QVERIFY(fence() != 0);
    QCOMPARE(write_frames(*m_emulator), 0);
    // The same plan with --yes is carried out.
    const Process_run yes = run_cli({ "apply", path, "--yes" });
    QCOMPARE(yes.exit_code, 0);
    QCOMPARE(
        m_emulator->device_state(spare_mac).value("name").toString(), QStringLiteral("Press L4"));
}

void TestCliPlan::bad_plans_are_refused_before_anything_is_sent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // after "PATH:"
    const QByteArray plc = "0a1b2c3d4e5f";
    QTest::newRow("address") << "hardware_address,address\n" + plc + ",300.1.2.3\n"
                             << QString("2: address \"300.1.2.3\": not an IPv4 address");
    // Valid IPv4 syntax that is still refused, because no device can take it.
    QTest::newRow("address no device can take") << "hardware_address,address\n" + plc
            + ",0.1.2.3\n" << QString("2: address \"0.1.2.3\": not an address a device can take");
    QTest::newRow("subnet mask") << "hardware_address,subnet_mask\n" + plc + ",255.0.255.0\n"
                                 << QString("2: subnet_mask \"255.0.255.0\": not a subnet mask");
    QTest::newRow("gateway") << "hardware_address,default_gateway\n" + plc + ",1.2.3\n"
                             << QString("2: default_gateway \"1.2.3\": not an IPv4 address");
    QTest::newRow("name too long")
        << "hardware_address,name\n" + plc + ",Press line 3 north\n"
        << QString("2: name \"Press line 3 north\": longer than 16 bytes");
    // The control character is shown as "?" in the message.
    QTest::newRow("name with a control character") << "hardware_address,name\n" + plc
            + ",\"Press\x01\"\n" << QString("2: name \"Press?\": holds a control character");
    QTest::newRow("allocation") << "hardware_address,ip_allocation\n" + plc + ",bootp\n"
                                << QString("2: ip_allocation \"bootp\": not dhcp or static");
    QTest::newRow("baud rate") << "hardware_address,baud_rate\n" + plc + ",fast\n"
                               << QString("2: baud_rate \"fast\": not a rate");
    QTest::newRow("flow control") << "hardware_address,flow_control\n" + plc
            + ",xon\n" << QString("2: flow_control \"xon\": not one of none|hardware|rs485");
    QTest::newRow("hardware address")
        << QByteArray("hardware_address,name\n0a1b2c3d4e,Press\n")
        << QString("2: hardware_address \"0a1b2c3d4e\": not a hardware "
                   "address");
    QTest::newRow("row without a hardware address") << "hardware_address,name\n" + plc
            + ",Press\n,Drill\n" << QString("3: no hardware_address: every row names its device");
    QTest::newRow("unknown column") << "hardware_address,colour\n" + plc + ",red\n"
                                    << QString("1: unknown column \"colour\"");
    QTest::newRow("password column") << "hardware_address,password\n" + plc
            + ",vesk42\n" << QString("1: column \"password\": passwords never go in a plan");
    // A user column is refused with the same message as a password column.
    QTest::newRow("user column") << "hardware_address,user\n" + plc + ",admin\n"
                                 << QString("1: column \"user\": passwords never go in a plan");
    QTest::newRow("no hardware address column")
        << QByteArray("name,address\nPress,10.0.0.5\n") << QString("1: no hardware_address column");
    QTest::newRow("a hardware address twice, in two forms")
        << "hardware_address,name\n" + plc + ",Press\n0A:1B:2C:3D:4E:5F,Drill\n"
        << QString("3: hardware address 0A-1B-2C-3D-4E-5F is planned twice (also on line 2)");
    // Two devices may not be planned at one address, even within the plan alone.
    QTest::newRow("two devices at one address")
        << "hardware_address,address\n" + plc + ",10.0.0.5\n0a1b2c3d4e63,10.0.0.5\n"
        << QString("3: address 10.0.0.5 is planned for two devices (also on line 2)");
    QTest::newRow("quote never closed") << "hardware_address,name\n" + plc + ",\"Press\n"
                                        << QString("2: a quote that is never closed");
    QTest::newRow("more cells than columns") << "hardware_address,name\n" + plc + ",Press,x\n"
                                             << QString("2: 3 cells, more than the 2 columns");
    QTest::newRow("not UTF-8") << "hardware_address,name\n" + plc + ",Pr\xe4sse\n"
                               << QString("2: not UTF-8 text");
    QTest::newRow("line of a row after a quoted line end") << "hardware_address,name\n\"" + plc
            + "\n\",Press\n0a1b2c3d4e63,300\n"
            + "0a1b2c3d4e64,\"a\"\"b\",x\n" << QString("5: 3 cells, more than the 2 columns");
    QTest::newRow("JSON object, not an array") << "{ \"hardware_address\": \"" + plc + "\" }\n"
                                               << QString("1: a JSON plan is an array");
    QTest::newRow("JSON value on the line of its object")
        << "[\n  { \"hardware_address\": \"" + plc
            + "\" },\n  {\n    \"hardware_address\": \"0a1b2c3d4e63\",\n"
              "    \"address\": \"10.0.0.300\" }\n]\n"
        << QString("3: address \"10.0.0.300\": not an IPv4 address");
    QTest::newRow("JSON password key")
        << "[ { \"hardware_address\": \"" + plc + "\", \"password\": \"x\" } ]"
        << QString("1: key \"password\": passwords never go in a plan");
    QTest::newRow("JSON value neither text nor number")
        << "[ { \"hardware_address\": \"" + plc + "\", \"ip_allocation\": true } ]"
        << QString("1: \"ip_allocation\": not a text or a number");
    QTest::newRow("JSON syntax") << "[\n { \"hardware_address\": \"" + plc + "\" },\n ]\n"
                                 << QString("3: not JSON");
    // A header with no rows is reported without a line number, so the path's colon is followed by
    // a space.
    QTest::newRow("no device") << QByteArray("hardware_address,name\n")
                               << QString(" no device in it");
}

// Each bad plan is refused by both plan and apply --yes, and before the search, so the emulator
// logs no frames at all.
void TestCliPlan::bad_plans_are_refused_before_anything_is_sent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QVERIFY(start({ plc_device(), spare_device() }));
    const QString path = write_file("plant.csv", content);
    for (const QStringList &arguments :
        { QStringList { "plan", path }, QStringList { "apply", path, "--yes" } }) {
        const Process_run run = run_cli(arguments);
        // Status 3 for a refused plan, whichever command reads it.
        QCOMPARE(run.exit_code, 3);
        QVERIFY2(run.err.contains(path + ":" + message), qPrintable(run.err));
    }
    // Refused whole before the search: not even a read.
    QVERIFY(fence() != 0);
    QCOMPARE(m_emulator->frames_in().size(), 0);
}

void TestCliPlan::changes_no_device_can_take_are_refused_before_any_write_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // after "PATH:"
    QTest::newRow("static settings as a whole")
        << QByteArray("hardware_address,ip_allocation,address,subnet_mask,default_gateway\n"
                      "0a1b2c3d4e5f,static,10.4.3.21,255.255.255.0,10.4.4.1\n")
        << QString("2: default gateway 10.4.4.1 is outside the device's subnet 10.4.3.0/24");
    QTest::newRow("a mask that leaves the gateway outside")
        << QByteArray("hardware_address,subnet_mask\n0a1b2c3d4e63,255.255.255.0\n"
                      "0a1b2c3d4e5f,255.255.255.252\n")
        << QString("3: default gateway 192.168.1.1 is outside the device's subnet 192.168.1.48/30");
    QTest::newRow("an address that a device outside the plan holds")
        << QByteArray("hardware_address,name,address\n0a1b2c3d4e64,Odd,\n"
                      "0a1b2c3d4e5f,Line 3,192.168.1.60\n")
        << QString("3: address 192.168.1.60 is planned for 0A-1B-2C-3D-4E-5F, but 192.168.1.60 "
                   "(0A-1B-2C-3D-4E-63) holds it, and the plan writes nothing to it");
    QTest::newRow("an address that a device of the plan holds and refuses the read")
        << QByteArray("hardware_address,name,address\n0a1b2c3d4e60,Silo,\n"
                      "0a1b2c3d4e5f,Line 3,192.168.1.73\n")
        << QString("3: address 192.168.1.73 is planned for 0A-1B-2C-3D-4E-5F, but 192.168.1.73 "
                   "(0A-1B-2C-3D-4E-60) holds it, and the plan writes nothing to it");
    QTest::newRow("an address that a device of the plan keeps")
        << QByteArray("hardware_address,name,address\n0a1b2c3d4e63,Spare L4,\n"
                      "0a1b2c3d4e5f,Line 3,192.168.1.60\n")
        << QString("3: address 192.168.1.60 is planned for two devices: 0A-1B-2C-3D-4E-5F and "
                   "0A-1B-2C-3D-4E-63 (line 2)");
    // The odd device holds 57600, but a plan may not ask for it.
    QTest::newRow("a rate outside the list")
        << QByteArray("hardware_address,baud_rate\n0a1b2c3d4e5f,57600\n")
        << QString("2: baud_rate \"57600\": not one the tool can write");
    // Changing only the flow control is refused because the serial frame would also carry the odd
    // device's rate of 57600.
    QTest::newRow("a serial write that would lose the device's rate")
        << QByteArray("hardware_address,flow_control\n0a1b2c3d4e64,rs485\n")
        << QString("2: the device's baud rate 57600 is not one the tool can write");
    // With the rate given, the odd device's work mode 7 still blocks the serial frame.
    QTest::newRow("a serial write that would lose the device's mode")
        << QByteArray("hardware_address,baud_rate,flow_control\n0a1b2c3d4e64,9600,rs485\n")
        << QString("2: the device's work mode 7 is not one the tool can write");
}

void TestCliPlan::changes_no_device_can_take_are_refused_before_any_write()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Started with the odd device and the scale, which are the devices these rows depend on.
    QVERIFY(start({ plc_device(), spare_device(), odd_device(), scale_device() }));
    const QString path = write_file("plant.csv", content);
    for (const QStringList &arguments :
        { QStringList { "plan", path }, QStringList { "apply", path, "--yes" } }) {
        const Process_run run = run_cli(arguments);
        QCOMPARE(run.exit_code, 3);
        QVERIFY2(run.err.contains(path + ":" + message), qPrintable(run.err));
    }
    QVERIFY(fence() != 0);
    // Refused before any write; reads may have taken place, so only write frames are counted.
    QCOMPARE(write_frames(*m_emulator), 0);
}

void TestCliPlan::credentials_file_gives_devices_their_pairs_data()
{
    QTest::addColumn<QByteArray>("credentials");
    // A row just for the scale; the PLC, having no row, uses its factory pair.
    QTest::newRow("the scale's own row")
        << QByteArray("hardware_address,user,password\n0A-1B-2C-3D-4E-60,admin,vesk42\n");
    // The row with an empty hardware address is the default and serves the scale; the PLC uses its
    // own row. CRLF line ends are accepted here too.
    QTest::newRow("a default row, the PLC's own")
        << QByteArray("hardware_address,user,password\r\n,admin,vesk42\r\n"
                      "0a:1b:2c:3d:4e:5f,plomb,plomb\r\n");
}

void TestCliPlan::credentials_file_gives_devices_their_pairs()
{
    QFETCH(QByteArray, credentials);
    QVERIFY(start({ plc_device(), scale_device() }));
    // Both devices change: each is written with its own pair.
    const QString path = write_file(
        "plant.csv", "hardware_address,name\n0a1b2c3d4e5f,Press L3\n0a1b2c3d4e60,Silo\n");
    const QString pairs = write_file("pairs.csv", credentials);
    // Readable and writable by the owner only; wider permissions are refused in the next test.
    QVERIFY(QFile::setPermissions(pairs, QFile::ReadOwner | QFile::WriteOwner));

    // Without the file the scale refuses the factory pair.
    const Process_run refused = run_cli({ "plan", path });
    // Status 2, the same status export gives for a refused read.
    QCOMPARE(refused.exit_code, 2);
    QVERIFY2(refused.err.contains("Scale: refused"), qPrintable(refused.err));

    const Process_run plan = run_cli({ "plan", path, "--credentials", pairs, "--json" });
    // With the pairs the scale can be read, so both devices have changes pending and the status is
    // 5.
    QCOMPARE(plan.exit_code, 5);
    const Process_run apply
        = run_cli({ "apply", path, "--credentials", pairs, "--wait", "5", "--yes" });
    QCOMPARE(apply.exit_code, 0);
    QVERIFY2(apply.out.contains("Scale: changed (name)"), qPrintable(apply.out + apply.err));
    QCOMPARE(
        m_emulator->device_state(plc_mac).value("name").toString(), QStringLiteral("Press L3"));
    QCOMPARE(m_emulator->device_state(scale_mac).value("name").toString(), QStringLiteral("Silo"));
    // The pair the device keeps is its own, not the factory's.
    QCOMPARE(
        m_emulator->device_state(scale_mac).value("password").toString(), QStringLiteral("vesk42"));
    // The password never appears in any output, plain or JSON.
    for (const Process_run &run : { plan, apply })
        QVERIFY2(!(run.out + run.err).contains("vesk42"), qPrintable(run.out + run.err));
}

void TestCliPlan::credentials_file_that_others_can_read_is_refused()
{
    QVERIFY(start({ plc_device(), scale_device() }));
    const QString path = write_file("plant.csv", "hardware_address,name\n0a1b2c3d4e60,Silo\n");
    const QString pairs
        = write_file("pairs.csv", "hardware_address,user,password\n0a1b2c3d4e60,admin,vesk42\n");
    // Group and others may read the file, so it is refused before any pair is used.
    QVERIFY(QFile::setPermissions(
        pairs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const Process_run run = run_cli({ "apply", path, "--credentials", pairs, "--json" });
    QCOMPARE(run.exit_code, 3);
    QVERIFY2(run.err.contains(pairs + ": others than its owner may read or change it"),
        qPrintable(run.err));
    // Refusing the file shows nothing of its content.
    QVERIFY(!(run.out + run.err).contains("vesk42"));

    // A bad pair is named by its line, never shown.
    const QString long_pair = write_file(
        "long.csv", "hardware_address,user,password\n0a1b2c3d4e60,admin,secret-and-long\n");
    QVERIFY(QFile::setPermissions(long_pair, QFile::ReadOwner | QFile::WriteOwner));
    const Process_run bad = run_cli({ "plan", path, "--credentials", long_pair });
    QCOMPARE(bad.exit_code, 3);
    QVERIFY2(bad.err.contains(long_pair + ":2: Password is too long"), qPrintable(bad.err));
    QVERIFY(!bad.err.contains("secret-and-long"));
    QVERIFY(fence() != 0);
    // Both refusals come before the search, so the emulator logs no frames.
    QCOMPARE(m_emulator->frames_in().size(), 0);
}

// A plant where every kind of failure meets one device: each ends with its own result, the
// others are written, and the status is the worst.
void TestCliPlan::each_device_ends_with_its_own_result()
{
    const QString silent_mac = QStringLiteral("0a1b2c3d4e65");
    const QString slow_mac = QStringLiteral("0a1b2c3d4e66");
    // The silent device ignores commands, the slow one takes 600000 ms to restart after a settings
    // write, and the two twins share one hardware address at two IP addresses.
    QVERIFY(start({ plc_device(), scale_device(),
        device_changed(Emulator_process::device("192.168.1.65", silent_mac, "Silent"),
            { { "ignores_commands", true } }),
        device_changed(Emulator_process::device("192.168.1.66", slow_mac, "Slow"),
            { { "settings_restart_ms", 600000 } }),
        Emulator_process::device("192.168.1.80", first_twin_mac, "Twin A"),
        Emulator_process::device("192.168.1.81", first_twin_mac, "Twin B") }));
    const QString path = write_file("plant.csv",
        "hardware_address,name\n0a1b2c3d4e5f,Press L3\n0a1b2c3d4e60,Silo\n0a1b2c3d4e65,Gate\n"
        "0a1b2c3d4e66,Kiln\n"
            + first_twin_mac.toUtf8() + ",Twin\n" + missing_mac.toUtf8() + ",Ghost\n");
    const Process_run plan = run_cli({ "plan", path });
    QCOMPARE(plan.exit_code, 3); // the worst: the twins are never written
    const Process_run apply = run_cli({ "apply", path, "--yes", "--wait", "1", "--json" });
    QCOMPARE(apply.exit_code, 4); // the worst: written but not confirmed
    const QMap<QString, QJsonObject> devices = devices_by_mac(json_object(apply.out));
    // "not confirmed" for the slow device because its 600000 ms restart outlasts --wait 1; the
    // twins are "not written" because one address names two devices.
    const QMap<QString, QString> expected {
        { plc_mac, "changed" },
        { scale_mac, "refused" },
        { silent_mac, "did not answer" },
        { slow_mac, "not confirmed" },
        { first_twin_mac, "not written" },
        { missing_mac, "not found" },
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(devices.value(display_mac(it.key())).value("result").toString(), it.value());
    QVERIFY(fence() != 0);
    // Two settings frames in all, one to the PLC and one to the slow device; none went to the
    // scale, the silent device, the twins or the missing one.
    QCOMPARE(frames_with_code(*m_emulator, settings_code), 2);
    QCOMPARE(frames_to(*m_emulator, settings_code, plc_mac), 1);
    QCOMPARE(frames_to(*m_emulator, settings_code, slow_mac), 1);
}

QTEST_GUILESS_MAIN(TestCliPlan)
#include "tst_cli_plan.moc"
