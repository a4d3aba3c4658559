// The command-line tool's three descriptions of itself stay in step: every option that
// --help lists, for the tool or for any command, is in the manual page and in the bash
// completion. Only --help is run: nothing is sent.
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

} // namespace

class TestCliHelpPages : public QObject
{
    Q_OBJECT

private slots:
    void every_option_is_documented_data();
    void every_option_is_documented();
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

QTEST_GUILESS_MAIN(TestCliHelpPages)
#include "tst_cli_help_pages.moc"
