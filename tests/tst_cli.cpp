// vesk-finder-cli as a user runs it, as a separate process against emulated devices: the
// help, input that must be refused before anything is sent, the three list formats, show,
// and how a device that is missing, shared or refusing the default pair is reported. The
// writes are in tst_cli_writes.
#include "emulator_process.h"
#include "tst_cli_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const QString absent_ip = QStringLiteral("192.168.1.99");

// Two devices on one address; the second answers every search twice.
QJsonArray twin_devices()
{
    return { Emulator_process::device(shared_ip, first_twin_mac, QStringLiteral("Twin A")),
        device_changed(Emulator_process::device(
                           shared_ip, second_twin_mac, QString::fromUtf8("K\xc3\xb6ln, \"Ost\"")),
            { { "discovery_replies", 2 } }) };
}

// Each device as a list line: address, name, hardware address.
using Device_rows = QList<QStringList>;

// Turns the objects of a JSON array into rows of the address, name and hardware_address values. A
// missing key gives an empty string, so that row then fails the comparison instead of being
// skipped.
Device_rows rows_of_json_array(const QJsonArray &array)
{
    Device_rows rows;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        rows.append({ object.value("address").toString(), object.value("name").toString(),
            object.value("hardware_address").toString() });
    }
    return rows;
}

// Columns are set apart by at least two spaces; a name may hold single ones.
Device_rows rows_of_text(const QString &text)
{
    Device_rows rows;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype name_start = line.indexOf(u' ');
        // The + 1 skips the last space itself, so mid() starts on the first character of the
        // hardware address.
        const qsizetype mac_start = line.lastIndexOf(u' ') + 1;
        rows.append({ line.left(name_start), line.mid(name_start, mac_start - name_start).trimmed(),
            line.mid(mac_start) });
    }
    return rows;
}

// An empty result on any failure makes the QCOMPARE in list_formats fail, because the expected
// rows are never empty.
Device_rows rows_of_json(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An object or a parse error is refused here; only a top-level array counts as a device list.
    if (!document.isArray())
        return {};
    // A second reader as well, so that the output is JSON by more than Qt's opinion.
    if (run_python({ "-m", "json.tool" }, text.toUtf8()).exit_code != 0)
        return {};
    return rows_of_json_array(document.array());
}

// Read by Python's csv module, header line included; handed back as JSON.
Device_rows rows_of_csv(const QString &text)
{
    const Process_run python
        = run_python({ "-c",
                         "import csv, json, sys\n"
                         "reader = csv.reader(sys.stdin)\n"
                         "header = next(reader)\n"
                         "assert header == ['address', 'name', 'hardware_address'], header\n"
                         "rows = [dict(zip(header, row)) for row in reader]\n"
                         "json.dump(rows, sys.stdout)\n" },
            text.toUtf8());
    if (python.exit_code != 0)
        return {};
    return rows_of_json_array(QJsonDocument::fromJson(python.out.toUtf8()).array());
}

} // namespace

// Runs vesk-finder-cli as a child process against Emulator_process devices. Each slot that has a
// matching _data slot runs once per row that the _data slot adds, through QTest's data-driven
// columns.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void help_data();
    void help();
    void bad_input_sends_nothing_data();
    void bad_input_sends_nothing();
    void impossible_settings_are_not_written_data();
    void impossible_settings_are_not_written();
    void failure_with_json_prints_json();
    void cloned_hardware_address_is_never_written_data();
    void cloned_hardware_address_is_never_written();
    void read_answered_twice_tells_of_two_devices();
    void rates_and_modes_outside_the_lists_are_shown_and_kept_data();
    void rates_and_modes_outside_the_lists_are_shown_and_kept();

    void list_formats_data();
    void list_formats();
    void show_reads_the_settings_data();
    void show_reads_the_settings();
    void show_prints_labelled_lines();
    void device_not_there_data();
    void device_not_there();
    void credentials_refused_data();
    void credentials_refused();
    void silence_is_not_told_as_a_refusal();
    void password_without_a_user_is_not_dropped_silently();
    void taken_discovery_port_is_told_with_its_remedy();
    void shared_address_data();
    void shared_address();

private:
    std::unique_ptr<Emulator_process> start(const QJsonArray &devices);
};

