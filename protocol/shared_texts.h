#pragma once

#include "credential_pair.h"

#include <QString>

// Process-wide texts that the windows and the device connection pass to each other:
// the credentials in force, the IP allocation choice ("00" DHCP, "80" static), the
// pending IP settings and the name of the device last located. All empty at start.

QString current_username();
void set_current_username(const QString &text);
QString current_password();
void set_current_password(const QString &text);
// current_username and current_password as one pair.
Credential_pair current_credentials();
QString pending_ip_address();
void set_pending_ip_address(const QString &text);
QString pending_subnet_mask();
void set_pending_subnet_mask(const QString &text);
QString pending_default_gateway();
void set_pending_default_gateway(const QString &text);
QString ip_allocation_choice();
void set_ip_allocation_choice(const QString &text);
QString current_device_name();
void set_current_device_name(const QString &text);
