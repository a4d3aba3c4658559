#pragma once

#include "command.h"

// The commands that write settings: set and serial. Each reads the device first, writes
// once and confirms the write by reading it back.
Command set_command();
Command serial_command();