// Every test talks to emulated devices over the network, so outside a private namespace the whole
// class is skipped rather than failed. python3 is required because the JSON and CSV checks call
// it.
void TestCli::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
    QVERIFY2(!QStandardPaths::findExecutable("python3").isEmpty(),
        "python3 reads the JSON and CSV output; install it");
}

// A null result means the emulator did not start; each test's QVERIFY(emulator) then fails it
// before the CLI is run.
std::unique_ptr<Emulator_process> TestCli::start(const QJsonArray &devices)
{
    auto emulator = std::make_unique<Emulator_process>(devices);
    return emulator->started() ? std::move(emulator) : nullptr;
}

// Each row gives the arguments and the text that must appear on the first line of stdout, which
// starts with "Usage: ". The last row shows that -h wins even when a device address comes before
// it.
void TestCli::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");

    // QCommandLineParser's usage line: the program as it was started, its options, then
    // the synopsis.
    QTest::newRow("tool") << QStringList { "--help" }
                          << "vesk-finder-cli [options] COMMAND [ARGUMENTS] [OPTIONS]";
    QTest::newRow("help command") << QStringList { "help", "set" }
                                  << "vesk-finder-cli [options] set DEVICE [--dhcp | --static]";
    QTest::newRow("command --help")
        << QStringList { "assign", "--help" } << "vesk-finder-cli [options] assign --from A";
    QTest::newRow("command -h, other arguments ignored") << QStringList { "factory-reset",
        "192.168.1.50", "-h" } << "vesk-finder-cli [options] factory-reset DEVICE --yes";
}

// Help must exit with 0 and write only to stdout. section(u'\n', 0, 0) takes the first line, so
// the usage must be on that line and not anywhere later.
void TestCli::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.out.startsWith("Usage: ") && run.out.section(u'\n', 0, 0).contains(usage),
        qPrintable(run.out));
    QVERIFY(run.err.isEmpty());
    // Every help states the exit codes that scripts go by.
    for (const char *code : { "0  done", "1  device not found", "2  credentials refused",
             "3  bad input", "4  written but not confirmed" })
        QVERIFY2(run.out.contains(QLatin1String(code)), code);
}

