#pragma once

#include "command.h"

// The commands that only read: list, show, backup.
Command list_command();
Command show_command();
Command backup_command();

// The marker that a backup file carries, and that restore looks for.
QString backup_format_marker();
