#include "terminal_prompt.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Turns echo off for its lifetime, so that the terminal is put back however the read ends.
class Echo_off
{
public:
    Echo_off()
    {
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~Echo_off()
    {
        if (!m_active)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        // The user's Enter was not echoed either.
        std::fputs("\n", stderr);
    }
    Echo_off(const Echo_off &) = delete;
    Echo_off &operator=(const Echo_off &) = delete;

private:
    termios m_saved {};
    bool m_active = false;
};

// Only a person at a terminal needs the question; a script piping the answer does not.
void show_question(const QString &question)
{
    if (!isatty(STDIN_FILENO))
        return;
    std::fputs(question.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

QString Terminal_prompt::read_line()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return {};
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

QString Terminal_prompt::ask(const QString &question)
{
    show_question(question);
    return read_line();
}

QString Terminal_prompt::ask_hidden(const QString &question)
{
    show_question(question);
    if (!isatty(STDIN_FILENO))
        return read_line();
    const Echo_off echo_off;
    return read_line();
}
