/*
 * Keeps the process-wide texts in one function-local static, reached only through getter and
 * setter pairs. The accessors take no lock, so calls from several threads need ordering from
 * outside. current_credentials reads both credential fields in a single call.
 */
#include "shared_texts.h"

namespace {

// Each field starts as an empty QString until its setter runs.
struct Shared_texts
{
    QString current_username;
    QString current_password;
    QString pending_ip_address;
    QString pending_subnet_mask;
    QString pending_default_gateway;
    QString ip_allocation_choice;
    QString current_device_name;
};

// Being a function-local static, the instance is built on first use. This avoids any dependence on
// the order in which statics of different translation units are initialised.
Shared_texts &texts()
{
    static Shared_texts instance;
    return instance;
}

} // namespace

QString current_username()
{
    return texts().current_username;
}

void set_current_username(const QString &text)
{
    texts().current_username = text;
}

QString current_password()
{
    return texts().current_password;
}

Credential_pair current_credentials()
{
    // The pair holds the username and password as they stand at the moment of this call.
    return { texts().current_username, texts().current_password };
}

void set_current_password(const QString &text)
{
    texts().current_password = text;
}

QString pending_ip_address()
{
    return texts().pending_ip_address;
}

void set_pending_ip_address(const QString &text)
{
    texts().pending_ip_address = text;
}

QString pending_subnet_mask()
{
    return texts().pending_subnet_mask;
}

void set_pending_subnet_mask(const QString &text)
{
    texts().pending_subnet_mask = text;
}

QString pending_default_gateway()
{
    return texts().pending_default_gateway;
}

void set_pending_default_gateway(const QString &text)
{
    texts().pending_default_gateway = text;
}

QString ip_allocation_choice()
{
    return texts().ip_allocation_choice;
}

void set_ip_allocation_choice(const QString &text)
{
    texts().ip_allocation_choice = text;
}

QString current_device_name()
{
    return texts().current_device_name;
}

void set_current_device_name(const QString &text)
{
    texts().current_device_name = text;
}
