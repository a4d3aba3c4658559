// vesk-finder-cli's backups as files, as a process against the emulator: a round trip of an
// unchanged plant changes nothing, a file is written only inside its folder and never through
// a link, a bad file spoils only its own device's restore, and nothing waits on a FIFO.

#include "emulator_process.h"
#include "tst_cli_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// The tests expect backup --all to name each file after a bare hardware address plus .json, so
// these strings also give the file names.
const QString first_ip = QStringLiteral("192.168.5.11");
const QString first_mac = QStringLiteral("02c000000001");
const QString second_ip = QStringLiteral("192.168.5.12");
const QString second_mac = QStringLiteral("02c000000002");

// One device with a work mode outside the lists and a name that is not UTF-8, one at a rate
// outside them: what a plant may hold that the tool cannot express in its words.
QJsonArray odd_plant()
{
    QJsonObject first = device_changed(Emulator_process::device(first_ip, first_mac, "x"),
        { { "work_mode", 7 }, { "name_hex", "4c696e65ff33000000000000000000ff" } });
    first.remove("name");
    return {
        first,
        device_changed(
            Emulator_process::device(second_ip, second_mac, "Second"), { { "baud", 19200 } }),
    };
}

// An unreadable file gives an empty string, so the contains() checks fail instead of the test
// stopping.
QString read_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// True only when the file opened and every byte was written.
bool write_text(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Keys are made bare and lowercase so they match the constants: "02-C0-00-00-00-01" becomes
// "02c000000001". A missing or unparsable output gives an empty map, and value() on it then
// returns an empty string that fails the comparisons.
QMap<QString, QString> results_by_mac(const QString &json)
{
    QMap<QString, QString> results;
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject object = value.toObject();
        results.insert(object.value("hardware_address").toString().remove('-').toLower(),
            object.value("result").toString());
    }
    return results;
}

} // namespace

class TestCliFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void round_trip_of_an_unchanged_plant_writes_nothing();
    void restore_brings_back_bytes_the_lists_cannot_name();
    void backup_never_writes_through_a_link();
    void bad_file_spoils_only_its_own_device();
    void restore_from_a_missing_folder_is_bad_input();
    void fifo_and_oversized_files_are_refused_without_waiting();
    void assign_refuses_an_address_another_device_holds();
    void every_result_has_the_same_keys();

private:
    std::unique_ptr<Emulator_process> start(const QJsonArray &devices);
};

void TestCliFiles::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("needs a private network namespace (run through ctest or tests/run-in-netns)");
}

std::unique_ptr<Emulator_process> TestCliFiles::start(const QJsonArray &devices)
{
    auto emulator = std::make_unique<Emulator_process>(devices);
    return emulator->started() ? std::move(emulator) : nullptr;
}

// The backup must keep the raw name bytes and the odd work mode and rate. Restoring an unchanged
// plant must then report "nothing was written" once for each of the two devices and send no frame
// with code 4, 5 or 6.
void TestCliFiles::round_trip_of_an_unchanged_plant_writes_nothing()
{
    const auto emulator = start(odd_plant());
    QVERIFY(emulator);
    QTemporaryDir folder;
    QCOMPARE(run_cli({ "backup", "--all", folder.path() }).exit_code, 0);
    const QString backup = read_text(folder.filePath(first_mac + ".json"));
    QVERIFY2(
        backup.contains("\"name_hex\": \"4c696e65ff33000000000000000000ff\""), qPrintable(backup));
    QVERIFY2(backup.contains("\"work_mode\": \"7\""), qPrintable(backup));
    QVERIFY2(read_text(folder.filePath(second_mac + ".json")).contains("19200"),
        qPrintable(read_text(folder.filePath(second_mac + ".json"))));

    const Process_run restore
        = run_cli({ "restore", "--all", folder.path(), "--yes", "--wait", "1" });
    QCOMPARE(restore.exit_code, 0);
    QCOMPARE(restore.out.count("nothing was written"), 2);
    QVERIFY(fence() != 0);
    for (int code : { 4, 5, 6 })
        QCOMPARE(frames_with_code(*emulator, code), 0);
}

// A single-device backup goes to stdout and is saved by the test. After a rename, a restore must
// bring back work mode 7 without any code-6 frame, and a fresh backup must equal the saved one
// character for character, the name bytes included.
void TestCliFiles::restore_brings_back_bytes_the_lists_cannot_name()
{
    const auto emulator = start(odd_plant());
    QVERIFY(emulator);
    QTemporaryDir folder;
    const QString path = folder.filePath("first.json");
    const Process_run backup = run_cli({ "backup", first_ip });
    QCOMPARE(backup.exit_code, 0);
    QVERIFY(write_text(path, backup.out.toUtf8()));
    QCOMPARE(run_cli({ "set", first_ip, "--name", "Renamed", "--wait", "1" }).exit_code, 0);

    const Process_run restore = run_cli({ "restore", first_ip, path, "--wait", "2" });
    QCOMPARE(restore.exit_code, 0);
    const QJsonObject state = emulator->device_state(first_mac);
    QCOMPARE(state.value("work_mode").toInt(), 7);
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*emulator, 6), 0); // the serial settings were never changed
    QCOMPARE(run_cli({ "backup", first_ip }).out, backup.out);
}

