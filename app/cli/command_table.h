#pragma once

#include "command.h"

#include <QList>

// Every command of the tool, in the order the help lists them.
QList<Command> all_commands();
