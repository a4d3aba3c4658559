// A long run of the main window against 50 emulated devices: search, click a row, Save COM,
// over and over. Every few rounds the open file descriptors and the resident memory are
// sampled; after a warm-up both must stay flat, so a socket or a connection that outlives
// its round shows up. A search takes its full 1.5 s window, so ctest runs a short version;
// VESK_SOAK_ROUNDS sets the count (1000 for the full run, about half an hour).
#include "emulator_process.h"
#include "modal_box_answerer.h"
#include "protocol_test_support.h"

#include "message_box.h"
#include "selected_device.h"
#include "vesk_finder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

constexpr int device_count = 50;
constexpr int default_rounds = 20;
constexpr int max_rounds = 5000;
// Growth of the resident memory allowed after the warm-up: allocator slack, not a leak.
constexpr qint64 rss_growth_limit_kb = 5 * 1024;
// AddressSanitizer holds freed memory back in quarantine, so the resident memory of a
// sanitized build grows whether or not anything leaks; its leak check covers that build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool resident_memory_is_meaningful = false;
#else
constexpr bool resident_memory_is_meaningful = true;
#endif
// A search takes 1.5 s; anything near this bound is a hang, not a slow machine.
constexpr int search_timeout_ms = 20000;
constexpr int write_timeout_ms = 5000;
// Hard stop for the whole loop, whatever the count: 2.5 hours.
constexpr qint64 soak_time_limit_ms = 150LL * 60 * 1000;

const char *const baud_names[] = { "9600", "115200" };
const char *const flow_names[] = { "None", "Hardware", "RS485" };

int environment_number(const char *name, int fallback, int low, int high)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? qBound(low, value, high) : fallback;
}

qint64 resident_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Sample
{
    int round;
    int descriptors;
    qint64 rss_kb;
};

} // namespace

class Soak_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void search_click_and_save_com_stay_flat();

private:
    template<class T> T *child(const QString &name) const { return m_window->findChild<T *>(name); }
    bool search();
    bool click_row(int row);

    std::unique_ptr<VESK_Finder> m_window;
};

void Soak_test::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("Broadcasts are sent only inside a private network namespace");
    install_credential_warning_box();
}

bool Soak_test::search()
{
    auto *button = child<QPushButton>("pushButton_Search_device");
    button->click();
    return QTest::qWaitFor([button] { return button->isVisible(); }, search_timeout_ms);
}

bool Soak_test::click_row(int row)
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    if (row < 0 || row >= table->rowCount() || !table->item(row, 1))
        return false;
    // Rows below the visible part of the table are scrolled to first, as a user would.
    table->scrollToItem(table->item(row, 1));
    const QRect cell = table->visualItemRect(table->item(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    return true;
}

void Soak_test::search_click_and_save_com_stay_flat()
{
    const int rounds = environment_number("VESK_SOAK_ROUNDS", default_rounds, 1, max_rounds);
    const int sample_every = environment_number(
        "VESK_SOAK_SAMPLE_EVERY", rounds >= 200 ? 50 : qMax(1, rounds / 5), 1, max_rounds);
    qInfo("soak: %d rounds against %d devices, a sample every %d rounds", rounds, device_count,
        sample_every);

    reset_process_wide_values();
    clear_selected_device();
    Emulator_process emulator({}, device_count);
    QVERIFY(emulator.started());
    m_window = std::make_unique<VESK_Finder>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *table = child<QTableWidget>("tableWidget_Devices");

    // Boxes are not expected; one that opened anyway must not block the loop.
    Modal_box_answerer answerer(1000, int(soak_time_limit_ms));
    QList<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    for (; round < rounds && clock.elapsed() < soak_time_limit_ms; ++round) {
        QVERIFY2(search(), qPrintable(QStringLiteral("round %1: search hung").arg(round)));
        QCOMPARE(table->rowCount(), device_count);

        const int row = round % device_count;
        const QString ip = table->item(row, 0)->text();
        const QString mac = table->item(row, 2)->text();
        QVERIFY(click_row(row));
        QCOMPARE(selected_ip(), ip);
        QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), ip);

        // Each visit of a device writes other values than the last one did.
        const int visit = round / device_count;
        const int baud = visit % 2;
        const int flow = visit % 3;
        const int work_mode = visit % 5;
        child<QComboBox>("comboBox_Baudrate")->setCurrentIndex(baud);
        child<QComboBox>("comboBox_Flow_Control")->setCurrentIndex(flow);
        child<QComboBox>("comboBox_Work_Mode")->setCurrentIndex(work_mode);
        child<QPushButton>("pushButton_Save_COM")->click();
        const bool written = QTest::qWaitFor(
            [&] {
                const QJsonObject state = emulator.device_state(mac);
                return state.value("baud").toInteger() == QByteArray(baud_names[baud]).toInt()
                    && state.value("flow").toString() == QLatin1String(flow_names[flow])
                    && state.value("work_mode").toInt() == work_mode;
            },
            write_timeout_ms);
        QVERIFY2(written, qPrintable(QStringLiteral("round %1: Save COM not stored").arg(round)));

        if ((round + 1) % sample_every == 0) {
            // Deferred deletions and pending events settle before a sample.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            samples.append({ round + 1, open_descriptor_count(), resident_kb() });
            qInfo("soak: round %d: %d open descriptors, VmRSS %lld kB, %lld s", round + 1,
                samples.last().descriptors, samples.last().rss_kb, clock.elapsed() / 1000);
        }
    }
    QVERIFY(answerer.texts().isEmpty());
    QCOMPARE(round, rounds);

    // The first sample is the warm-up: caches, fonts and the table have reached their size.
    QVERIFY2(samples.size() >= 2, "too few rounds for two samples");
    const Sample &base = samples.first();
    for (const Sample &sample : samples) {
        QVERIFY2(sample.descriptors == base.descriptors,
            qPrintable(QStringLiteral("round %1: %2 descriptors, %3 after the warm-up")
                           .arg(sample.round)
                           .arg(sample.descriptors)
                           .arg(base.descriptors)));
        QVERIFY2(
            !resident_memory_is_meaningful || sample.rss_kb - base.rss_kb < rss_growth_limit_kb,
            qPrintable(QStringLiteral("round %1: VmRSS %2 kB, %3 kB after the warm-up")
                           .arg(sample.round)
                           .arg(sample.rss_kb)
                           .arg(base.rss_kb)));
    }
    m_window.reset();
}

int main(int argc, char **argv)
{
    // The full run takes about half an hour: QtTest's watchdog would end any test function
    // after five minutes. It is given the loop's own time limit instead.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(soak_time_limit_ms + 60000));
    QApplication application(argc, argv);
    Soak_test test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soak.moc"
