/*
 * Measures the command-line tool against emulated fleets. Each case starts an Emulator_process and
 * runs the tool as a child with run_tool. figures then turns the child's exit code, wall and CPU
 * time, peak memory and JSON output into a Fleet_figures row. measure_fleet runs the read and
 * assign cases on both emulator kinds, then the plan and apply cases, whose goals come from
 * earlier rows, then an assign of named devices; print_fleet prints each row against its goals. A
 * failed emulator start ends the measuring with the rows gathered so far, except in measure_plans,
 * where it drops only that function's rows.
 */
#include "fleet_figures.h"

#include "emulator_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// posix_spawn takes the environment block explicitly; passing environ gives the child this
// process's environment.
extern char **environ;

namespace {

// Wall goals in seconds: show --all and backup --all share 3 s, and assign --all has 10 s when
// devices come back at once and 15 s when they come back after 3 s.
constexpr double show_goal_s = 3.0;
constexpr double assign_goal_s = 10.0;
constexpr double assign_slow_goal_s = 15.0;
// The CPU and memory goals are checked on every row that has a wall goal.
constexpr double cpu_goal_s = 1.0;
constexpr double memory_goal_mb = 60.0;
constexpr int comes_back_after_ms = 3000;
// Plan and the unchanged apply may take up to 1.3 times the wall time of list.
constexpr double plan_goal_ratio = 1.3;

struct Child_run
{
    // Stays -1 when the spawn or the wait fails, or when the child does not exit normally.
    int exit_code = -1;
    double wall_s = 0;
    double cpu_s = 0;
    double peak_mb = 0;
    QByteArray out;
};

// Runs the tool as a child of its own and waits for it with wait4, which gives that child's
// CPU time and peak memory alone (QProcess reaps its children itself).
Child_run run_tool(const QStringList &arguments)
{
    // The output file lives in dir and is read before run_tool returns, while dir still exists.
    QTemporaryDir dir;
    const QByteArray out_path = dir.filePath(QStringLiteral("out")).toLocal8Bit();
    std::vector<QByteArray> words { QByteArray(VESK_BENCH_CLI) };
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout goes to a file, so output of any size is kept with no pipe to drain; stderr is
    // discarded.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.constData(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child_run run;
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage {};
        // wait4 blocks until this child ends and fills usage with that child's resources alone.
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.wall_s = double(wall.nsecsElapsed()) / 1e9;
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.cpu_s = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB.
            run.peak_mb = double(usage.ru_maxrss) / 1024.0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    QFile out(QString::fromLocal8Bit(out_path));
    if (out.open(QIODevice::ReadOnly))
        run.out = out.readAll();
    return run;
}

Fleet_figures figures(const QString &what, int devices, const Child_run &run, double goal_s)
{
    Fleet_figures f;
    f.what = what;
    f.devices = devices;
    f.exit_code = run.exit_code;
    f.wall_s = run.wall_s;
    f.cpu_s = run.cpu_s;
    f.peak_mb = run.peak_mb;
    f.goal_wall_s = goal_s;
    // An array of results, or plan's and apply's object that holds one.
    const QJsonDocument document = QJsonDocument::fromJson(run.out);
    // Output that does not parse gives an empty array, so accounted and done stay 0.
    const QJsonArray results = document.isObject()
        ? document.object().value(QStringLiteral("devices")).toArray()
        : document.array();
    f.accounted = int(results.size());
    for (const QJsonValue &value : results) {
        const QString result = value.toObject().value(QStringLiteral("result")).toString();
        // Each of the four result words adds 1 to done.
        f.done += result == "done" || result == "changed" || result == "unchanged"
            || result == "changes";
    }
    return f;
}

// The generated devices of the emulator, spelled out so that a fault can be added to each.
QJsonArray spelled_out(int devices, int comes_back_ms)
{
    QJsonArray array;
    for (int index = 0; index < devices; ++index) {
        const int number = index + 1;
        QJsonObject device = Emulator_process::device(
            QStringLiteral("127.10.%1.%2").arg(index / 250).arg(index % 250 + 1),
            QStringLiteral("020000%1").arg(number, 6, 16, QLatin1Char('0')),
            QStringLiteral("Device-%1").arg(number, 4, 10, QLatin1Char('0')));
        // Each device gets comes_back_ms as its settings_restart_ms field.
        device.insert(QStringLiteral("settings_restart_ms"), comes_back_ms);
        array.append(device);
    }
    return array;
}

// A plan for the devices of spelled_out(): as they are, or each with the address (and mask
// and gateway) that assign_all gives it.
QByteArray fleet_plan(int devices, bool changed)
{
    QByteArray plan = "hardware_address,name,ip_allocation,address,subnet_mask,default_gateway\n";
    for (int index = 0; index < devices; ++index) {
        const int number = index + 1;
        const QString address = changed
            ? QStringLiteral("10.200.%1.%2").arg(number / 256).arg(number % 256)
            : QStringLiteral("127.10.%1.%2").arg(index / 250).arg(index % 250 + 1);
        const QString network = changed
            ? QStringLiteral("255.255.0.0,0.0.0.0")
            : QStringLiteral("255.255.255.0,127.10.%1.1").arg(index / 250);
        // network holds two fields joined by a comma, so %4 fills both the mask and the gateway
        // columns.
        plan += QStringLiteral("020000%1,Device-%2,static,%3,%4\n")
                    .arg(number, 6, 16, QLatin1Char('0'))
                    .arg(number, 4, 10, QLatin1Char('0'))
                    .arg(address, network)
                    .toUtf8();
    }
    return plan;
}

QString written_file(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    // Returns an empty name when the file cannot be opened.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

int write_frames(const Emulator_process &emulator)
{
    int count = 0;
    for (const QJsonObject &frame : emulator.frames_in()) {
        const int code = frame.value(QStringLiteral("code")).toInt();
        // Counts the received frames whose code field is 4, 5 or 6.
        count += code == 4 || code == 5 || code == 6;
    }
    return count;
}

// The devices' gateways lie outside the new subnet: assign refuses to keep them.
const QStringList assign_all { "assign", "--all", "--from", "10.200.0.1", "--mask", "255.255.0.0",
    "--gateway", "0.0.0.0", "--wait", "60", "--yes", "--json" };

} // namespace

namespace {

// The emulator as it hides lost frames (a receive buffer of 4 MB and no time spent on a
// datagram), and as a small device is: 4 datagrams held at once, 1 ms on each.
struct Emulator_kind
{
    QString name;
    QStringList options;
};

const QList<Emulator_kind> emulator_kinds {
    { QStringLiteral("roomy"), {} },
    { QStringLiteral("small"), Emulator_process::pace_options(4, 1) },
};

QString labelled(const QString &what, const Emulator_kind &kind)
{
    return QStringLiteral("%1 [%2]").arg(what, kind.name);
}

bool measure_reads(QList<Fleet_figures> &all, int devices, const Emulator_kind &kind)
{
    Emulator_process emulator({}, devices, kind.options);
    if (!emulator.started())
        return false;
    all << figures(labelled(QStringLiteral("show --all --json"), kind), devices,
        run_tool({ "show", "--all", "--json" }), show_goal_s);
    QTemporaryDir folder;
    Fleet_figures backup = figures(labelled(QStringLiteral("backup --all"), kind), devices,
        run_tool({ "backup", "--all", folder.path(), "--json" }), show_goal_s);
    // Accounted for only when its file is there too.
    backup.done = qMin(backup.done, int(QDir(folder.path()).entryList(QDir::Files).size()));
    all << backup;
    return true;
}

bool measure_assign(QList<Fleet_figures> &all, int devices, const Emulator_kind &kind)
{
    // Two runs, each with a fresh emulator: first the devices come back at once, then after
    // comes_back_after_ms.
    for (int comes_back_ms : { 0, comes_back_after_ms }) {
        Emulator_process emulator(spelled_out(devices, comes_back_ms), 0, kind.options);
        if (!emulator.started())
            return false;
        const QString what = comes_back_ms ? QStringLiteral("assign --all, back after 3 s")
                                           : QStringLiteral("assign --all, back at once");
        all << figures(labelled(what, kind), devices, run_tool(assign_all),
            comes_back_ms ? assign_slow_goal_s : assign_goal_s);
    }
    return true;
}

// list, then plan and apply of a plan that changes every device, and apply of one that
// changes none, which must send no write frame, against the roomy emulator. The goals: plan
// and the unchanged apply within 1.3x list, the changing apply within assign --all's time.
QList<Fleet_figures> measure_plans(int devices, const QList<Fleet_figures> &before)
{
    QList<Fleet_figures> all;
    double assign_s = 0;
    for (const Fleet_figures &f : before) {
        // If no such row exists, assign_s stays 0; the changing apply then has no wall goal, and
        // print_fleet gives it a pace line instead.
        if (f.what == QLatin1String("assign --all, back at once [roomy]"))
            assign_s = f.wall_s;
    }
    QTemporaryDir dir;
    const QString unchanged
        = written_file(dir, QStringLiteral("unchanged.csv"), fleet_plan(devices, false));
    const QString changed
        = written_file(dir, QStringLiteral("changed.csv"), fleet_plan(devices, true));
    Emulator_process emulator(spelled_out(devices, 0));
    if (!emulator.started())
        return all;
    const Child_run list = run_tool({ "list", "--json" });
    Fleet_figures listed = figures(QStringLiteral("list --json [roomy]"), devices, list, 0);
    // list prints a JSON array, and its length counts as both accounted and done.
    listed.accounted = listed.done = int(QJsonDocument::fromJson(list.out).array().size());
    listed.reference = true;
    all << listed;
    all << figures(QStringLiteral("plan, every device changes [roomy]"), devices,
        run_tool({ "plan", changed, "--json" }), plan_goal_ratio * list.wall_s);
    // Clearing the log just before the unchanged apply means write_frames counts only that apply's
    // frames, not those of list or plan.
    emulator.clear_log();
    Fleet_figures same = figures(QStringLiteral("apply, nothing changes [roomy]"), devices,
        run_tool({ "apply", unchanged, "--json" }), plan_goal_ratio * list.wall_s);
    same.what += QStringLiteral(" (%1 write frames)").arg(write_frames(emulator));
    all << same;
    all << figures(QStringLiteral("apply, every device changes [roomy]"), devices,
        run_tool({ "apply", changed, "--yes", "--wait", "60", "--json" }), assign_s);
    return all;
}

} // namespace

QList<Fleet_figures> measure_fleet(int devices, int single_devices)
{
    QList<Fleet_figures> all;
    for (const Emulator_kind &kind : emulator_kinds) {
        // Stops at the first kind whose emulator fails to start.
        if (!measure_reads(all, devices, kind) || !measure_assign(all, devices, kind))
            return all;
    }
    all += measure_plans(devices, all);
    {
        // The named devices are given by hardware hex, 020000 followed by six hex digits; number 1
        // gives 020000000001.
        Emulator_process emulator({}, single_devices);
        if (!emulator.started())
            return all;
        QStringList named { "assign", "--from", "10.200.0.1", "--mask", "255.255.0.0", "--gateway",
            "0.0.0.0" };
        for (int number = 1; number <= single_devices; ++number)
            named << QStringLiteral("020000%1").arg(number, 6, 16, QLatin1Char('0'));
        const Child_run run = run_tool(named);
        Fleet_figures single
            = figures(QStringLiteral("assign of named devices, one at a time [roomy]"),
                single_devices, run, 0);
        // It prints a line per device rather than JSON.
        single.done = single.accounted = int(run.out.count("applied"));
        all << single;
    }
    return all;
}

void print_fleet(const QList<Fleet_figures> &all)
{
    std::printf("\nMany devices at once (vesk-finder-cli as a process; goals: wall as given, CPU "
                "< %.0f s, peak < %.0f MB, every device accounted for)\n",
        cpu_goal_s, memory_goal_mb);
    std::printf("  [roomy]: the emulator's 4 MB receive buffer, no time spent on a datagram; "
                "[small]: each device holds 4 datagrams and takes 1 ms on each\n");
    std::printf("  %-48s %-7s %-9s %-6s %-5s %-8s %-7s %-8s %s\n", "command", "devices",
        "accounted", "done", "exit", "wall s", "CPU s", "peak MB", "goals");
    for (const Fleet_figures &f : all) {
        std::printf("  %-48s %-7d %-9d %-6d %-5d %-8.2f %-7.3f %-8.1f ", qPrintable(f.what),
            f.devices, f.accounted, f.done, f.exit_code, f.wall_s, f.cpu_s, f.peak_mb);
        // There are three kinds of row. The list row is the reference. Rows with a wall goal are
        // checked on all four goals. Rows without one get a pace per device, scaled to the first
        // row's device count; e.g. 4 s for 20 devices prints 0.20 s a device and, with 1000
        // devices in the first row, 200 s.
        if (f.reference)
            std::printf("the reference of the goals below\n");
        else if (f.goal_wall_s > 0)
            std::printf("wall < %.2f s: %s; CPU: %s; memory: %s; accounted: %s\n", f.goal_wall_s,
                f.wall_s < f.goal_wall_s ? "met" : "MISSED",
                f.cpu_s < cpu_goal_s ? "met" : "MISSED",
                f.peak_mb < memory_goal_mb ? "met" : "MISSED",
                f.accounted == f.devices && f.done == f.devices ? "met" : "MISSED");
        else
            std::printf("%.2f s a device (%.0f s for %d at this pace)\n",
                f.devices ? f.wall_s / f.devices : 0,
                f.devices ? f.wall_s / f.devices * all.first().devices : 0, all.first().devices);
    }
}
