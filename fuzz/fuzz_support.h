#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A promise of the code under test that an input broke. Aborting makes libFuzzer keep the
// input as a crash, and makes the replay test fail, in every build type.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline QByteArray fuzz_bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Sockets want an application object; libFuzzer's own main() makes none. Kept reachable so
// that leak checkers do not count it.
inline void ensure_core_application()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "vesk-fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    (void)application;
}

// Makes a Qt warning abort while it lives: Qt reports some misuses only as a warning (an
// invalid regular expression warns on every match), which a fuzzer would otherwise miss.
class Qt_warnings_abort
{
public:
    Qt_warnings_abort()
        : m_previous(qInstallMessageHandler(on_message))
    {
    }
    ~Qt_warnings_abort() { qInstallMessageHandler(m_previous); }
    Qt_warnings_abort(const Qt_warnings_abort &) = delete;
    Qt_warnings_abort &operator=(const Qt_warnings_abort &) = delete;

private:
    static void on_message(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        std::fprintf(stderr, "Qt message: %s\n", qPrintable(message));
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::abort();
    }

    QtMessageHandler m_previous;
};

inline bool is_hex_digit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

inline bool is_lower_hex_text(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

// True when the text is four decimal numbers 0-255 without leading zeros, joined by dots:
// the form hex_to_ipv4 writes.
inline bool is_dotted_quad(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.at(0) == u'0'))
            return false;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}
