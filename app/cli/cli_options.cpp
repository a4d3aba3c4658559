/*
 * Declares the options that several commands share and reads their values from a parsed
 * Command_input. Each reader returns the value, returns a default when the option is absent, or
 * throws Cli_error with exit_bad_input; none of them sends anything. The option words in the
 * anonymous namespace are used both to declare the fleet options and to look them up, so the two
 * spellings cannot drift apart.
 */
#include "cli_options.h"

#include "cli_error.h"
#include "device_filter.h"
#include "device_search.h"
#include "frame_pacer.h"
#include "input_checks.h"

#include <QCommandLineParser>

namespace {

// Used both in --wait's help text and when --wait is absent, so the help states the value that is
// actually applied.
constexpr int default_wait_seconds = 10;

const QString all_word = QStringLiteral("all");
const QString name_word = QStringLiteral("name");
const QString in_word = QStringLiteral("in");
const QString yes_word = QStringLiteral("yes");
const QString json_word = QStringLiteral("json");

} // namespace

// Declares --user with a value; this file does not read it.
QCommandLineOption user_option()
{
    return QCommandLineOption(QStringLiteral("user"),
        QStringLiteral("Log in as NAME; the password comes from "
                       "VESK_PASSWORD or a prompt. Without it the "
                       "factory pair is used."),
        QStringLiteral("NAME"));
}

QCommandLineOption wait_option()
{
    return QCommandLineOption(QStringLiteral("wait"),
        QStringLiteral("Search for the device again for up to SECONDS to "
                       "confirm the write (default %1).")
            .arg(default_wait_seconds),
        QStringLiteral("SECONDS"));
}

// The help text takes its default from Frame_pacer, the same constant pace_us falls back to, so
// the two cannot disagree.
QCommandLineOption pace_option()
{
    return QCommandLineOption(QStringLiteral("pace-us"),
        QStringLiteral("Send one frame per MICROSECONDS on average, at most two back to back "
                       "(0: all at once). Every device receives every frame, so a small one "
                       "keeps up only at its own pace (default %1).")
            .arg(Frame_pacer::default_gap_us),
        QStringLiteral("MICROSECONDS"));
}

// --yes is offered only to commands that write, where it confirms a write to more than one device.
QList<QCommandLineOption> fleet_options(bool writes)
{
    QList<QCommandLineOption> options {
        { all_word, QStringLiteral("Every device that answers the search.") },
        { name_word,
            QStringLiteral("The devices whose name matches PATTERN (shell-style: * ? [...])."),
            QStringLiteral("PATTERN") },
        { in_word,
            QStringLiteral("The devices whose address lies in NETWORK/PREFIX, e.g. "
                           "192.168.1.0/24."),
            QStringLiteral("NETWORK/PREFIX") },
    };
    if (writes)
        options.append({ yes_word,
            QStringLiteral("Confirm a write to more than one device (or the erasing "
                           "of a factory reset).") });
    return options;
}

std::optional<QString> option_value(const Command_input &input, const QString &name)
{
    // values has one entry per occurrence, so --wait 5 --wait 9 gives two and throws with both
    // shown: --wait given 2 times ("5", "9").
    const QStringList values = input.parser.values(name);
    if (values.size() > 1)
        throw Cli_error(exit_bad_input,
            QStringLiteral("--%1 given %2 times (\"%3\")")
                .arg(name)
                .arg(values.size())
                .arg(values.join(QStringLiteral("\", \""))));
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

void check_exclusive(const Command_input &input, const QString &first, const QString &second)
{
    if (input.parser.isSet(first) && input.parser.isSet(second))
        throw Cli_error(
            exit_bad_input, QStringLiteral("--%1 and --%2 exclude each other").arg(first, second));
}

int wait_seconds(const Command_input &input)
{
    const auto text = option_value(input, QStringLiteral("wait"));
    // checked_wait_seconds checks the text; an absent --wait gives the default of 10 seconds.
    return text ? checked_wait_seconds(*text, QStringLiteral("--wait")) : default_wait_seconds;
}

int pace_us(const Command_input &input)
{
    const auto text = option_value(input, QStringLiteral("pace-us"));
    if (!text)
        return Frame_pacer::default_gap_us;
    bool ok = false;
    // toInt fails on text such as 1.5 or 10us, so ok rejects those too; 0 is accepted and means
    // all frames at once.
    const int gap = text->toInt(&ok);
    if (!ok || gap < 0 || gap > Frame_pacer::max_gap_us)
        throw Cli_error(exit_bad_input,
            QStringLiteral("--pace-us \"%1\": not a number of microseconds from 0 to %2")
                .arg(*text)
                .arg(Frame_pacer::max_gap_us));
    return gap;
}

bool picks_a_fleet(const Command_input &input)
{
    // optionNames holds the names given on this command line, so a fleet option counts only when
    // it was typed.
    const QStringList given = input.parser.optionNames();
    return given.contains(all_word) || given.contains(name_word) || given.contains(in_word);
}

bool wants_json(const Command_input &input)
{
    return input.parser.optionNames().contains(json_word);
}

bool confirmed_by_yes(const Command_input &input)
{
    return input.parser.optionNames().contains(yes_word);
}

Device_filter fleet_filter(const Command_input &input)
{
    Device_filter filter;
    // --all, --name and --in are all applied to the one filter; how they combine is up to
    // Device_filter.
    if (input.parser.optionNames().contains(all_word))
        filter.match_all();
    if (const auto pattern = option_value(input, name_word)) {
        if (!filter.set_name_pattern(*pattern))
            throw Cli_error(exit_bad_input,
                QStringLiteral("--name \"%1\": not a shell-style pattern (%2)")
                    .arg(*pattern, filter.pattern_error()));
    }
    // The value is read and checked inside the if statement; a missing --in leaves the filter's
    // network untouched.
    if (const auto network = option_value(input, in_word); network && !filter.set_network(*network))
        throw Cli_error(exit_bad_input,
            QStringLiteral("--in %1: not a NETWORK/PREFIX such as 192.168.1.0/24 (a prefix "
                           "of 1 to 32)")
                .arg(*network));
    return filter;
}

QList<Device_selector> named_devices(const QStringList &arguments)
{
    QList<Device_selector> selectors;
    // Every argument becomes a selector, in order, and duplicates are kept; a failure from
    // Device_selector::parse passes through uncaught.
    for (const QString &text : arguments)
        selectors.append(Device_selector::parse(text));
    return selectors;
}
