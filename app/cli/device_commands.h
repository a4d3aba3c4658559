#pragma once

#include "command.h"

// The commands that act on the device as a whole: restart, factory-reset, credentials.
Command restart_command();
Command factory_reset_command();
Command credentials_command();
