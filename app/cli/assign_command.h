#pragma once

#include "command.h"

// assign: consecutive static addresses for several devices, each written once.
Command assign_command();
