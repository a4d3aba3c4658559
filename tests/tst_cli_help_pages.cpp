// The command-line tool's three descriptions of itself stay in step: every option that
// --help lists, for the tool or for any command, is in the manual page and in the bash
// completion, and the completion offers what each place takes. The window program answers
// --help and --version without a display, and its manual page explains the messages as the
// README does. Only --help and --version are run: nothing is sent.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString help_of(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(VESK_CLI_PATH), arguments);
    if (!cli.waitForFinished(10000) || cli.exitCode() != 0)
        return {};
    return QString::fromUtf8(cli.readAllStandardOutput());
}

QString file_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the pattern's first group captures on each line of the text that matches it.
QStringList line_starts(const QString &text, const QString &pattern)
{
    const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
    QStringList words;
    for (const QRegularExpressionMatch &match : line.globalMatch(text))
        words.append(match.captured(1));
    return words;
}

// The long names that start the option lines of a help text.
QStringList listed_options(const QString &help)
{
    return line_starts(help, QStringLiteral("^ +(?:-\\w, )?(--[a-z][a-z-]*)"));
}

// The commands that the tool's help lists under "Commands:".
QStringList listed_commands(const QString &help)
{
    return line_starts(
        help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0),
        QStringLiteral("^  ([a-z][a-z-]*)"));
}

// A manual page as the reader sees its words: "\-" is a dash, and font changes, "\&" and
// line breaks are no part of the text.
QString manual_words(const QString &path)
{
    static const QRegularExpression font_change(QStringLiteral("\\\\f[BIRP]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return file_text(path)
        .replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .remove(QStringLiteral("\\&"))
        .remove(font_change)
        .replace(spaces, QStringLiteral(" "));
}

// The cells of the README's table under the heading, row by row, header and rule aside.
QList<QStringList> readme_table(const QString &heading)
{
    const QString readme = file_text(QStringLiteral(VESK_SOURCE_DIR "/README.md"));
    QStringList lines = readme.section(heading, 1).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && !lines.first().startsWith(QLatin1Char('|')))
        lines.removeFirst();
    QList<QStringList> rows;
    for (qsizetype i = 2; i < lines.size() && lines.at(i).startsWith(QLatin1Char('|')); ++i) {
        QStringList cells = lines.at(i).split(QLatin1Char('|'));
        cells = cells.mid(1, cells.size() - 2);
        for (QString &cell : cells)
            cell = cell.trimmed();
        rows.append(cells);
    }
    return rows;
}

// What the completion offers for the words typed after the program name, the last one
// being completed, in a folder holding plant-backup/, other/, a.json and b.txt.
QStringList completion_of(const QString &typed, const QString &folder)
{
    QProcess bash;
    bash.setWorkingDirectory(folder);
    bash.start(QStringLiteral("bash"),
        { QStringLiteral("-c"),
            QStringLiteral("source \"$0\"; read -ra typed <<< \"$1\"; "
                           "COMP_WORDS=(vesk-finder-cli \"${typed[@]}\" \"\"); "
                           "COMP_CWORD=$((${#typed[@]} + 1)); _vesk_finder_cli; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\""),
            QStringLiteral(VESK_CLI_SOURCE_DIR "/vesk-finder-cli.bash"), typed });
    if (!bash.waitForFinished(10000) || bash.exitCode() != 0)
        return { QStringLiteral("bash failed: ") + QString::fromUtf8(bash.readAllStandardError()) };
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

} // namespace

class TestCliHelpPages : public QObject
{
    Q_OBJECT

private slots:
    void every_option_is_documented_data();
    void every_option_is_documented();
    void completion_offers_data();
    void completion_offers();
    void window_program_answers_without_a_display_data();
    void window_program_answers_without_a_display();
    void window_manual_explains_every_message();
};

void TestCliHelpPages::every_option_is_documented_data()
{
    QTest::addColumn<QStringList>("arguments");

    const QString tool_help = help_of({ QStringLiteral("--help") });
    QVERIFY(!tool_help.isEmpty());
    QTest::newRow("the tool") << QStringList { QStringLiteral("--help") };
    const QStringList commands = listed_commands(tool_help);
    QVERIFY2(commands.size() >= 10, qPrintable(tool_help));
    for (const QString &command : commands) {
        if (command != QLatin1String("help"))
            QTest::newRow(qPrintable(command)) << QStringList { command, QStringLiteral("--help") };
    }
}

void TestCliHelpPages::every_option_is_documented()
{
    QFETCH(QStringList, arguments);
    const QString help = help_of(arguments);
    const QStringList options = listed_options(help);
    QVERIFY2(options.contains(QStringLiteral("--help")), qPrintable(help));

    // The manual page writes each dash as "\-" and changes font with "\fB" and the like.
    static const QRegularExpression font_change(QStringLiteral("\\\\f[BIRP]"));
    const QString manual = file_text(QStringLiteral(VESK_CLI_SOURCE_DIR "/vesk-finder-cli.1"))
                               .replace(QStringLiteral("\\-"), QStringLiteral("-"))
                               .remove(font_change);
    const QString completion
        = file_text(QStringLiteral(VESK_CLI_SOURCE_DIR "/vesk-finder-cli.bash"));
    QVERIFY(!manual.isEmpty() && !completion.isEmpty());
    for (const QString &option : options) {
        const QRegularExpression word(QStringLiteral("(?<![\\w-])")
            + QRegularExpression::escape(option) + QStringLiteral("(?![\\w-])"));
        QVERIFY2(manual.contains(word),
            qPrintable(option + QStringLiteral(" is not in the manual page")));
        QVERIFY2(completion.contains(word),
            qPrintable(option + QStringLiteral(" is not in the bash completion")));
    }
}

void TestCliHelpPages::completion_offers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    const QStringList folders = { "other", "plant-backup" };
    QTest::newRow("backup --all: the folder to write to") << "backup --all" << folders;
    QTest::newRow("backup --name and --in") << "backup --name L* --in 10.0.0.0/8" << folders;
    QTest::newRow("backup --all --user") << "backup --all --user admin" << folders;
    QTest::newRow("restore --all: the folder to read") << "restore --all" << folders;
    QTest::newRow("restore --all --yes") << "restore --all --yes" << folders;
    QTest::newRow("restore --all after its folder")
        << "restore --all plant-backup" << QStringList();
    QTest::newRow("restore of one device: the file")
        << "restore 192.168.1.5" << QStringList { "a.json", "other", "plant-backup" };
    QTest::newRow("backup of one device writes to standard output")
        << "backup 192.168.1.5" << QStringList();
    QTest::newRow("the network of --in is typed") << "backup --in" << QStringList();
}

