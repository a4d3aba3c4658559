#pragma once

#include "command.h"

// restore: the settings of a backup file written to a device.
Command restore_command();
