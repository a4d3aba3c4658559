/*
 * Builds the help texts: the tool's own, listing the commands, and each command's, from fixed
 * sections and the fields of each Command. Prose goes through paragraph and wrapped, which fill
 * lines up to 79 columns. Options are laid out in two columns by option_line, with descriptions
 * starting at column 24; the command table pads names to the same column.
 */
#include "help_text.h"

#include "config_block.h"

#include <QStringList>

namespace {

// The widest a wrapped line may get; a single word longer than the room left still goes on a line
// of its own, unbroken.
constexpr int line_width = 79;
// Descriptions in the option list start here. The command table puts names after two spaces and
// pads them to option_column - 2, so summaries start at the same column.
constexpr int option_column = 24;

// Appears in the tool help and in the help of commands that require a DEVICE argument.
const QString device_text = QStringLiteral(
    "DEVICE is an IPv4 address or a hardware address, written 0a1b2c3d4e5f, "
    "0A-1B-2C-3D-4E-5F or 0a:1b:2c:3d:4e:5f. An address that several devices share is "
    "refused: name such a device by its hardware address.");

const QString exit_status_text = QStringLiteral(
    "Exit status:\n"
    "  0  done (a write was read back as written)\n"
    "  1  device not found, or it did not answer\n"
    "  2  credentials refused\n"
    "  3  bad input; nothing was sent\n"
    "  4  written but not confirmed (no answer afterwards, or read back otherwise)\n");

// The words joined into lines of at most line_width. The text starts at column on its
// first line; the lines after it are indented to indent.
QString wrapped(const QString &text, int indent, int column)
{
    // used is the width of the current output line, starting at column because the caller has
    // already written that much before the text. line_empty keeps a break from coming before the
    // first word of a line, even when that word does not fit. Example: indent and column 24 leave
    // 55 characters of text per line.
    QString result;
    int used = column;
    bool line_empty = true;
    // Only spaces separate words: runs of spaces collapse to one, and other whitespace stays
    // inside a word.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space that would go before the word.
        if (!line_empty && used + 1 + word.size() > line_width) {
            result += u'\n' + QString(indent, u' ');
            used = indent;
            line_empty = true;
        }
        if (!line_empty) {
            result += u' ';
            ++used;
        }
        result += word;
        used += int(word.size());
        line_empty = false;
    }
    return result;
}

QString paragraph(const QString &text)
{
    // Starts at column 0 with no indent, and ends with the newline that wrapped does not add.
    return wrapped(text, 0, 0) + u'\n';
}

QString option_names(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += u' ' + option.valueName();
    return text;
}

QString option_line(const QCommandLineOption &option)
{
    QString line = QStringLiteral("  ") + option_names(option);
    // The names need two spaces before the description. "  --mask M" (10 characters) is padded to
    // 24; "  --credentials CREDFILE" is exactly 24, so 24 + 2 > 24 and its description moves to
    // the next line, indented to 24.
    if (line.size() + 2 > option_column)
        line += u'\n' + QString(option_column, u' ');
    else
        line = line.leftJustified(option_column);
    // Passes option_column for both, since the description starts at that column on either path.
    return line + wrapped(option.description(), option_column, option_column) + u'\n';
}

} // namespace

QString usage_hint()
{
    return QStringLiteral("Usage: vesk-finder-cli COMMAND [ARGUMENTS] [OPTIONS]; see "
                          "vesk-finder-cli --help.");
}

QString tool_help(const QList<Command> &commands)
{
    // The command table follows the fixed description; a help line is added after the commands
    // given.
    QString text = QStringLiteral("Usage: vesk-finder-cli COMMAND [ARGUMENTS] [OPTIONS]\n\n");
    text += paragraph(QStringLiteral(
        "Finds VESK serial-device servers on the local network segment by UDP broadcast "
        "and reads and writes their settings. Every write is checked by reading it "
        "back."));
    text += QStringLiteral("\nCommands:\n");
    for (const Command &command : commands)
        text += QStringLiteral("  %1%2\n")
                    .arg(command.name.leftJustified(option_column - 2), command.summary);
    text += QStringLiteral("  %1%2\n")
                .arg(QStringLiteral("help [COMMAND]").leftJustified(option_column - 2),
                    QStringLiteral("Show this help, or a command's."));
    text += u'\n' + paragraph(device_text);
    // Names factory_user as the pair used when --user is not given.
    text += u'\n'
        + paragraph(
            QStringLiteral("Devices are read and written with the user name and password \"%1\" "
                           "unless --user NAME is given; the password then comes from "
                           "VESK_PASSWORD or a prompt, never from the command line.")
                .arg(factory_user));
    // The environment and tool option sections are written out by hand with fixed spacing, not
    // built by option_line.
    text += QStringLiteral("\nEnvironment:\n"
                           "  VESK_PASSWORD           The password for --user NAME.\n"
                           "  VESK_NEW_USER, VESK_NEW_PASSWORD\n"
                           "                          The pair that credentials stores.\n");
    text += QStringLiteral("\nOptions of the tool:\n");
    text += QStringLiteral("  -h, --help              Show this help.\n"
                           "  --version               Show the version.\n");
    text += u'\n' + exit_status_text;
    return text;
}

QString command_help(const Command &command, const QList<QCommandLineOption> &options)
{
    // Continuation lines of the synopsis are indented to the usage prefix's width, so they line up
    // under the synopsis. Example: "Usage: vesk-finder-cli set " is 27 characters, so a wrapped
    // line starts at column 27.
    const QString usage = QStringLiteral("Usage: vesk-finder-cli %1 ").arg(command.name);
    QString text = usage + wrapped(command.synopsis, int(usage.size()), int(usage.size()))
        + QStringLiteral("\n\n");
    text += paragraph(command.description);
    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption &option : options)
        text += option_line(option);
    // The DEVICE paragraph appears only when the command requires at least one argument and its
    // synopsis names DEVICE.
    if (command.min_arguments > 0 && command.synopsis.contains(QStringLiteral("DEVICE")))
        text += u'\n' + paragraph(device_text);
    text += u'\n' + exit_status_text;
    return text;
}
