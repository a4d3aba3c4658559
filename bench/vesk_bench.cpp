// vesk-bench: the tool's figures against its goals, printed as one table.
//
//   discovery   one run_discovery against 1, 100 and 1,000 emulated devices: devices
//               listed against devices that answered, wall time and CPU time
//   fetch       Device_connection::fetch_config of a listed device
//   click       a row click in the real window (offscreen) until the panel is filled and
//               painted
//   startup     a fresh process of the tool's window, and of a bare Qt window of the same
//               size and about as many widgets, from exec to the first frame, and the
//               peak resident memory of each; offscreen and, when DISPLAY is set, on X11.
//               The tool's form without its style sheets is timed alongside, to show
//               what they cost.
//   fleet       vesk-finder-cli on 1,000 devices at once: show --all, backup --all and assign
//               --all (devices back at once, and after 3 s), as processes: wall and CPU time,
//               peak memory, every device accounted for; against the roomy emulator and
//               against small devices (4 datagrams held, 1 ms on each); list, plan and
//               apply of a plan that changes every device and of one that changes none (no
//               write frame); beside assign of 20 named devices one after another, the path
//               it replaces
//
// It sends datagrams, so it runs only inside a private network namespace: scripts/bench
// builds it and runs it there. Times vary with the load of the machine; each figure is
// the median of several runs.
#include "emulator_process.h"
#include "modal_box_answerer.h"
#include "protocol_test_support.h"

#include "first_frame.h"
#include "fleet_figures.h"

#include "device_connection.h"
#include "discovery.h"
#include "message_box.h"
#include "vesk_finder.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

