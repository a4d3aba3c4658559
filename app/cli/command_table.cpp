/*
 * Builds the tool's command table by calling each command's factory function once and returning
 * the results in the order the help lists them.
 */
#include "command_table.h"

#include "assign_command.h"
#include "device_commands.h"
#include "query_commands.h"
#include "restore_command.h"
#include "write_commands.h"

QList<Command> all_commands()
{
    return { list_command(), show_command(), set_command(), serial_command(), restart_command(),
        factory_reset_command(), credentials_command(), assign_command(), backup_command(),
        restore_command() };
}
