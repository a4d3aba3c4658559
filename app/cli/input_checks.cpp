/*
 * Checks option values before anything is sent, each in normal form or as a
 * Cli_error(exit_bad_input) built by bad_value that names the option, the value and why. The
 * address checks take the device layer's refusal and then normalise dotted addresses; names and
 * choices have checks of their own. checked_option binds an option name to one of these checks and
 * gives nothing when the option is absent. settings_changes and serial_changes gather the options
 * of a command into a change set, and applied_to lays that set over the record read from the
 * device.
 */
#include "input_checks.h"

#include "cli_error.h"
#include "cli_options.h"
#include "serial_choices.h"
#include "value_checks.h"

#include <QCommandLineParser>

namespace {

// The upper end of --wait, in seconds.
constexpr int max_wait_seconds = 600;

// Message form: --ip "TEXT": REASON, with the option name as given, dashes included.
Cli_error bad_value(const QString &option, const QString &text, const QString &why)
{
    return Cli_error(exit_bad_input, QStringLiteral("%1 \"%2\": %3").arg(option, text, why));
}

// The text in normal form when the check finds nothing wrong with it; throws otherwise.
QString checked(const QString &text, const QString &option, const std::optional<QString> &refusal)
{
    // The caller computes the refusal from the same text. When normal_ipv4 gives nothing for the
    // text, it is returned as typed.
    if (refusal)
        throw bad_value(option, text, *refusal);
    return normal_ipv4(text).value_or(text);
}

} // namespace

QString checked_device_address(const QString &text, const QString &option)
{
    return checked(text, option, device_address_refusal(text));
}

QString checked_subnet_mask(const QString &text, const QString &option)
{
    return checked(text, option, subnet_mask_refusal(text));
}

QString checked_gateway(const QString &text, const QString &option)
{
    return checked(text, option, gateway_refusal(text));
}

QString checked_device_name(const QString &text, const QString &option)
{
    // Names are not rewritten; a name that passes is returned exactly as typed.
    if (const auto refusal = name_refusal(text))
        throw bad_value(option, text, *refusal);
    return text;
}

int checked_choice(const QStringList &words, const QString &text, const QString &option)
{
    // The text is lowercased before the lookup, so input matches in any case, but only list words
    // written in lower case can ever match. The result is the word's position in the list; not
    // found (-1) is refused with the words joined by "|".
    const int index = int(words.indexOf(text.toLower()));
    if (index < 0)
        throw bad_value(option, text, QStringLiteral("not one of %1").arg(words.join(u'|')));
    return index;
}

int checked_wait_seconds(const QString &text, const QString &option)
{
    bool ok = false;
    // toInt fails on empty text, fractions such as "1.5" and values beyond int, all of which are
    // refused; 0 is accepted.
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 0 || seconds > max_wait_seconds)
        throw bad_value(option, text,
            QStringLiteral("not a number of seconds from 0 to %1").arg(max_wait_seconds));
    return seconds;
}

namespace {

// The option name is taken without dashes; "--" is added for messages. The return type follows the
// check: optional QString for the address checks, optional int for choices.
template<typename Check>
auto checked_option(const Command_input &input, const QString &name, Check check)
    -> std::optional<decltype(check(QString(), QString()))>
{
    const auto text = option_value(input, name);
    if (!text)
        return std::nullopt;
    return check(*text, QStringLiteral("--") + name);
}

std::optional<int> choice_option(
    const Command_input &input, const QString &name, const QStringList &words)
{
    return checked_option(input, name, [&words](const QString &text, const QString &option) {
        return checked_choice(words, text, option);
    });
}

} // namespace

Settings_record Settings_changes::applied_to(Settings_record record) const
{
    // An address given is a static one: with DHCP the device would not use it.
    record.dhcp = dhcp.value_or(any_address() ? false : record.dhcp);
    record.address = address.value_or(record.address);
    record.subnet_mask = subnet_mask.value_or(record.subnet_mask);
    record.default_gateway = default_gateway.value_or(record.default_gateway);
    record.name = name.value_or(record.name);
    return record;
}

Settings_record Serial_changes::applied_to(Settings_record record) const
{
    // Baud is set through set_baud_index; flow and mode are plain fields.
    if (baud_index)
        record.set_baud_index(*baud_index);
    record.flow_index = flow_index.value_or(record.flow_index);
    record.mode_index = mode_index.value_or(record.mode_index);
    return record;
}

std::optional<QString> address_option(const Command_input &input, const QString &name)
{
    return checked_option(input, name, checked_device_address);
}

std::optional<QString> mask_option(const Command_input &input)
{
    return checked_option(input, QStringLiteral("mask"), checked_subnet_mask);
}

std::optional<QString> gateway_option(const Command_input &input)
{
    return checked_option(input, QStringLiteral("gateway"), checked_gateway);
}

Settings_changes settings_changes(const Command_input &input)
{
    // --dhcp and --static are checked for exclusion before anything else is read.
    check_exclusive(input, QStringLiteral("dhcp"), QStringLiteral("static"));
    const bool dhcp = input.parser.isSet(QStringLiteral("dhcp"));
    const bool fixed = input.parser.isSet(QStringLiteral("static"));
    Settings_changes changes;
    // dhcp stays empty unless one of the two is given: true for --dhcp, false for --static.
    // --static alone is therefore a change to make.
    if (dhcp || fixed)
        changes.dhcp = dhcp;
    // Each value is checked as it is read, so a bad value is reported before the combination
    // checks below. --static may go with address options; only --dhcp refuses them.
    changes.address = address_option(input, QStringLiteral("ip"));
    changes.subnet_mask = mask_option(input);
    changes.default_gateway = gateway_option(input);
    changes.name = checked_option(input, QStringLiteral("name"), checked_device_name);
    if (dhcp && changes.any_address())
        throw Cli_error(exit_bad_input,
            QStringLiteral("--ip, --mask and --gateway set a static "
                           "address; they cannot go with --dhcp"));
    if (!changes.dhcp && !changes.any_address() && !changes.name)
        throw Cli_error(exit_bad_input,
            QStringLiteral("nothing to set; give at least one of "
                           "--dhcp, --static, --ip, --mask, "
                           "--gateway, --name"));
    return changes;
}

Serial_changes serial_changes(const Command_input &input)
{
    Serial_changes changes;
    // Each choice becomes an index into the device layer's word list; at least one of the three
    // must be given.
    changes.baud_index = choice_option(input, QStringLiteral("baud"), baud_rate_words());
    changes.flow_index = choice_option(input, QStringLiteral("flow"), flow_control_words());
    changes.mode_index = choice_option(input, QStringLiteral("mode"), work_mode_words());
    if (!changes.baud_index && !changes.flow_index && !changes.mode_index)
        throw Cli_error(exit_bad_input,
            QStringLiteral("nothing to set; give at least one of --baud, --flow, "
                           "--mode"));
    return changes;
}

QList<QCommandLineOption> mask_and_gateway_options()
{
    // Shared by set and assign; the value names M and G appear after the option names in help.
    return {
        { QStringLiteral("mask"), QStringLiteral("Subnet mask, such as 255.255.255.0."),
            QStringLiteral("M") },
        { QStringLiteral("gateway"), QStringLiteral("Default gateway (0.0.0.0 for none)."),
            QStringLiteral("G") },
    };
}
