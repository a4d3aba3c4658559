// The plan reader in-process: what each form of CSV and JSON a spreadsheet or a script
// writes gives, device by device, and the line a refusal names. The commands that use it
// are tested as processes in tst_cli_plan.
#include "device_failure.h"
#include "plan_file.h"

#include <QtTest>

namespace {

// Every refusal message begins with this name, as in "plant.csv:2: ...".
const QString source = QStringLiteral("plant.csv");

// One planned device as a line of text, for comparing: unset values are "-".
QString device_text(const Planned_device &d)
{
    // An unset value gives "-", a QString is used as it is, a bool gives "dhcp" for true and
    // "static" for false, and any other value is printed as a decimal number.
    const auto text = [](const auto &value) {
        if (!value)
            return QStringLiteral("-");
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            return *value;
        else if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, bool>)
            return *value ? QStringLiteral("dhcp") : QStringLiteral("static");
        else
            return QString::number(*value);
    };
    // The format is hardware_hex@line followed by name, allocation, address, mask, gateway, baud
    // rate, flow index and mode index, in that order.
    return QStringLiteral("%1@%2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(d.hardware_hex)
        .arg(d.line)
        .arg(text(d.name), text(d.dhcp), text(d.address), text(d.subnet_mask),
            text(d.default_gateway), text(d.baud_rate), text(d.flow_index), text(d.mode_index));
}

} // namespace

class TestPlanFile : public QObject
{
    Q_OBJECT

private slots:
    void reads_every_form_data();
    void reads_every_form();
    void names_the_line_of_a_refusal_data();
    void names_the_line_of_a_refusal();
};

void TestPlanFile::reads_every_form_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("devices");
    // In the export row, "hardware" becomes flow index 1 and "tcp-server" becomes mode index 3.
    QTest::newRow("export's CSV") << QByteArray(
        "hardware_address,name,ip_allocation,address,subnet_mask,default_gateway,"
        "baud_rate,flow_control,work_mode\n"
        "0A-1B-2C-3D-4E-5F,Line 3,static,192.168.1.50,255.255.255.0,192.168.1.1,"
        "9600,hardware,tcp-server\n")
                                  << QStringList {
                                         "0a1b2c3d4e5f@2 Line 3 static 192.168.1.50 255.255.255.0 "
                                         "192.168.1.1 9600 1 3"
                                     };
    QTest::newRow("rate and mode outside the lists, as export prints them")
        << QByteArray("hardware_address,baud_rate,work_mode\n0a1b2c3d4e5f,57600,7\n")
        << QStringList { "0a1b2c3d4e5f@2 - - - - - 57600 - 7" };
    QTest::newRow("leading zeros are decimal, words any case")
        << QByteArray("HARDWARE_ADDRESS,Address,ip_allocation,flow_control\n"
                      "0a1b2c3d4e5f,010.001.002.003,STATIC,RS485\n")
        << QStringList { "0a1b2c3d4e5f@2 - static 10.1.2.3 - - - 2 -" };
    QTest::newRow("CR line ends, a quoted line end: rows keep their first line")
        << QByteArray("hardware_address,name\r\"0a1b2c3d4e5f\r\",Press\r0a1b2c3d4e60,Drill\r")
        << QStringList { "0a1b2c3d4e5f@2 Press - - - - - - -",
               "0a1b2c3d4e60@4 Drill - - - - - - -" };
    QTest::newRow("sep= line and semicolons")
        << QByteArray("sep=;\nhardware_address;name\n0a1b2c3d4e5f;\"a;b\"\n")
        << QStringList { "0a1b2c3d4e5f@3 a;b - - - - - - -" };
    QTest::newRow("tabs, a quote in a quoted cell")
        << QByteArray("hardware_address\tname\n0a1b2c3d4e5f\t\"Line \"\"3\"\"\"\n")
        << QStringList { "0a1b2c3d4e5f@2 Line \"3\" - - - - - - -" };
    // Name " Press " keeps both spaces, so the expected text has two spaces on each side of it.
    QTest::newRow("a name keeps its spaces, other cells are trimmed")
        << QByteArray("hardware_address,name,address\n 0a1b2c3d4e5f , Press , 10.0.0.5 \n")
        << QStringList { "0a1b2c3d4e5f@2  Press  - 10.0.0.5 - - - - -" };
    QTest::newRow("with DHCP, one address may be planned twice")
        << QByteArray("hardware_address,ip_allocation,address\n0a1b2c3d4e5f,dhcp,10.0.0.5\n"
                      "0a1b2c3d4e60,dhcp,10.0.0.5\n")
        << QStringList { "0a1b2c3d4e5f@2 - dhcp 10.0.0.5 - - - - -",
               "0a1b2c3d4e60@3 - dhcp 10.0.0.5 - - - - -" };
    QTest::newRow("JSON with its objects' lines")
        << QByteArray("\xEF\xBB\xBF[\n  {\"hardware_address\": \"0a:1b:2c:3d:4e:5f\", "
                      "\"name\": \"{[\\\"\"},\n\n  {\n \"hardware_address\": \"0a1b2c3d4e60\", "
                      "\"baud_rate\": 115200, \"address\": null}\n]")
        << QStringList { "0a1b2c3d4e5f@2 {[\" - - - - - - -",
               "0a1b2c3d4e60@4 - - - - - 115200 - -" };
}

void TestPlanFile::reads_every_form()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, devices);
    QStringList read;
    // The whole list is compared, so both the order and the number of devices must match.
    for (const Planned_device &device : read_plan(content, source).devices)
        read.append(device_text(device));
    QCOMPARE(read, devices);
}

void TestPlanFile::names_the_line_of_a_refusal_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("a header cell without a name")
        << QByteArray("hardware_address,,name\n") << "plant.csv:1: a column without a name";
    QTest::newRow("a column twice") << QByteArray("hardware_address,Name,name\n")
                                    << "plant.csv:1: column \"name\" is there twice";
    QTest::newRow("after a quoted line end") << QByteArray(
        "hardware_address,name\n\"0a1b2c3d4e5f\n\",a\n0a1b2c3d4e60,x\"y\n"
        "0a1b2c3d4e61,bootp,z\n") << "plant.csv:5: 3 cells, more than the 2 columns";
    QTest::newRow("text after a closing quote")
        << QByteArray("hardware_address,name\n0a1b2c3d4e5f,\"a\"b\n")
        << "plant.csv:2: text after the closing quote";
    QTest::newRow("a rate that is no number")
        << QByteArray("hardware_address,baud_rate\n0a1b2c3d4e5f,+9600\n")
        << "plant.csv:2: baud_rate \"+9600\": not a rate";
    QTest::newRow("JSON array of numbers") << QByteArray("[\n1\n]")
                                           << "plant.csv:2: item 1 is "
                                              "not an object";
    // A byte order mark and one line end alone count as empty, and that message carries no line
    // number.
    QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF\r\n") << "plant.csv: empty";
}

void TestPlanFile::names_the_line_of_a_refusal()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // read_plan must throw a Device_failure of kind bad_value. The message is matched only as a
    // prefix, and on a mismatch the actual text is printed.
    try {
        read_plan(content, source);
        QFAIL("the plan was taken");
    } catch (const Device_failure &failure) {
        QCOMPARE(failure.kind(), Device_failure::Kind::bad_value);
        QVERIFY2(failure.message().startsWith(message), qPrintable(failure.message()));
    }
}

QTEST_GUILESS_MAIN(TestPlanFile)
#include "tst_plan_file.moc"