// Rows of arguments and environment that the tool must refuse with exit status 3 before it sends
// anything. The file column holds the contents written to the path that replaces a FILE argument,
// and the named column holds text the one-line error must contain.
void TestCli::bad_input_sends_nothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("file"); // written to FILE, when the arguments name it
    QTest::addColumn<QString>("named"); // the bad value the message must name

    const QString ip = plc_ip;
    const QStringList none;
    const QByteArray no_file;
    QTest::newRow("no command") << QStringList {} << none << no_file << "no command";
    QTest::newRow("unknown command")
        << QStringList { "frobnicate" } << none << no_file << "frobnicate";
    QTest::newRow("unknown option") << QStringList { "list", "--all" } << none << no_file << "all";
    // Each check's own table of values is in tst_cli_input_checks; these rows show that the
    // commands apply the checks and send nothing.
    QTest::newRow("two devices for show")
        << QStringList { "show", ip, scale_ip } << none << no_file << "2 given";
    QTest::newRow("address of three parts")
        << QStringList { "show", "192.168.1" } << none << no_file << "192.168.1";
    QTest::newRow("octet above 255")
        << QStringList { "set", ip, "--ip", "192.168.1.256" } << none << no_file << "192.168.1.256";
    QTest::newRow("gateway of 999")
        << QStringList { "set", ip, "--gateway", "999.1.1.1" } << none << no_file << "999.1.1.1";
    QTest::newRow("mask of zeros")
        << QStringList { "set", ip, "--mask", "0.0.0.0" } << none << no_file << "0.0.0.0";
    QTest::newRow("empty name") << QStringList { "set", ip, "--name", "" } << none << no_file
                                << "--name";
    QTest::newRow("mask with a gap")
        << QStringList { "set", ip, "--mask", "255.0.255.0" } << none << no_file << "255.0.255.0";
    // The row name counts 15 characters in 18 bytes, so the name passes a character count and is
    // refused on its byte length.
    QTest::newRow("name of 15 characters and 18 bytes") << QStringList {
        "set", ip, "--name", QString::fromUtf8("Halle \xc3\xa4\xc3\xb6\xc3\xbc 12345")
    } << none << no_file << QString::fromUtf8("Halle \xc3\xa4\xc3\xb6\xc3\xbc 12345");
    QTest::newRow("name given twice")
        << QStringList { "set", ip, "--name", "A", "--name", "B" } << none << no_file << "--name";
    QTest::newRow("nothing to set")
        << QStringList { "set", ip } << none << no_file << "nothing to set";
    QTest::newRow("dhcp and an address")
        << QStringList { "set", ip, "--dhcp", "--ip", ip } << none << no_file << "--dhcp";
    QTest::newRow("baud 19200") << QStringList { "serial", ip, "--baud", "19200" } << none
                                << no_file << "19200";
    QTest::newRow("flow xon") << QStringList { "serial", ip, "--flow", "xon" } << none << no_file
                              << "xon";
    QTest::newRow("negative wait")
        << QStringList { "restart", ip, "--wait", "-1" } << none << no_file << "-1";
    QTest::newRow("factory reset without --yes")
        << QStringList { "factory-reset", ip } << none << no_file << "--yes";
    // VESK_PASSWORD is set here so that the row tests the length of the user name and not a
    // missing password.
    QTest::newRow("user name of 8 bytes")
        << QStringList { "show", ip, "--user", "operator" } << QStringList { "VESK_PASSWORD=x" }
        << no_file << "operator";
    QTest::newRow("empty password") << QStringList { "show", ip, "--user", "admin" }
                                    << QStringList { "VESK_PASSWORD=" } << no_file << "admin";
    QTest::newRow("new password too long")
        << QStringList { "credentials", ip }
        << QStringList { "VESK_NEW_USER=bob", "VESK_NEW_PASSWORD=much-too-long" } << no_file
        << "Password is too long";
    QTest::newRow("assign without --from")
        << QStringList { "assign", ip } << none << no_file << "--from";
    // The plc device is given twice, once as plc_mac and once in the dashed form 0A-1B-2C-3D-4E-5F
    // that show prints for it. The message names the second spelling.
    QTest::newRow("assign one device twice")
        << QStringList { "assign", "--from", "192.168.2.10", plc_mac, "0A-1B-2C-3D-4E-5F" } << none
        << no_file << "0A-1B-2C-3D-4E-5F";
    QTest::newRow("assign past the last address")
        << QStringList { "assign", "--from", "223.255.255.255", plc_mac, scale_mac } << none
        << no_file << "223.255.255.255";
    QTest::newRow("restore of a missing file")
        << QStringList { "restore", ip, "/nonexistent/backup.json" } << none << no_file
        << "/nonexistent/backup.json";
    // Valid JSON that is still no backup, so the row reaches the content check rather than the
    // parse error.
    QTest::newRow("restore of a file that is not a backup") << QStringList { "restore", ip,
        "FILE" } << none << QByteArray("{\"devices\": []}") << "not a backup";
    QTest::newRow("restore of a backup with a bad baud rate")
        << QStringList { "restore", ip, "FILE" } << none
        << QByteArray("{\"format\": \"vesk-finder-cli backup 1\", \"address\": "
                      "\"192.168.1.50\", \"ip_allocation\": \"static\", \"subnet_mask\": "
                      "\"255.255.255.0\", \"default_gateway\": \"192.168.1.1\", \"name\": "
                      "\"Line 3\", \"baud_rate\": -9600, \"flow_control\": \"none\", "
                      "\"work_mode\": \"udp\"}")
        << "-9600";
}

// Both devices are running, so a tool that sent anything would have someone to send to.
void TestCli::bad_input_sends_nothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, file);
    QFETCH(QString, named);
    const auto emulator = start({ plc_device(), scale_device() });
    QVERIFY(emulator);
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.json");
    QFile backup(path);
    // With an empty file column, the || short-circuits, so nothing is opened or written; close()
    // on the unopened file then does nothing.
    QVERIFY(file.isEmpty() || (backup.open(QIODevice::WriteOnly) && backup.write(file) > 0));
    backup.close();
    // The anchors replace only an argument that is exactly FILE, never one that merely contains
    // it.
    arguments.replaceInStrings(QRegularExpression("^FILE$"), path);

    const Process_run run = run_cli(arguments, environment);

    QCOMPARE(run.exit_code, 3);
    QVERIFY(run.out.isEmpty());
    // Exactly one newline on stderr means the refusal is a single line.
    QCOMPARE(run.err.count(u'\n'), 1);
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    // fence() must give a nonzero port before the emulator's records are read; lines_not_from then
    // must find none from any other port.
    const quint16 fence_port = fence();
    QVERIFY(fence_port != 0);
    const QList<QJsonObject> lines = lines_not_from(*emulator, fence_port);
    // lines.first() is only reached when the list is not empty, since the message expression is
    // evaluated even on success.
    QVERIFY2(
        lines.isEmpty(), lines.isEmpty() ? "" : QJsonDocument(lines.first()).toJson().constData());
}

