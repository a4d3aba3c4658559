/*
 * Gets the user name and password the tool logs in with, and the new pair a device is to store.
 * Passwords come from environment variables or from Terminal_prompt. Terminal_prompt writes its
 * question to stderr only when stdin is a terminal, and hides typed answers with the scoped
 * Echo_off guard. Every pair built from input goes through check, which defers to
 * credential_refusal, before a Credentials object is made. The constructor is private, so the
 * static default_pair, from_options and new_pair are the only ways to build one.
 */
#include "credentials.h"

#include "cli_error.h"
#include "credential_warning.h"
#include "device_connection.h"

#include <QCommandLineParser>

#include <cstdio>
#include <iostream>
#include <string>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Turns echo off for its lifetime, so that the terminal is put back however the read ends.
class Echo_off
{
public:
    Echo_off()
    {
        // When stdin is no terminal, tcgetattr fails and m_active stays false, so the destructor
        // leaves the terminal alone.
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input typed but not yet read before echo goes off. m_active records
        // whether the change took effect, so only a change that happened is undone.
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~Echo_off()
    {
        if (!m_active)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        // The user's Enter was not echoed either.
        std::fputs("\n", stderr);
    }
    // Copying is deleted so that two guards never restore the same saved attributes.
    Echo_off(const Echo_off &) = delete;
    Echo_off &operator=(const Echo_off &) = delete;

private:
    termios m_saved {};
    bool m_active = false;
};
#else
// Where there is no termios the answer is read as typed.
class Echo_off
{
};

// Gives the shared code below the names isatty and STDIN_FILENO, which Unix builds take from
// unistd.h.
int isatty(int descriptor)
{
    return _isatty(descriptor);
}
constexpr int STDIN_FILENO = 0;
#endif

// Only a person at a terminal needs the question; a script piping the answer does not.
void show_question(const QString &question)
{
    if (!isatty(STDIN_FILENO))
        return;
    std::fputs(question.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

QString Terminal_prompt::read_line()
{
    std::string line;
    // End of input or a failed read gives an empty string, just as an empty line does.
    if (!std::getline(std::cin, line))
        return {};
    // A carriage return left by CRLF input is dropped, so "abc\r\n" yields "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

QString Terminal_prompt::ask(const QString &question)
{
    show_question(question);
    return read_line();
}

QString Terminal_prompt::ask_hidden(const QString &question)
{
    show_question(question);
    // From a pipe there is no echo to hide, so the terminal settings are not touched.
    if (!isatty(STDIN_FILENO))
        return read_line();
    // The guard lives until the line has been read and returned, and its destructor restores echo
    // even when the read throws.
    const Echo_off echo_off;
    return read_line();
}

namespace {

void print_warning(const QString &text)
{
    std::fprintf(stderr, "vesk-finder-cli: %s\n", qPrintable(text));
}

QString new_password_from_prompt()
{
    const QString password = Terminal_prompt::ask_hidden(QStringLiteral("New password: "));
    const QString again = Terminal_prompt::ask_hidden(QStringLiteral("New password again: "));
    // Comparing the two hidden answers catches a mistyped password before any device is contacted.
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
    // Without --user the factory pair logs in and no password is asked for.
    if (users.isEmpty()) {
        // A password meant for a device must not vanish without a word.
        if (qEnvironmentVariableIsSet("VESK_PASSWORD"))
            print_warning(QStringLiteral("note: VESK_PASSWORD is set but --user is not; it is "
                                         "not used: the factory pair \"%1\" logs in")
                              .arg(factory_user));
        return default_pair();
    }
    // Several --user values are refused rather than one being picked; "--user a --user b" gives:
    // --user given 2 times ("a", "b").
    if (users.size() > 1)
        throw Cli_error(exit_bad_input,
            QStringLiteral("--user given %1 times (\"%2\")")
                .arg(users.size())
                .arg(users.join(QStringLiteral("\", \""))));
    const QString user = users.first();
    QString password = qEnvironmentVariable("VESK_PASSWORD");
    // The test is whether the variable is set, not whether it is empty, so VESK_PASSWORD set to ""
    // is taken as given and left to check instead of causing a prompt.
    if (!qEnvironmentVariableIsSet("VESK_PASSWORD"))
        password = Terminal_prompt::ask_hidden(QStringLiteral("Password for %1: ").arg(user));
    check(user, password, QStringLiteral("user"));
    return Credentials(user, password);
}

Credentials Credentials::new_pair()
{
    // The new user and the new password each come from their own variable or prompt, so one can be
    // set in the environment and the other typed.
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
    // After this call, warnings from the device connection go through print_warning and appear on
    // stderr with the tool's prefix.
    set_credential_warning_handler(print_warning);
}
