#pragma once

#include <QString>

// What the tool prints: results to stdout, errors to stderr after the tool's name, and a
// progress line that only a person at a terminal sees.

void print_out(const QString &text); // to stdout, as it is
void print_line(const QString &text); // to stdout, with a newline
void print_error(const QString &text); // to stderr, after the tool's name

// One line on stderr, rewritten in place while the tool works; empty text clears it.
// Nothing when stderr is not a terminal, so that logs and pipes stay clean.
void show_progress(const QString &text);
