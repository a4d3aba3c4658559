#pragma once

#include "command.h"

#include <QList>
#include <QString>

// The help texts: the tool's own, listing the commands, and each command's.
QString tool_help(const QList<Command> &commands);
QString command_help(const Command &command, const QList<QCommandLineOption> &options);
QString usage_hint();