// The first device's file is a symbolic link to a file in another folder, and the second's is a
// directory. Both devices must fail, the linked file must keep "keep me", and the run must end
// with exit status 3.
void TestCliFiles::backup_never_writes_through_a_link()
{
    const auto emulator = start(odd_plant());
    QVERIFY(emulator);
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("precious");
    QVERIFY(write_text(target, "keep me"));
    QVERIFY(QFile::link(target, folder.filePath(first_mac + ".json")));
    QVERIFY(QDir(folder.path()).mkdir(second_mac + ".json"));

    const Process_run run = run_cli({ "backup", "--all", folder.path(), "--json" });

    QCOMPARE(run.exit_code, 3);
    QCOMPARE(read_text(target), QStringLiteral("keep me"));
    const QMap<QString, QString> results = results_by_mac(run.out);
    QCOMPARE(results.value(first_mac), QStringLiteral("failed"));
    QCOMPARE(results.value(second_mac), QStringLiteral("failed"));
    QVERIFY2(run.out.contains("symbolic link"), qPrintable(run.out));
}

// The first file is broken JSON, and the third device's file is replaced by a copy of the second's
// backup. The second device is renamed so that its own restore has something to undo.
void TestCliFiles::bad_file_spoils_only_its_own_device()
{
    QJsonArray devices = odd_plant();
    devices.append(Emulator_process::device("192.168.5.13", "02c000000003", "Third"));
    const auto emulator = start(devices);
    QVERIFY(emulator);
    QTemporaryDir folder;
    QCOMPARE(run_cli({ "backup", "--all", folder.path() }).exit_code, 0);
    // One file is no backup; another is the backup of another device.
    QVERIFY(write_text(folder.filePath(first_mac + ".json"), "{ not json"));
    QVERIFY(QFile::remove(folder.filePath("02c000000003.json")));
    QVERIFY(
        QFile::copy(folder.filePath(second_mac + ".json"), folder.filePath("02c000000003.json")));
    QCOMPARE(run_cli({ "set", second_ip, "--name", "Moved", "--wait", "1" }).exit_code, 0);

    const Process_run run
        = run_cli({ "restore", "--all", folder.path(), "--yes", "--wait", "2", "--json" });

    // Only the second device is restored, to "Second". The third keeps "Third", so another
    // device's backup was not applied to it.
    QCOMPARE(run.exit_code, 3);
    const QMap<QString, QString> results = results_by_mac(run.out);
    QCOMPARE(results.value(first_mac), QStringLiteral("failed"));
    QCOMPARE(results.value("02c000000003"), QStringLiteral("failed"));
    QCOMPARE(results.value(second_mac), QStringLiteral("done"));
    QCOMPARE(emulator->device_state(second_mac).value("name").toString(), QStringLiteral("Second"));
    QCOMPARE(
        emulator->device_state("02c000000003").value("name").toString(), QStringLiteral("Third"));
}

// A folder that does not exist is refused with exit status 3 before any frame reaches the
// emulator.
void TestCliFiles::restore_from_a_missing_folder_is_bad_input()
{
    const auto emulator = start(odd_plant());
    QVERIFY(emulator);
    const Process_run run = run_cli({ "restore", "--all", "/nonexistent/backups", "--yes" });
    QCOMPARE(run.exit_code, 3);
    QVERIFY2(run.err.contains("/nonexistent/backups"), qPrintable(run.err));
    QVERIFY(fence() != 0);
    QVERIFY(emulator->frames_in().isEmpty());
}

void TestCliFiles::fifo_and_oversized_files_are_refused_without_waiting()
{
    const auto emulator = start(odd_plant());
    QVERIFY(emulator);
    QTemporaryDir folder;
    // Opening a FIFO for reading would block until a writer appears, so this row only passes if
    // the tool checks the file type before reading.
    QVERIFY(mkfifo(QFile::encodeName(folder.filePath(first_mac + ".json")).constData(), 0600) == 0);
    // 70 * 1024 = 71680 bytes of spaces, which the run must refuse as too large.
    QVERIFY(write_text(folder.filePath(second_mac + ".json"), QByteArray(70 * 1024, ' ')));

    const Process_run run
        = run_cli({ "restore", "--all", folder.path(), "--yes", "--wait", "1", "--json" });

    QCOMPARE(run.exit_code, 3);
    const QMap<QString, QString> results = results_by_mac(run.out);
    QCOMPARE(results.value(first_mac), QStringLiteral("failed"));
    QCOMPARE(results.value(second_mac), QStringLiteral("failed"));
    QVERIFY2(run.out.contains("not a regular file") && run.out.contains("too large"),
        qPrintable(run.out));
}

void TestCliFiles::assign_refuses_an_address_another_device_holds()
{
    const auto emulator = start(odd_plant());
    QVERIFY(emulator);
    // The second device would be given the first's address while the first keeps it.
    const Process_run run = run_cli({ "assign", "--from", first_ip, second_ip, "--wait", "1" });
    QCOMPARE(run.exit_code, 3);
    QVERIFY2(run.err.contains(first_ip + " is held by"), qPrintable(run.err));
    QVERIFY(fence() != 0);
    QCOMPARE(frames_with_code(*emulator, 5), 0);
}

// The fourth device requires admin with vesk42, so it refuses the default login and the run ends
// with exit status 2. Its JSON entry must still carry exactly the same keys as the two devices
// that were read, in the same order that keys() returns.
void TestCliFiles::every_result_has_the_same_keys()
{
    QJsonArray devices = odd_plant();
    devices.append(
        device_changed(Emulator_process::device("192.168.5.14", "02c000000004", "Locked"),
            { { "username", "admin" }, { "password", "vesk42" } }));
    const auto emulator = start(devices);
    QVERIFY(emulator);
    const Process_run run = run_cli({ "show", "--all", "--json" });
    QCOMPARE(run.exit_code, 2);
    const QJsonArray array = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(array.size(), 3);
    const QStringList keys = array.first().toObject().keys();
    for (const QJsonValue &value : array)
        QCOMPARE(value.toObject().keys(), keys);
    QVERIFY(keys.contains("baud_rate") && keys.contains("result") && keys.contains("now_at"));
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_cli_files.moc"
