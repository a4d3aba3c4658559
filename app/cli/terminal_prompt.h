#pragma once

#include <QString>

// Asks for a line on the terminal: the question goes to stderr (stdout may be a backup
// file being written), the answer is read from stdin. On a terminal hidden answers are
// not echoed; from a pipe the line is read without a question. End of input gives "".
class Terminal_prompt
{
public:
    static QString ask(const QString &question);
    static QString ask_hidden(const QString &question);

private:
    static QString read_line();
};
