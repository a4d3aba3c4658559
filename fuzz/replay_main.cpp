// Replays the committed corpora and regression inputs through every fuzz target, in any
// build and with any compiler: a crash, a sanitizer report or a broken check aborts the run.
// Usage: tst_fuzz_replay FUZZ_DIR [TARGET...]
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// Present only in builds with a sanitizer: its report then names the input too.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

#define VESK_FUZZ_TARGET(name) extern "C" int fuzz_##name(const uint8_t *data, size_t size);
#include "fuzz_targets.inc"
#undef VESK_FUZZ_TARGET

namespace {

struct Target
{
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

const Target targets[] = {
#define VESK_FUZZ_TARGET(name) { #name, fuzz_##name },
#include "fuzz_targets.inc"
#undef VESK_FUZZ_TARGET
};

// The input being replayed, named when the run dies on it.
char current_input[4096];

void name_current_input()
{
    const char prefix[] = "\nwhile replaying ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, current_input, std::strlen(current_input));
    (void)!write(2, "\n", 1);
}

void on_fatal_signal(int signal_number)
{
    name_current_input();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Number of inputs replayed from one folder, or -1 when it does not exist.
int replay_folder(const Target &target, const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return -1;
    int count = 0;
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return -1;
        }
        const QByteArray bytes = file.readAll();
        std::snprintf(current_input, sizeof current_input, "%s", qPrintable(file.fileName()));
        target.run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    for (int signal_number : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        std::signal(signal_number, on_fatal_signal);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(name_current_input);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: tst_fuzz_replay FUZZ_DIR [TARGET...]\n");
        return 2;
    }
    const QDir root(arguments.first());
    const QStringList chosen = arguments.mid(1);
    int passed = 0;
    int failed = 0;
    for (const Target &target : targets) {
        const QString name = QString::fromLatin1(target.name);
        if (!chosen.isEmpty() && !chosen.contains(name))
            continue;
        QElapsedTimer timer;
        timer.start();
        const int corpus = replay_folder(target, root.filePath(QStringLiteral("corpus/") + name));
        // A target without regression inputs has no folder: git keeps no empty ones.
        const int regressions
            = qMax(0, replay_folder(target, root.filePath(QStringLiteral("regressions/") + name)));
        // A missing or empty corpus would make the replay pass without testing anything.
        const bool ok = corpus > 0;
        std::printf("%s %s: %d corpus inputs, %d regression inputs, %lld ms\n",
            ok ? "PASS" : "FAIL", target.name, corpus, regressions,
            static_cast<long long>(timer.elapsed()));
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
