#pragma once

#include <QString>

// Asks for a line on the terminal: the question goes to stderr (stdout may be a backup
// file being written), the answer is read from stdin. On a terminal hidden answers are
// not echoed; from a pipe the line is read without a question. End of input gives "".
class Terminal_prompt
{
public:
    static QString ask(const QString &question);
    static QString ask_hidden(const QString &question);

private:
    static QString read_line();
};

class QCommandLineParser;

// A user name and password for the device. Passwords never come from the command line,
// where other users could read them: they come from the environment or a prompt.
class Credentials
{
public:
    // The pair a device has from the factory.
    static Credentials default_pair();
    // The default pair, or with --user NAME that name and the password from VESK_PASSWORD
    // or a prompt. Throws Cli_error(exit_bad_input) on a pair no device can hold.
    static Credentials from_options(const QCommandLineParser &parser);
    // The pair a device is to store: VESK_NEW_USER and VESK_NEW_PASSWORD, or prompts.
    static Credentials new_pair();

    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    Credentials(const QString &user, const QString &password);
    static void check(const QString &user, const QString &password, const QString &label);

    QString m_user;
    QString m_password;
};

// Sends the device connection's credential warnings to stderr.
void print_credential_warnings();