// Values that only the device's other settings make impossible: the device is read, and
// nothing is written.
void TestCli::impossible_settings_are_not_written_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    const QString ip = plc_ip;
    QTest::newRow("network address") << QStringList { "set", ip, "--ip", "192.168.1.0" }
                                     << "network address of its subnet 192.168.1.0/24";
    QTest::newRow("broadcast address")
        << QStringList { "set", ip, "--ip", "192.168.1.255" } << "broadcast address";
    QTest::newRow("gateway is the device")
        << QStringList { "set", ip, "--gateway", ip } << "device's own address";
    QTest::newRow("gateway outside the subnet")
        << QStringList { "set", ip, "--gateway", "10.0.0.1" } << "outside the device's subnet";
    QTest::newRow("new subnet keeps the old gateway")
        << QStringList { "set", ip, "--ip", "10.4.3.21" } << "outside the device's subnet";
    QTest::newRow("assign into a new subnet without a gateway")
        << QStringList { "assign", "--from", "10.4.3.21", ip } << "give --gateway";
}

// Exit status 3 with the reason on stderr, and no frame with code 5 or 4 seen by the emulator
// after the fence.
void TestCli::impossible_settings_are_not_written()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const auto emulator = start({ plc_device(), scale_device() });
    QVERIFY(emulator);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, 3);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*emulator, 5), 0);
    QCOMPARE(frames_with_code(*emulator, 4), 0);
}

// With --json, even a failure is printed as a JSON object on stdout carrying exit_status and
// error. The regex's own warning text must not leak to stderr.
void TestCli::failure_with_json_prints_json()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    // A pattern that cannot be matched is bad input, not a warning on every match.
    const Process_run run = run_cli({ "show", "--all", "--name", "Line [z-a]", "--json" });
    QCOMPARE(run.exit_code, 3);
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(object.value("exit_status").toInt(), 3);
    QVERIFY2(object.value("error").toString().contains("[z-a]"), qPrintable(run.out));
    QVERIFY2(!run.err.contains("QRegularExpression"), qPrintable(run.err));

    // Asking for two output formats is bad input; the error still comes out as JSON and names
    // --csv.
    const Process_run both = run_cli({ "list", "--json", "--csv" });
    QCOMPARE(both.exit_code, 3);
    QVERIFY2(QJsonDocument::fromJson(both.out.toUtf8())
                 .object()
                 .value("error")
                 .toString()
                 .contains("--csv"),
        qPrintable(both.out));
}

// Every row, whether it names the device by hardware address, by address or through --all, must
// end with exit status 3.
void TestCli::cloned_hardware_address_is_never_written_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::newRow("set by hardware address")
        << QStringList { "set", "02b000000001", "--name", "One" } << 3;
    QTest::newRow("restart by address") << QStringList { "restart", "192.168.1.62" } << 3;
    QTest::newRow("serial of all")
        << QStringList { "serial", "--all", "--baud", "9600", "--yes" } << 3;
}

// Every frame names its device by hardware address alone, so both would obey one meant for
// either: such a device is refused, with both its addresses.
void TestCli::cloned_hardware_address_is_never_written()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    const auto emulator = start({
        Emulator_process::device("192.168.1.61", "02b000000001", "Clone A"),
        Emulator_process::device("192.168.1.62", "02b000000001", "Clone B"),
    });
    QVERIFY(emulator);
    const Process_run run = run_cli(arguments);
    QCOMPARE(run.exit_code, exit_code);
    QVERIFY2(run.err.contains("192.168.1.61 and 192.168.1.62"), qPrintable(run.err));
    QVERIFY(fence() != 0);
    for (int code : { 2, 3, 4, 5, 6 })
        QCOMPARE(frames_with_code(*emulator, code), 0);
}