namespace {

// The search must take 1.5 s give or take this fraction: |wall − 1.5| must be at most 1.5 × 0.02 =
// 0.03 s, so a median wall time from 1.47 s to 1.53 s meets the goal.
constexpr double mandated_search_s = 1.5;
constexpr double search_tolerance = 0.02;
// The median CPU time of one discovery run must stay strictly below 10 ms.
constexpr double search_cpu_goal_s = 0.010;
// The median click time must be at most this, and every click must also have filled the panel.
constexpr double click_goal_ms = 55.0;
// The start-up and memory goals are ratios of the tool's window to the bare window on the same
// platform, not absolute figures.
constexpr double startup_ratio_goal = 1.3;
constexpr double memory_ratio_goal = 1.25;
// start_child waits this long for a probe to finish. On a timeout it kills the probe and waits the
// same again.
constexpr int child_timeout_ms = 30000;
constexpr int search_timeout_ms = 20000;

// CPU time of the whole process, all threads, in seconds. The difference of two calls gives the
// CPU cost of the stretch between them.
double cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Takes the list by value, so sorting leaves the caller's list as it was. An empty list gives 0.
// An even count averages the two middle values: {4, 1, 3, 2} sorts to 1, 2, 3, 4, middle is 2, and
// the result is (2 + 3) / 2 = 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// An empty list gives 0, as median does, so a section with no successful samples prints zeros.
double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Parses a comma list such as "1, 100,,1000" into 1, 100, 1000. Empty parts are dropped; a part
// that is not a number becomes 0 through toInt.
QList<int> numbers(const QString &text)
{
    QList<int> result;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << part.trimmed().toInt();
    return result;
}

// These defaults equal the defaults given to the command-line options in parse_options, which
// overwrite every field but sections when they are not set.
struct Options
{
    QList<int> device_counts { 1, 100, 1000 };
    int listed_devices = 1000; // the count at which the fetch and the row click are timed
    int discovery_runs = 5;
    int fetches = 21;
    int clicks = 21;
    int starts = 21;
    QStringList platforms;
    int fleet_devices = 1000;
    int single_devices = 20;
    // Section names are compared as given by --only, so a misspelt name simply selects nothing.
    QStringList sections { "discovery", "fetch", "click", "startup", "fleet" };
};

// One row of the discovery table for one device count: minimum and maximum over the runs for the
// counts, and median and maximum for the times.
struct Discovery_figures
{
    int devices = 0;
    int runs = 0;
    int answering_min = 0;
    int answering_max = 0;
    int listed_min = 0;
    int listed_max = 0;
    int lost = 0; // over all runs: answers sent that the lists do not hold
    double wall_s = 0;
    double wall_max_s = 0;
    double cpu_s = 0;
    double cpu_max_s = 0;
};

// One row of the fetch or click table at one device count. median_ms and max_ms are wall times;
// cpu_ms is the median CPU time.
struct Timing
{
    int devices = 0;
    int count = 0;
    int succeeded = 0;
    double median_ms = 0;
    double max_ms = 0;
    double cpu_ms = 0;
};

struct Startup_figures
{
    QString platform;
    // The smaller of the tool's and the bare window's successful starts, so a probe that failed
    // more often lowers it.
    int runs = 0;
    int tool_widgets = 0;
    int bare_widgets = 0;
    double tool_ms = 0;
    double bare_ms = 0;
    double tool_peak_mb = 0;
    double bare_peak_mb = 0;
    double unstyled_ms = 0; // the tool's form without its style sheets
    double unstyled_peak_mb = 0;
};

// Counts the log lines of outgoing discovery replies, one per answering device, since the
// emulator's last clear_log.
int answers_sent(const Emulator_process &emulator)
{
    int count = 0;
    for (const QJsonObject &line : emulator.log()) {
        if (line.value("direction") == "out" && line.value("reply") == "discovery")
            ++count;
    }
    return count;
}

// Each run clears the emulator's log first, so answers_sent counts only that run's answers. The
// minimums start at INT_MAX so the first run sets them; parse_options keeps runs at 1 or more.
Discovery_figures measure_discovery(Emulator_process &emulator, int devices, int runs)
{
    Discovery_figures figures;
    figures.devices = devices;
    figures.runs = runs;
    figures.answering_min = figures.listed_min = INT_MAX;
    QList<double> walls;
    QList<double> cpus;
    for (int run = 0; run < runs; ++run) {
        emulator.clear_log();
        // A fresh socket for each run, so no datagram left over from the previous run is read into
        // this one.
        QUdpSocket socket;
        QElapsedTimer wall;
        const double cpu_start = cpu_seconds();
        wall.start();
        run_discovery(socket);
        const qint64 wall_ns = wall.nsecsElapsed();
        cpus << cpu_seconds() - cpu_start;
        walls << double(wall_ns) / 1e9;
        const int answering = answers_sent(emulator);
        const int listed = int(discovery_replies().size());
        figures.answering_min = qMin(figures.answering_min, answering);
        figures.answering_max = qMax(figures.answering_max, answering);
        figures.listed_min = qMin(figures.listed_min, listed);
        figures.listed_max = qMax(figures.listed_max, listed);
        // Only a shortfall counts: 1,000 answered and 997 listed adds 3, while more listed than
        // answered adds nothing.
        figures.lost += qMax(0, answering - listed);
    }
    figures.wall_s = median(walls);
    figures.wall_max_s = maximum(walls);
    figures.cpu_s = median(cpus);
    figures.cpu_max_s = maximum(cpus);
    return figures;
}

// Works on the list left by the run_discovery that main performs just before this call. It relies
// on discovered_addresses and discovery_replies being in the same order, since one index picks
// from both.
Timing measure_fetch(int devices, int fetches)
{
    Timing timing;
    timing.devices = devices;
    QList<double> times;
    QList<double> cpus;
    const QList<QHostAddress> addresses = discovered_addresses();
    const QStringList replies = discovery_replies();
    // An empty list means no fetches at all, so count stays 0.
    for (int i = 0; i < fetches && !addresses.isEmpty(); ++i) {
        // The stride of 37 spreads the fetches over the list. With 1,000 addresses the picks are
        // 0, 37, 74 … 740; with a single address every fetch uses entry 0.
        const qsizetype entry = (qsizetype(i) * 37) % addresses.size();
        QElapsedTimer wall;
        const double cpu_start = cpu_seconds();
        wall.start();
        // As a row click does it: a new connection, keyed to the row's hardware address.
        Device_connection connection(
            addresses.at(entry).toString(), factory_user, factory_password);
        connection.set_hardware_key(read_discovery_reply(replies.at(entry)).hardware_hex);
        // The time covers building the connection as well as the fetch, as a row click pays both.
        const bool fetched = connection.fetch_config();
        times << double(wall.nsecsElapsed()) / 1e6;
        cpus << (cpu_seconds() - cpu_start) * 1e3;
        ++timing.count;
        timing.succeeded += fetched ? 1 : 0;
    }
    timing.median_ms = median(times);
    timing.max_ms = maximum(times);
    timing.cpu_ms = median(cpus);
    return timing;
}

// Runs one search in a real window and times clicks on its rows. If the window is never exposed,
// or the search lists no rows, it returns with count 0.
Timing measure_click(int devices, int clicks)
{
    Timing timing;
    timing.devices = devices;
    VESK_Finder window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return timing;
    auto *button = window.findChild<QPushButton *>("pushButton_Search_device");
    auto *table = window.findChild<QTableWidget *>("tableWidget_Devices");
    auto *address = window.findChild<QLineEdit *>("lineEdit_IPv4_Address");
    button->click();
    // The search counts as finished once the search button is visible again, or when
    // search_timeout_ms runs out.
    if (!QTest::qWaitFor([button] { return button->isVisible(); }, search_timeout_ms)
        || table->rowCount() == 0)
        return timing;
    // A device that refused the default pair would open the login dialog: it is closed,
    // and the click counts as failed, rather than hang the benchmark.
    Modal_box_answerer answerer(clicks * 4, 600000);
    QList<double> times;
    QList<double> cpus;
    for (int i = 0; i < clicks; ++i) {
        // The same stride of 37 as the fetches, wrapped to the number of rows the search produced.
        const int row = (i * 37) % table->rowCount();
        // The row is scrolled into view and the scroll is processed before its rectangle is read,
        // so the click lands on the row inside the viewport.
        table->scrollToItem(table->item(row, 1));
        QCoreApplication::processEvents();
        const QPoint centre = table->visualItemRect(table->item(row, 1)).center();
        // The address in column 0 is what the panel's address field must show after the click for
        // the click to count as succeeded.
        const QString ip = table->item(row, 0)->text();
        QElapsedTimer wall;
        const double cpu_start = cpu_seconds();
        wall.start();
        // The timed stretch is the click's delivery plus one pass of the event loop.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        // The slot has filled the panel; the pending repaint puts it on screen.
        QCoreApplication::processEvents();
        times << double(wall.nsecsElapsed()) / 1e6;
        cpus << (cpu_seconds() - cpu_start) * 1e3;
        ++timing.count;
        timing.succeeded += address->text() == ip ? 1 : 0;
    }
    timing.median_ms = median(times);
    timing.max_ms = maximum(times);
    timing.cpu_ms = median(cpus);
    return timing;
}

// What one probe process reported: its first-frame time relative to its start, its widget count
// and its peak resident memory in KB.
struct Child_start
{
    bool ok = false;
    double ms = 0;
    int widgets = 0;
    qint64 peak_kb = 0;
};

// Starts a probe with QT_QPA_PLATFORM set to the given platform and reads "key value" lines from
// its standard output. started_ns is taken before the start, and ms is the probe's first_frame_ns
// minus it.
Child_start start_child(const QString &program, const QString &platform)
{
    Child_start start;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(environment);
    // Standard error stays on its own channel, so nothing the probe writes there is mixed into the
    // lines parsed below.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started_ns = monotonic_ns();
    process.start(program, {});
    if (!process.waitForFinished(child_timeout_ms)) {
        process.kill();
        process.waitForFinished(child_timeout_ms);
        return start;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    qint64 frame_ns = 0;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        // Lines that do not split into exactly two space-separated parts, blank ones included, are
        // ignored.
        if (parts.size() != 2)
            continue;
        if (parts.at(0) == "first_frame_ns")
            frame_ns = parts.at(1).toLongLong();
        else if (parts.at(0) == "widgets")
            start.widgets = parts.at(1).toInt();
        else if (parts.at(0) == "peak_rss_kb")
            start.peak_kb = parts.at(1).toLongLong();
    }
    // A start counts only if the probe exited with 0, reported a frame later than its own start,
    // and reported a peak memory. Otherwise the figures are discarded by the caller.
    start.ok = process.exitCode() == 0 && frame_ns > started_ns && start.peak_kb > 0;
    start.ms = double(frame_ns - started_ns) / 1e6;
    return start;
}

// Starts each of the three probe programs `starts` times on one platform and takes medians of the
// successful starts.
Startup_figures measure_startup(const QString &platform, int starts)
{
    enum Probe { tool, bare, unstyled, probe_count };
    const char *const programs[probe_count]
        = { VESK_BENCH_TOOL_WINDOW, VESK_BENCH_BARE_WINDOW, VESK_BENCH_UNSTYLED_WINDOW };
    Startup_figures figures;
    figures.platform = platform;
    QList<double> ms[probe_count];
    QList<double> kb[probe_count];
    int widgets[probe_count] = {};
    for (int i = 0; i < starts; ++i) {
        // Rotated, so that a burst of load on the machine falls on each alike.
        for (int k = 0; k < probe_count; ++k) {
            // The order rotates each round: round 0 runs tool, bare, unstyled; round 1 runs bare,
            // unstyled, tool; round 2 runs unstyled, tool, bare.
            const int probe = (i + k) % probe_count;
            const Child_start start = start_child(QString::fromUtf8(programs[probe]), platform);
            if (!start.ok)
                continue;
            ms[probe] << start.ms;
            kb[probe] << double(start.peak_kb);
            // The widget count kept is that of the probe's last successful start.
            widgets[probe] = start.widgets;
        }
    }
    figures.runs = int(qMin(ms[tool].size(), ms[bare].size()));
    figures.tool_widgets = widgets[tool];
    figures.bare_widgets = widgets[bare];
    figures.tool_ms = median(ms[tool]);
    figures.bare_ms = median(ms[bare]);
    figures.unstyled_ms = median(ms[unstyled]);
    // Peak memory is gathered in KB and shown in MB, so a median of 102,400 KB prints as 100.0 MB.
    figures.tool_peak_mb = median(kb[tool]) / 1024;
    figures.bare_peak_mb = median(kb[bare]) / 1024;
    figures.unstyled_peak_mb = median(kb[unstyled]) / 1024;
    return figures;
}

// The first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages, or "?" if the
// file cannot be read.
QString load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

void print_discovery(const QList<Discovery_figures> &all)
{
    std::printf(
        "\nDiscovery: one run_discovery (medians of the runs; the window is 0.5 s + 1.0 s)\n");
    std::printf("  %-8s %-5s %-11s %-11s %-5s %-16s %-16s %s\n", "devices", "runs", "answering",
        "listed", "lost", "wall s (max)", "CPU s (max)", "goals");
    for (const Discovery_figures &f : all) {
        // Nothing counts as lost only if no run lost an answer and even the worst run listed every
        // device.
        const bool nothing_lost = f.lost == 0 && f.listed_min == f.devices;
        const bool in_time
            = qAbs(f.wall_s - mandated_search_s) <= mandated_search_s * search_tolerance;
        const bool cheap = f.cpu_s < search_cpu_goal_s;
        // Shown as one number when every run agreed, else as a range such as "998-1000".
        const QString answering = f.answering_min == f.answering_max
            ? QString::number(f.answering_min)
            : QStringLiteral("%1-%2").arg(f.answering_min).arg(f.answering_max);
        const QString listed = f.listed_min == f.listed_max
            ? QString::number(f.listed_min)
            : QStringLiteral("%1-%2").arg(f.listed_min).arg(f.listed_max);
        std::printf("  %-8d %-5d %-11s %-11s %-5d %.3f (%.3f)    %.4f (%.4f)  lost none: %s; 1.5 s "
                    "+-2%%: %s; CPU < 0.01 s: %s\n",
            f.devices, f.runs, qPrintable(answering), qPrintable(listed), f.lost, f.wall_s,
            f.wall_max_s, f.cpu_s, f.cpu_max_s, verdict(nothing_lost), verdict(in_time),
            verdict(cheap));
    }
}

// A goal of 0 means the section has no goal, and a note about the protocol's 50 ms wait is printed
// in place of a verdict.
void print_timing(const char *title, const QList<Timing> &all, double goal_ms)
{
    std::printf("\n%s\n", title);
    std::printf("  %-8s %-7s %-9s %-10s %-8s %-8s %s\n", "devices", "count", "succeeded",
        "median ms", "max ms", "CPU ms", "goal");
    for (const Timing &t : all) {
        std::printf("  %-8d %-7d %-9d %-10.1f %-8.1f %-8.2f %s\n", t.devices, t.count, t.succeeded,
            t.median_ms, t.max_ms, t.cpu_ms,
            goal_ms > 0 ? qPrintable(
                QStringLiteral("median within %1 ms: %2")
                    .arg(goal_ms)
                    .arg(QLatin1String(verdict(t.median_ms <= goal_ms && t.succeeded == t.count))))
                        : "(the protocol waits 50 ms for the answer)");
    }
}

void print_startup(const QList<Startup_figures> &all)
{
    std::printf("\nStart-up: fresh process to first frame, and peak resident memory (VmHWM)\n");
    std::printf("  %-10s %-5s %-14s %-14s %-6s %-14s %-14s %-6s %s\n", "platform", "runs",
        "tool ms", "bare ms", "ratio", "tool MB", "bare MB", "ratio", "goals");
    for (const Startup_figures &f : all) {
        // A ratio falls back to 0 when the bare window has no figure, which avoids dividing by
        // zero.
        const double time_ratio = f.bare_ms > 0 ? f.tool_ms / f.bare_ms : 0;
        const double memory_ratio = f.bare_peak_mb > 0 ? f.tool_peak_mb / f.bare_peak_mb : 0;
        std::printf("  %-10s %-5d %-14.1f %-14.1f %-6.2f %-14.1f %-14.1f %-6.2f start-up <= "
                    "1.3x: %s; memory <= 1.25x: %s\n",
            qPrintable(f.platform), f.runs, f.tool_ms, f.bare_ms, time_ratio, f.tool_peak_mb,
            f.bare_peak_mb, memory_ratio, verdict(f.runs > 0 && time_ratio <= startup_ratio_goal),
            verdict(f.runs > 0 && memory_ratio <= memory_ratio_goal));
    }
    for (const Startup_figures &f : all) {
        // The unstyled form is printed only where the bare figures are positive, since it is shown
        // as multiples of them.
        if (f.bare_ms > 0 && f.bare_peak_mb > 0)
            std::printf("  %-10s the tool's form without its style sheets: %.1f ms (%.2fx the bare "
                        "window), %.1f MB (%.2fx)\n",
                qPrintable(f.platform), f.unstyled_ms, f.unstyled_ms / f.bare_ms,
                f.unstyled_peak_mb, f.unstyled_peak_mb / f.bare_peak_mb);
    }
    // The widget counts come from the first platform's row.
    if (!all.isEmpty())
        std::printf("  widgets in the window, its own included: tool %d, bare %d\n",
            all.first().tool_widgets, all.first().bare_widgets);
}

// Reads the command line into Options. QCommandLineParser::process ends the program on --help or
// an unknown option. Counts are clamped, so --runs 0 becomes 1 and --runs 500 becomes 100;
// --listed is not clamped.
Options parse_options(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times discovery, fetches, row clicks and start-up of VESK Finder."));
    parser.addHelpOption();
    const QCommandLineOption counts(
        "devices", "Emulated device counts for discovery.", "list", "1,100,1000");
    const QCommandLineOption listed(
        "listed", "Device count at which fetches and clicks are timed.", "n", "1000");
    const QCommandLineOption runs("runs", "Discovery runs per device count.", "n", "5");
    const QCommandLineOption fetches("fetches", "Configuration fetches to time.", "n", "21");
    const QCommandLineOption clicks("clicks", "Row clicks to time.", "n", "21");
    const QCommandLineOption starts(
        "starts", "Fresh starts of each window per platform.", "n", "21");
    const QCommandLineOption platforms("platforms",
        "Platforms for the start-up (default: offscreen, and xcb "
        "when DISPLAY is set).",
        "list");
    const QCommandLineOption only("only", "Sections: discovery,fetch,click,startup,fleet.", "list");
    const QCommandLineOption fleet(
        "fleet", "Devices for the commands on many devices at once.", "n", "1000");
    const QCommandLineOption single(
        "single", "Devices for the one-at-a-time assign they are compared with.", "n", "20");
    parser.addOptions(
        { counts, listed, runs, fetches, clicks, starts, platforms, only, fleet, single });
    parser.process(application);

    Options options;
    options.device_counts = numbers(parser.value(counts));
    options.listed_devices = parser.value(listed).toInt();
    options.discovery_runs = qBound(1, parser.value(runs).toInt(), 100);
    options.fetches = qBound(1, parser.value(fetches).toInt(), 1000);
    options.clicks = qBound(1, parser.value(clicks).toInt(), 1000);
    options.starts = qBound(1, parser.value(starts).toInt(), 100);
    options.fleet_devices = qBound(1, parser.value(fleet).toInt(), 60000);
    options.single_devices = qBound(1, parser.value(single).toInt(), 1000);
    // Given platforms replace the default offscreen and xcb list entirely.
    if (parser.isSet(platforms)) {
        options.platforms = parser.value(platforms).split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else {
        options.platforms << QStringLiteral("offscreen");
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            options.platforms << QStringLiteral("xcb");
    }
    if (parser.isSet(only))
        options.sections = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The listed count is added to the discovery counts when absent, so --devices 1,100 --listed
    // 500 measures at 1, 100 and 500.
    if (!options.device_counts.contains(options.listed_devices))
        options.device_counts << options.listed_devices;
    return options;
}

} // namespace

// Measures each selected section first, then prints the tables together, with the fleet section
// measured and printed last.
int main(int argc, char **argv)
{
    // The row click is timed in the real window, drawn offscreen; the start-up probes run as
    // processes of their own, each on the platform it is given.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Options options = parse_options(application);
    // The check comes after option parsing, so --help still works outside the namespace. Outside
    // it, the program exits with 2 before sending anything.
    if (!in_private_network_namespace()) {
        std::fprintf(stderr,
            "vesk-bench: sends broadcasts, so it runs only inside a private "
            "network namespace (use scripts/bench)\n");
        return 2;
    }
    install_credential_warning_box();

    std::printf("VESK Finder benchmark: Qt %s, %s, %d cores, load average %s\n", qVersion(),
        qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount(),
        qPrintable(load_average()));
    // The header is flushed at once, so it appears before the long measurements begin.
    std::fflush(stdout);

    QList<Discovery_figures> discovery;
    QList<Timing> fetch;
    QList<Timing> click;
    // Without any of the three network sections, the loop starts no emulator at all.
    const bool network_sections = options.sections.contains("discovery")
        || options.sections.contains("fetch") || options.sections.contains("click");
    for (int devices : options.device_counts) {
        if (!network_sections)
            break;
        const bool listed_here = devices == options.listed_devices;
        // A count is skipped when discovery is not asked for and it is not the listed count.
        if (!options.sections.contains("discovery") && !listed_here)
            continue;
        // Called before each emulator starts and again after the loop, so each device count and
        // the later sections begin from freshly reset values.
        reset_process_wide_values();
        // A new emulator with `devices` devices for each count.
        Emulator_process emulator({}, devices);
        if (!emulator.started()) {
            std::fprintf(stderr, "vesk-bench: the emulator did not start\n");
            return 1;
        }
        if (options.sections.contains("discovery"))
            discovery << measure_discovery(emulator, devices, options.discovery_runs);
        if (listed_here && options.sections.contains("fetch")) {
            // The fetch needs a discovery list at this count, and measure_discovery may not have
            // run, so one discovery is run here first.
            QUdpSocket socket;
            run_discovery(socket);
            fetch << measure_fetch(devices, options.fetches);
        }
        // The click measurement runs its own search through the window's button.
        if (listed_here && options.sections.contains("click"))
            click << measure_click(devices, options.clicks);
    }
    reset_process_wide_values();

    QList<Startup_figures> startup;
    if (options.sections.contains("startup")) {
        for (const QString &platform : options.platforms)
            startup << measure_startup(platform, options.starts);
    }

    if (!discovery.isEmpty())
        print_discovery(discovery);
    if (!fetch.isEmpty())
        print_timing(
            "Configuration fetch of a listed device (Device_connection::fetch_config)", fetch, 0);
    if (!click.isEmpty())
        print_timing("Row click in the window (offscreen) until the panel is filled and painted",
            click, click_goal_ms);
    if (!startup.isEmpty())
        print_startup(startup);
    // The fleet section runs last and is printed as soon as it is measured, after every other
    // table.
    if (options.sections.contains("fleet"))
        print_fleet(measure_fleet(options.fleet_devices, options.single_devices));
    return 0;
}
