// A backup's content as restore reads it: a backup the tool wrote comes back as the record it
// holds, and a value the tool would not take from a user is refused, naming the file and the
// key, before any device is asked anything.
#include "backup_file.h"
#include "device_failure.h"
#include "settings_record.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Passed as the file name; every refusal message must begin with "plc.json: ".
const QString source = QStringLiteral("plc.json");

// A backup as vesk-finder-cli backup writes it.
QJsonObject written_backup()
{
    return QJsonObject {
        { "address", "192.168.1.50" },
        { "baud_rate", 9600 },
        { "default_gateway", "192.168.1.1" },
        { "flow_control", "none" },
        { "format", "vesk-finder-cli backup 1" },
        { "hardware_address", "0A-1B-2C-3D-4E-5F" },
        { "ip_allocation", "static" },
        { "name", "Line 3 PLC" },
        { "subnet_mask", "255.255.255.0" },
        { "work_mode", "tcp-server" },
    };
}

// The written backup with one key changed, or removed when the value is undefined.
QByteArray changed_backup(const QString &key, const QJsonValue &value)
{
    // An undefined value removes the key, which the "missing" row relies on.
    QJsonObject backup = written_backup();
    if (value.isUndefined())
        backup.remove(key);
    else
        backup.insert(key, value);
    return QJsonDocument(backup).toJson();
}

} // namespace

class TestBackupFile : public QObject
{
    Q_OBJECT

private slots:
    void written_backup_is_read_back();
    void hardware_address_data();
    void hardware_address();
    void refused_data();
    void refused();
};

void TestBackupFile::written_backup_is_read_back()
{
    const Settings_record record
        = read_backup_content(QJsonDocument(written_backup()).toJson(), source);
    QCOMPARE(record.address, QStringLiteral("192.168.1.50"));
    // The hardware address comes back as lower-case hex with no separators.
    QCOMPARE(record.hardware_hex, QStringLiteral("0a1b2c3d4e5f"));
    QCOMPARE(record.name, QStringLiteral("Line 3 PLC"));
    QCOMPARE(record.baud_rate, 9600u);
    // The work mode "tcp-server" in the written backup is expected to read back as mode index 3.
    QCOMPARE(record.mode_index, 3);
    // Writes the record out with backup_to_json and reads it back, checking that the name survives
    // the round trip.
    QCOMPARE(read_backup_content(QJsonDocument(backup_to_json(record)).toJson(), source).name,
        record.name);
}

void TestBackupFile::hardware_address_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("hardware_hex");

    QTest::newRow("dashes") << QJsonValue("0A-1B-2C-3D-4E-5F") << "0a1b2c3d4e5f";
    QTest::newRow("colons") << QJsonValue("0a:1b:2c:3d:4e:5f") << "0a1b2c3d4e5f";
    QTest::newRow("bare digits") << QJsonValue("0A1B2C3D4E5F") << "0a1b2c3d4e5f";
    // An empty address and a missing one both read as empty hex rather than being refused.
    QTest::newRow("empty") << QJsonValue("") << "";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "";
}

void TestBackupFile::hardware_address()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, hardware_hex);
    QCOMPARE(read_backup_content(changed_backup("hardware_address", value), source).hardware_hex,
        hardware_hex);
}

void TestBackupFile::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named");

    // The text of the format line alone, not wrapped in a JSON object, must still be refused.
    QTest::newRow("not JSON") << QByteArray("vesk-finder-cli backup 1") << "not a JSON object";
    QTest::newRow("another format")
        << changed_backup("format", "vesk-finder-cli backup 2") << "not a backup written by";
    // One byte over backup_file_limit, all spaces, so its size is the only reason for refusal.
    QTest::newRow("too large") << QByteArray(backup_file_limit + 1, ' ') << "too large";
    QTest::newRow("multicast address")
        << changed_backup("address", "224.0.0.1") << "\"address\" \"224.0.0.1\"";
    // A leading sign is refused, although the rest is a valid baud rate.
    QTest::newRow("baud with a sign") << changed_backup("baud_rate", "+9600") << "\"baud_rate\"";
    QTest::newRow("hardware address of a seventh pair")
        << changed_backup("hardware_address", "0A-1B-2C-3D-4E-5F-60") << "\"hardware_address\"";
    QTest::newRow("hardware address of a non-hex digit")
        << changed_backup("hardware_address", "0A-1B-2C-3D-4E-5G") << "\"hardware_address\"";
    // A trailing newline is refused, so the whole string must match, not just a prefix.
    QTest::newRow("hardware address with a final newline")
        << changed_backup("hardware_address", "0a1b2c3d4e5f\n") << "\"hardware_address\"";
    // A number is refused where a string is expected, even though it is a valid JSON value.
    QTest::newRow("hardware address as a number")
        << changed_backup("hardware_address", 12) << "\"hardware_address\"";
}

void TestBackupFile::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    try {
        read_backup_content(content, source);
        QFAIL("accepted");
    } catch (const Device_failure &failure) {
        QCOMPARE(failure.kind(), Device_failure::Kind::bad_value);
        QVERIFY2(failure.message().startsWith(source + ": "), qPrintable(failure.message()));
        QVERIFY2(failure.message().contains(named), qPrintable(failure.message()));
    }
}

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backup_file.moc"
