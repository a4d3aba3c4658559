/*
 * Writes the tool's output: results to stdout as UTF-8, flushed at once, errors to stderr after
 * the tool's name, and a progress line drawn only when stderr is a terminal.
 */
#include "cli_output.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool stderr_is_a_terminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

} // namespace

void print_out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void print_line(const QString &text)
{
    print_out(text + u'\n');
}

void print_error(const QString &text)
{
    std::fprintf(stderr, "vesk-finder-cli: %s\n", text.toUtf8().constData());
}

void show_progress(const QString &text)
{
    // Checked once, on the first call. Then \r\033[K moves to the start of the line and erases it
    // before the new text.
    static const bool on_terminal = stderr_is_a_terminal();
    if (!on_terminal)
        return;
    std::fprintf(stderr, "\r\033[K%s", qPrintable(text));
    if (text.isEmpty())
        std::fprintf(stderr, "\r");
    std::fflush(stderr);
}
