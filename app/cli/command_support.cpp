/*
 * Gathers helpers the commands share: the --user and --wait options, reading a single-valued
 * option, a one-off device search, the label that names a device in messages, output to stdout and
 * stderr, and the report of a checked write. report_outcome is where a command turns a Write_check
 * outcome into a printed line and an exit status.
 */
#include "command_support.h"

#include "cli_error.h"
#include "command.h"
#include "device_selector.h"
#include "display_text.h"
#include "input_checks.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

constexpr int default_wait_seconds = 10;

} // namespace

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

std::optional<QString> option_value(const Command_input &input, const QString &name)
{
    const QStringList values = input.parser.values(name);
    // Giving an option twice throws rather than silently keeping one of the values.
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

int wait_seconds(const Command_input &input)
{
    const auto text = option_value(input, QStringLiteral("wait"));
    return text ? checked_wait_seconds(*text, QStringLiteral("--wait")) : default_wait_seconds;
}

Discovered_device find_device(const Device_selector &selector)
{
    // Each call runs a fresh search; a command that needs several devices uses one Device_search
    // for all of them, as find_each does.
    Device_search search;
    search.run();
    return search.find(selector);
}

QString device_label(const Discovered_device &device)
{
    return QStringLiteral("%1 (%2)").arg(
        device.address, hardware_address_display(device.hardware_hex));
}

void print_out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void print_line(const QString &text)
{
    print_out(text + u'\n');
}

void print_error(const QString &text)
{
    std::fprintf(stderr, "vesk-finder-cli: %s\n", text.toUtf8().constData());
}

int report_outcome(
    const Discovered_device &device, const Check_outcome &outcome, const QString &done_text)
{
    // An unconfirmed write is reported on stderr and gives exit_not_confirmed; a confirmed one
    // goes to stdout and gives exit_done. These are the only two results.
    if (!outcome.confirmed) {
        print_error(QStringLiteral("%1: written but not confirmed: %2")
                        .arg(device_label(device), outcome.problem));
        return exit_not_confirmed;
    }
    QString line = QStringLiteral("%1: %2").arg(device_label(device), done_text);
    // The device's address from before the write is compared with where the check found it, so a
    // device given a new address reports "; now at" followed by that address.
    if (outcome.address != device.address)
        line += QStringLiteral("; now at %1").arg(outcome.address);
    print_line(line);
    return exit_done;
}
