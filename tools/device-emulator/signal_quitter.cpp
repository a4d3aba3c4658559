/*
 * Routes SIGTERM and SIGINT through a Unix socket pair. The handler writes one byte to one end,
 * and a QSocketNotifier on the other end wakes the event loop, which quits the application.
 */
#include "signal_quitter.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// At file scope so the static handler can reach the write end; if socketpair fails, no handler is
// installed.
int signal_pair[2] = { -1, -1 };
}

Signal_quitter::Signal_quitter(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pair) != 0)
        return; // the default action of the signals still ends the process
    auto *notifier = new QSocketNotifier(signal_pair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    struct sigaction action
    {
    };
    action.sa_handler = &Signal_quitter::on_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls interrupted by the signal instead of letting them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void Signal_quitter::on_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pair[0], &byte, 1);
}
