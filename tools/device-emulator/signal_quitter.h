#pragma once

#include <QObject>

// Turns SIGTERM and SIGINT into a normal end of the event loop, so that the emulator stops
// through its destructors. The handler only writes a byte to a socket pair; the event loop
// reads it and quits.
class Signal_quitter : public QObject
{
    Q_OBJECT

public:
    explicit Signal_quitter(QObject *parent = nullptr);

private:
    static void on_signal(int number);
};