void TestCliHelpPages::completion_offers()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    QVERIFY(dir.mkdir("plant-backup") && dir.mkdir("other"));
    for (const char *name : { "a.json", "b.txt" }) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(completion_of(typed, folder.path()), offered);
}

void TestCliHelpPages::window_program_answers_without_a_display_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
    QTest::newRow("--version") << "--version";
    QTest::newRow("-v") << "-v";
}

// With no display to reach, the toolkit would abort; these options never reach it.
void TestCliHelpPages::window_program_answers_without_a_display()
{
    QFETCH(QString, option);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(QStringLiteral(VESK_GUI_PATH), { option });
    QVERIFY(window.waitForFinished(10000));
    const QString output = QString::fromUtf8(window.readAllStandardOutput());
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
    if (option.contains(QLatin1Char('v'))) {
        QVERIFY2(output.startsWith(QLatin1String("vesk-finder ")), qPrintable(output));
        return;
    }
    const QStringList options = listed_options(output);
    QCOMPARE(options, (QStringList { "--help", "--version" }));
    const QString manual = manual_words(QStringLiteral(VESK_SOURCE_DIR "/app/vesk-finder.1"));
    for (const QString &listed : options)
        QVERIFY2(manual.contains(listed), qPrintable(listed + " is not in the manual page"));
}

// The README is not installed: the manual page carries its table of messages, which the
// window's messages point to.
void TestCliHelpPages::window_manual_explains_every_message()
{
    const QString manual = manual_words(QStringLiteral(VESK_SOURCE_DIR "/app/vesk-finder.1"));
    QVERIFY(manual.contains(QLatin1String(".SH TROUBLESHOOTING")));
    const QString troubleshooting = manual.section(QStringLiteral(".SH TROUBLESHOOTING"), 1);
    const QList<QStringList> rows = readme_table(QStringLiteral("### What the messages mean"));
    QVERIFY(rows.size() >= 7);
    for (const QStringList &row : rows) {
        QCOMPARE(row.size(), 3);
        for (const QString &cell : row)
            QVERIFY2(troubleshooting.contains(cell), qPrintable(cell));
    }
}

QTEST_GUILESS_MAIN(TestCliHelpPages)
#include "tst_cli_help_pages.moc"
