#pragma once

#include <functional>

// Runs the body of a slot so that no exception escapes into Qt's event loop: an
// unexpected error is told to the user and the window stays usable.
void run_guarded(const std::function<void()> &body);
