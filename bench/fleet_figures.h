#pragma once

#include <QList>
#include <QString>

// vesk-finder-cli on a fleet of emulated devices: the commands on many devices at once, timed
// as whole processes, beside the one-device-at-a-time path they replace.
struct Fleet_figures
{
    QString what;
    int devices = 0;
    int accounted = 0; // devices the command reported a result for
    int done = 0;
    int exit_code = -1;
    double wall_s = 0;
    double cpu_s = 0; // user and system time of the command's process
    double peak_mb = 0; // its peak resident memory
    double goal_wall_s = 0; // 0: no goal (the old path, for comparison)
    bool reference = false; // the figure that others' goals are set from
};

// Runs show --all --json, backup --all, assign --all (devices back at once, then each
// silent for 3 s after its write) against `devices` emulated devices, once with the
// emulator's roomy receive buffer and once with small devices (4 datagrams held, 1 ms on
// each); list, plan and apply of a plan that changes every device, and apply of one that
// changes none; and assign of `single_devices` named devices, the path of one device after
// another.
QList<Fleet_figures> measure_fleet(int devices, int single_devices);
void print_fleet(const QList<Fleet_figures> &all);
