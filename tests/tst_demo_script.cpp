// scripts/demo without a display: it stops at once with a message, before it installs,
// configures or builds anything. The commands it would run first are replaced on PATH by
// stand-ins that only record their call.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const QString demo_script = QStringLiteral(VESK_SOURCE_DIR "/scripts/demo");
const QStringList display_variables = { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };
// What an install or a build would call first.
const QStringList recorded_commands = { "cmake", "ninja", "apt-get", "sudo", "dpkg-query" };

bool write_stand_in(const QString &path, const QString &log)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\n").arg(log).toUtf8());
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class Tst_demo_script : public QObject
{
    Q_OBJECT

private slots:
    void fails_before_building_data();
    void fails_before_building();
};

void Tst_demo_script::fails_before_building_data()
{
    // Variables set to the empty text, on top of all three being unset.
    QTest::addColumn<QStringList>("empty");
    QTest::newRow("none set") << QStringList();
    QTest::newRow("empty DISPLAY") << QStringList { "DISPLAY" };
    QTest::newRow("empty WAYLAND_DISPLAY") << QStringList { "WAYLAND_DISPLAY" };
    QTest::newRow("all empty") << display_variables;
}

void Tst_demo_script::fails_before_building()
{
    QFETCH(QStringList, empty);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString bin = scratch.filePath("bin");
    const QString calls = scratch.filePath("calls.log");
    const QString build_dir = scratch.filePath("build");
    QVERIFY(QDir().mkpath(bin));
    for (const QString &command : recorded_commands)
        QVERIFY(write_stand_in(bin + '/' + command, calls));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : display_variables)
        env.remove(name);
    for (const QString &name : empty)
        env.insert(name, QString());
    env.insert("PATH", bin + ':' + env.value("PATH"));
    env.insert("VESK_DEMO_BUILD_DIR", build_dir);

    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.start("bash", { demo_script });
    QVERIFY2(demo.waitForFinished(30000), "the demo did not stop without a display");
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 1);
    const QString errors = QString::fromUtf8(demo.readAllStandardError());
    QVERIFY2(errors.contains("No display found"), qPrintable(errors));
    QVERIFY2(!QFile::exists(calls), "the demo installed or built before it checked the display");
    QVERIFY(!QFileInfo::exists(build_dir));
}

QTEST_GUILESS_MAIN(Tst_demo_script)
#include "tst_demo_script.moc"