// Two devices with one hardware address behind one address look like one to the search:
// the read that two blocks answer tells so, instead of "did not answer".
void TestCli::read_answered_twice_tells_of_two_devices()
{
    // Same address and same hardware address, so the search sees one device while a read gets two
    // replies.
    const auto emulator = start({
        Emulator_process::device("192.168.1.63", "02b000000002", "Twin A"),
        Emulator_process::device("192.168.1.63", "02b000000002", "Twin B"),
    });
    QVERIFY(emulator);
    const Process_run show = run_cli({ "show", "192.168.1.63" });
    QCOMPARE(show.exit_code, 3);
    QVERIFY2(show.err.contains("two devices answered the read"), qPrintable(show.err));
    // The set is refused like the show, and no frame with code 5 is sent.
    const Process_run set = run_cli({ "set", "192.168.1.63", "--name", "One" });
    QCOMPARE(set.exit_code, 3);
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*emulator, 5), 0);
}

// Each row sets one value on the device that the tool's input lists refuse: 19200 baud is refused
// as input in bad_input_sends_nothing. The row then gives the padded line show must print, serial
// arguments that leave that value out, and what the refusal must name.
void TestCli::rates_and_modes_outside_the_lists_are_shown_and_kept_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("serial_arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("19200 baud") << QJsonObject { { "baud", 19200 } } << "Baud rate:         19200"
                                << QStringList { "--flow", "hardware" } << "19200";
    QTest::newRow("work mode 7") << QJsonObject { { "work_mode", 7 } } << "Work mode:         7"
                                 << QStringList { "--baud", "9600" } << "work mode 7";
}

// What the device holds is shown as it is, and a serial write that would replace it
// without being told to is refused.
void TestCli::rates_and_modes_outside_the_lists_are_shown_and_kept()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, shown);
    QFETCH(QStringList, serial_arguments);
    QFETCH(QString, named);
    // device_changed applies the row's changes to the plc device, so every other setting keeps the
    // values show_reads_the_settings expects.
    const auto emulator = start({ device_changed(plc_device(), changes) });
    QVERIFY(emulator);
    const Process_run show = run_cli({ "show", plc_ip });
    QCOMPARE(show.exit_code, 0);
    QVERIFY2(show.out.contains(shown), qPrintable(show.out));

    // The serial write leaves out the odd value, so carrying out the write would replace it; the
    // write must exit 3 and no frame with code 6 may be sent.
    const Process_run serial = run_cli(QStringList { "serial", plc_ip } + serial_arguments);
    QCOMPARE(serial.exit_code, 3);
    QVERIFY2(serial.err.contains(named), qPrintable(serial.err));
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*emulator, 6), 0);
}

// format selects the parser: 0 for the plain columns, 1 for JSON, 2 for CSV.
void TestCli::list_formats_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("format");

    QTest::newRow("plain") << QStringList { "list" } << 0;
    QTest::newRow("json") << QStringList { "list", "--json" } << 1;
    QTest::newRow("csv") << QStringList { "list", "--csv" } << 2;
}

void TestCli::list_formats()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, format);
    // The twins go in first and the plc last, so an output that kept the answer order would fail
    // the address order below.
    QJsonArray devices = twin_devices();
    devices.append(scale_device());
    devices.append(plc_device());
    const auto emulator = start(devices);
    QVERIFY(emulator);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, 0);
    QVERIFY(run.err.isEmpty());
    // Every format is reduced to the same rows, so one expected list checks all three.
    const Device_rows rows = format == 0 ? rows_of_text(run.out)
        : format == 1                    ? rows_of_json(run.out)
                                         : rows_of_csv(run.out);
    // Once each, in address order, whatever the order of the answers.
    const Device_rows expected {
        { plc_ip, "Line 3", display_mac(plc_mac) },
        { scale_ip, "Scale", display_mac(scale_mac) },
        { shared_ip, "Twin A", display_mac(first_twin_mac) },
        { shared_ip, QString::fromUtf8("K\xc3\xb6ln, \"Ost\""), display_mac(second_twin_mac) },
    };
    QCOMPARE(rows, expected);
}

