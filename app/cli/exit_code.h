#pragma once

// What the tool's exit status tells a script. The numbers are part of the interface:
// --help, the manual page and the tests all state them.
enum Exit_code {
    exit_done = 0,
    exit_not_found = 1,
    exit_credentials_refused = 2,
    exit_bad_input = 3,
    exit_not_confirmed = 4,
};
