#pragma once

#include <QString>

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
