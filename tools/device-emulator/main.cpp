// vesk-device-emulator: plays any number of the maker's serial-device servers on the local
// host, for the tests and the demo. Each device answers discovery and the command frames
// from its own address; every datagram is logged and every change written to a state file.
//
//   device_settings  what a device starts with (configuration file, generated devices)
//   config_block     the 260-byte configuration block and its fields
//   received_frame   a datagram taken apart as a command frame
//   emulated_device  one device: its block, its answers, its commands
//   receive_queue    how a small device keeps or loses the datagrams that reach it
//   device_port      the one socket, with the moment each datagram arrived
//   device_emulator  the log, the state file, the queue of answers

#include "device_emulator.h"
#include "event_log.h"
#include "signal_quitter.h"
#include "state_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int max_generated_devices = 60000;
constexpr int max_search_spread_ms = 10000;
constexpr int usage_error = 2;
constexpr int start_error = 1;

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "vesk-device-emulator: %s\n", qPrintable(message));
    return code;
}

struct Options
{
    QCommandLineOption config { "config", "Devices to play, as JSON {\"devices\": [...]}.",
        "file" };
    QCommandLineOption devices { "devices", "Also play N generated devices (127.10.x.y).", "n",
        "0" };
    QCommandLineOption log { "log", "Write every datagram in and out as JSON Lines.", "file" };
    QCommandLineOption state { "state", "Keep the devices' state in this JSON file.", "file" };
    QCommandLineOption search_spread { "search-spread-ms",
        "Spread the answers to a search evenly over this time (0 to 10000 ms; 0: all at once).",
        "ms", "0" };
    QCommandLineOption receive_queue { "receive-queue",
        "Each device holds at most N datagrams at once, the one it is handling included, and "
        "loses those that come while it is full (0: any number), unless it sets its own.",
        "n", "0" };
    QCommandLineOption handle_ms { "handle-ms",
        "Each device spends MS milliseconds on every datagram before it acts on it, unless it "
        "sets its own (0 to 60000).",
        "ms", "0" };
};

// The option's value when it is a number from 0 to `most`.
bool read_number(const QCommandLineParser &parser, const QCommandLineOption &option, int most,
    int *value, QString *error)
{
    bool ok = false;
    *value = parser.value(option).toInt(&ok);
    if (ok && *value >= 0 && *value <= most)
        return true;
    *error = QStringLiteral("--%1 takes a number from 0 to %2")
                 .arg(option.names().constFirst())
                 .arg(most);
    return false;
}

bool read_devices(const QCommandLineParser &parser, const Options &options,
    QList<Device_settings> *devices, QString *error)
{
    if (parser.isSet(options.config)
        && !load_config_file(parser.value(options.config), devices, error))
        return false;
    int generated = 0;
    if (!read_number(parser, options.devices, max_generated_devices, &generated, error))
        return false;
    for (int i = 0; i < generated; ++i)
        devices->append(generated_settings(i));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesk-device-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays VESK serial-device servers on UDP port 1901. Prints \"ready\" once listening."));
    parser.addHelpOption();
    parser.addVersionOption();
    const Options options;
    parser.addOptions({ options.config, options.devices, options.log, options.state,
        options.search_spread, options.receive_queue, options.handle_ms });
    parser.process(app);

    QList<Device_settings> devices;
    QString error;
    if (!read_devices(parser, options, &devices, &error))
        return fail(error, usage_error);
    int search_spread_ms = 0;
    int receive_queue = 0;
    int handle_ms = 0;
    if (!read_number(parser, options.search_spread, max_search_spread_ms, &search_spread_ms, &error)
        || !read_number(parser, options.receive_queue, max_receive_queue, &receive_queue, &error)
        || !read_number(parser, options.handle_ms, max_handle_ms, &handle_ms, &error))
        return fail(error, usage_error);
    Event_log log;
    if (!log.open(parser.value(options.log), &error))
        return fail(error, usage_error);
    const State_file state(parser.value(options.state));
    Device_emulator emulator(devices, &log, &state);
    emulator.set_search_spread_ms(search_spread_ms);
    emulator.set_default_pace(receive_queue, handle_ms);
    if (!emulator.start(&error))
        return fail(error, start_error);
    Signal_quitter quitter;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