// The plc accepts the default login, so its rows pass no --user; the scale refuses it, as
// credentials_refused shows, so its rows log in as admin. The scale's hardware address is given
// dashed and with colons to show that both spellings find it.
void TestCli::show_reads_the_settings_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("login");
    QTest::addColumn<QJsonObject>("expected");

    const QJsonObject plc {
        { "address", plc_ip },
        { "hardware_address", display_mac(plc_mac) },
        { "name", "Line 3" },
        { "ip_allocation", "static" },
        { "subnet_mask", "255.255.255.0" },
        { "default_gateway", "192.168.1.1" },
        { "baud_rate", 9600 },
        { "flow_control", "hardware" },
        { "work_mode", "tcp-server" },
    };
    const QJsonObject scale {
        { "address", scale_ip },
        { "hardware_address", display_mac(scale_mac) },
        { "name", "Scale" },
        { "ip_allocation", "dhcp" },
        { "subnet_mask", "255.255.0.0" },
        { "default_gateway", "192.168.0.254" },
        { "baud_rate", 115200 },
        { "flow_control", "rs485" },
        { "work_mode", "httpd-client" },
    };
    const QStringList admin { "--user", "admin" };
    QTest::newRow("by address") << plc_ip << QStringList {} << plc;
    QTest::newRow("by bare hardware address") << plc_mac << QStringList {} << plc;
    QTest::newRow("by dashed hardware address") << "0A-1B-2C-3D-4E-60" << admin << scale;
    QTest::newRow("by hardware address with colons") << "0a:1b:2c:3d:4e:60" << admin << scale;
}

// VESK_PASSWORD is set on every row; without --user it only draws a warning, as
// password_without_a_user_is_not_dropped_silently checks.
void TestCli::show_reads_the_settings()
{
    QFETCH(QString, device);
    QFETCH(QStringList, login);
    QFETCH(QJsonObject, expected);
    const auto emulator = start({ plc_device(), scale_device() });
    QVERIFY(emulator);

    const Process_run run
        = run_cli(QStringList { "show", device, "--json" } + login, { "VESK_PASSWORD=vesk42" });

    QCOMPARE(run.exit_code, 0);
    // Comparing whole objects makes an extra or missing key fail, not just a wrong value.
    QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object(), expected);
    // A show is a read only: no frame with code 5 or 6 may reach the emulator.
    QCOMPARE(frames_with_code(*emulator, 5) + frames_with_code(*emulator, 6), 0);
}

// simplified() collapses the padding between label and value to one space, so this checks labels,
// order and values but not column widths.
void TestCli::show_prints_labelled_lines()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);

    const Process_run run = run_cli({ "show", plc_ip });

    QCOMPARE(run.exit_code, 0);
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.simplified();
    QCOMPARE(lines,
        QStringList({ "Address: 192.168.1.50", "Hardware address: 0A-1B-2C-3D-4E-5F",
            "Name: Line 3", "IP allocation: Static", "Subnet mask: 255.255.255.0",
            "Default gateway: 192.168.1.1", "Baud rate: 9600", "Flow control: Hardware",
            "Work mode: TCP Server" }));
}

// Each row must end with exit status 1, and its error must name what was not found: an absent
// address, an unknown hardware address, a silent device, or an empty network.
void TestCli::device_not_there_data()
{
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    const QJsonArray plc { plc_device() };
    QTest::newRow("show by address") << plc << QStringList { "show", absent_ip } << absent_ip;
    QTest::newRow("set by hardware address")
        << plc << QStringList { "set", "0a1b2c3d4e99", "--name", "X" } << "0a1b2c3d4e99";
    QTest::newRow("a silent device")
        << QJsonArray { device_changed(plc_device(), { { "silent", true } }) }
        << QStringList { "restart", plc_ip } << plc_ip;
    QTest::newRow("list with no device")
        << QJsonArray {} << QStringList { "list", "--json" } << "no device";
}

void TestCli::device_not_there()
{
    QFETCH(QJsonArray, devices);
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const auto emulator = start(devices);
    QVERIFY(emulator);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    // No frame at all may reach the emulator; a device that was never found must not be sent a
    // command.
    QVERIFY(emulator->frames_in().isEmpty());
}

