#include "credentials.h"

#include "cli_error.h"
#include "credential_warning.h"
#include "device_connection.h"
#include "terminal_prompt.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

void print_warning(const QString &text)
{
    std::fprintf(stderr, "vesk-finder-cli: %s\n", qPrintable(text));
}

QString new_password_from_prompt()
{
    const QString password = Terminal_prompt::ask_hidden(QStringLiteral("New password: "));
    const QString again = Terminal_prompt::ask_hidden(QStringLiteral("New password again: "));
    if (password != again)
        throw Cli_error(exit_bad_input, QStringLiteral("the two new passwords differ"));
    return password;
}

} // namespace

Credentials::Credentials(const QString &user, const QString &password)
    : m_user(user)
    , m_password(password)
{
}

Credentials Credentials::default_pair()
{
    return Credentials(factory_user, factory_password);
}

Credentials Credentials::from_options(const QCommandLineParser &parser)
{
    const QStringList users = parser.values(QStringLiteral("user"));
    if (users.isEmpty())
        return default_pair();
    if (users.size() > 1)
        throw Cli_error(exit_bad_input,
            QStringLiteral("--user given %1 times (\"%2\")")
                .arg(users.size())
                .arg(users.join(QStringLiteral("\", \""))));
    const QString user = users.first();
    QString password = qEnvironmentVariable("VESK_PASSWORD");
    if (!qEnvironmentVariableIsSet("VESK_PASSWORD"))
        password = Terminal_prompt::ask_hidden(QStringLiteral("Password for %1: ").arg(user));
    check(user, password, QStringLiteral("user"));
    return Credentials(user, password);
}

Credentials Credentials::new_pair()
{
    const QString user = qEnvironmentVariableIsSet("VESK_NEW_USER")
        ? qEnvironmentVariable("VESK_NEW_USER")
        : Terminal_prompt::ask(QStringLiteral("New user name: "));
    const QString password = qEnvironmentVariableIsSet("VESK_NEW_PASSWORD")
        ? qEnvironmentVariable("VESK_NEW_PASSWORD")
        : new_password_from_prompt();
    check(user, password, QStringLiteral("new user"));
    return Credentials(user, password);
}

// The device connection's own rule decides; its refusal becomes the error message.
void Credentials::check(const QString &user, const QString &password, const QString &label)
{
    if (const std::optional<QString> refusal = credential_refusal(user, password))
        throw Cli_error(exit_bad_input,
            QStringLiteral("%1 \"%2\": %3 (user name and password take 1 to 6 "
                           "bytes each)")
                .arg(label, user, *refusal));
}

void print_credential_warnings()
{
    set_credential_warning_handler(print_warning);
}