// The scale accepts only admin with vesk42. The default pair is refused with or without
// VESK_PASSWORD, because the variable counts only together with --user; a wrong password is
// refused too, and only the right pair gives exit 0.
void TestCli::credentials_refused_data()
{
    QTest::addColumn<QStringList>("login");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exit_code");

    QTest::newRow("default pair") << QStringList {} << QStringList {} << 2;
    QTest::newRow("default pair, VESK_PASSWORD ignored without --user")
        << QStringList {} << QStringList { "VESK_PASSWORD=vesk42" } << 2;
    QTest::newRow("--user with a wrong password")
        << QStringList { "--user", "admin" } << QStringList { "VESK_PASSWORD=vesk43" } << 2;
    QTest::newRow("--user with the password in VESK_PASSWORD")
        << QStringList { "--user", "admin" } << QStringList { "VESK_PASSWORD=vesk42" } << 0;
}

void TestCli::credentials_refused()
{
    QFETCH(QStringList, login);
    QFETCH(QStringList, environment);
    QFETCH(int, exit_code);
    const auto emulator = start({ scale_device() });
    QVERIFY(emulator);

    const Process_run run = run_cli(QStringList { "show", scale_ip } + login, environment);

    QCOMPARE(run.exit_code, exit_code);
    // The device name appears only on success, and the refusal text only with exit status 2, so
    // neither leaks into the other case.
    QCOMPARE(run.out.contains("Scale"), exit_code == 0);
    QCOMPARE(run.err.contains("refused user"), exit_code == 2);
}

// A device that answers the search but never a read is told apart from one that refuses:
// another exit status, and no advice to log in.
void TestCli::silence_is_not_told_as_a_refusal()
{
    // ignores_commands lets the device answer the search but never a read, so it must end with
    // exit status 1, not the 2 of a refusal.
    const auto emulator
        = start({ device_changed(scale_device(), { { "ignores_commands", true } }) });
    QVERIFY(emulator);

    const Process_run run = run_cli({ "show", scale_ip });

    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("did not answer the read"), qPrintable(run.err));
    QVERIFY(!run.err.contains("refused"));
}

// A password meant for the device must not vanish without a word: the tool says it logs in
// with the factory pair instead.
void TestCli::password_without_a_user_is_not_dropped_silently()
{
    const auto emulator = start({ plc_device() });
    QVERIFY(emulator);
    // The warning must name the variable but must never echo the password's value.
    const Process_run run = run_cli({ "show", plc_ip }, { "VESK_PASSWORD=secret" });
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(run.err.contains("VESK_PASSWORD is set but --user is not"), qPrintable(run.err));
    QVERIFY2(!run.err.contains("secret"), qPrintable(run.err));
}

void TestCli::taken_discovery_port_is_told_with_its_remedy()
{
    const auto emulator = start({ scale_device() });
    QVERIFY(emulator);
    // The socket binds the discovery port without sharing and holds it for the whole run, so the
    // tool cannot bind it and must report port 4244 with its remedy and exit status 1.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 4244, QAbstractSocket::DontShareAddress));

    const Process_run run = run_cli({ "list" });

    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("port 4244") && run.err.contains("close the other device tool"),
        qPrintable(run.err));
}

// Rows: by address both twins match, so the tool must refuse with exit status 3 and name a twin's
// hardware address. By one twin's hardware address, bare or as display_mac gives it, show succeeds
// and prints that twin's name.
void TestCli::shared_address_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("output");

    QTest::newRow("show by address")
        << QStringList { "show", shared_ip } << 3 << display_mac(second_twin_mac);
    QTest::newRow("set by address writes nothing")
        << QStringList { "set", shared_ip, "--name", "Twin C" } << 3 << display_mac(first_twin_mac);
    QTest::newRow("show the first by hardware address")
        << QStringList { "show", first_twin_mac } << 0 << "Twin A";
    QTest::newRow("show the second by hardware address") << QStringList { "show",
        display_mac(second_twin_mac) } << 0 << QString::fromUtf8("K\xc3\xb6ln, \"Ost\"");
}

void TestCli::shared_address()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, output);
    const auto emulator = start(twin_devices());
    QVERIFY(emulator);

    const Process_run run = run_cli(arguments);

    QCOMPARE(run.exit_code, exit_code);
    // The text is looked for on stdout on success and on stderr on refusal; the failure message
    // always prints stderr.
    QVERIFY2((exit_code == 0 ? run.out : run.err).contains(output), qPrintable(run.err));
    if (exit_code == 3)
        QVERIFY(run.err.contains("hardware address"));
    // Even the set row must send no frame with code 5.
    QCOMPARE(frames_with_code(*emulator, 5), 0);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
