// The tool on a hostile network: datagrams of any length and content flooding the
// discovery port during a search, a datagram of the largest size on a device connection's
// command socket, an answer that arrives after its read, a burst of answers larger than
// the receive buffer, port 4244 taken by another program, and a device that stops
// answering in the middle of a row click. Each flood is
// bounded in count and time and stops by itself; every wait is bounded too. The upper
// bounds on durations are hang guards, not speed checks: speed is the benchmark's job.
#include "emulator_process.h"
#include "modal_box_answerer.h"
#include "protocol_test_support.h"

#include "device_connection.h"
#include "discovery.h"
#include "message_box.h"
#include "selected_device.h"
#include "shared_texts.h"
#include "transport.h"
#include "vesk_finder.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace {

// Three runs of 1.5 s at most; the rest is slack for a loaded machine.
constexpr qint64 search_hang_guard_ms = 10000;
constexpr qint64 click_hang_guard_ms = 10000;
constexpr int largest_datagram_bytes = 65507; // the most an IPv4 UDP datagram can carry
constexpr int wait_ms = 5000;
// What one small reply costs in a socket's receive buffer on Linux (measured: 8 MB queue
// 10,082 of them).
constexpr int receive_buffer_bytes_a_reply = 832;
// Within the 500 ms pause of a search, so that only reading during the pause keeps up.
constexpr int burst_spread_ms = 450;
// A datagram of the largest size, kept as hex text, is 262 KB; a few of them are expected
// in memory at once, a growth of this much is not.
constexpr qint64 memory_growth_limit_kb = 64 * 1024;
// AddressSanitizer holds freed memory back in quarantine: the peak then counts every
// datagram ever received, and says nothing about what the tool keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peak_memory_is_meaningful = false;
#else
constexpr bool peak_memory_is_meaningful = true;
#endif

struct Device
{
    QString ip;
    QString mac;
    QString name;
};

const QList<Device> devices = {
    { "192.168.1.50", "0a1b2c3d4e5f", "Line 3 PLC" },
    { "192.168.1.73", "0a1b2c3d4e60", "Warehouse Scale" },
    { "10.20.0.14", "0a1b2c3d4e61", "Boiler Room" },
    { "172.16.5.9", "0a1b2c3d4e62", "Dock door 4" },
};

QJsonArray emulated(const QJsonObject &changes_to_first = {})
{
    QJsonArray array;
    for (const Device &device : devices) {
        QJsonObject entry = Emulator_process::device(device.ip, device.mac, device.name);
        if (array.isEmpty())
            entry = device_with(entry, changes_to_first);
        array.append(entry);
    }
    return array;
}

// Flood senders, each bound to an address of its own in 127.66.0.0/16.
QList<quint32> flood_sources(int count)
{
    QList<quint32> sources;
    for (int i = 1; i <= count; ++i)
        sources << ((127u << 24) | (66u << 16) | quint32(i));
    return sources;
}

bool is_flood_source(const QString &address)
{
    return address.startsWith(QLatin1String("127.66.0."));
}

qint64 status_kb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sends datagrams of random length and content to one local port from several sockets,
// on a thread of its own so that it keeps going while the tool blocks in a search or a
// fetch. It stops after max_datagrams, after max_ms or when stopped, whichever is first.
class Flooder
{
public:
    struct Settings
    {
        quint16 port = discovery_port;
        int senders = 4;
        int min_bytes = 0;
        int max_bytes = 600;
        int pause_us = 1000; // after each datagram of every sender
        int max_datagrams = 40000;
        int max_ms = 8000;
        unsigned seed = 4244;
    };

    explicit Flooder(const Settings &settings)
        : m_settings(settings)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Flooder() { stop(); }
    Flooder(const Flooder &) = delete;
    Flooder &operator=(const Flooder &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int sent() const { return m_sent; }
    bool wait_until_sent(int count, int timeout_ms) const
    {
        return QTest::qWaitFor([&] { return m_sent >= count; }, timeout_ms);
    }

private:
    void run()
    {
        std::vector<int> sockets;
        for (quint32 source : flood_sources(m_settings.senders)) {
            const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(source);
            if (socket >= 0
                && ::bind(socket, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0)
                sockets.push_back(socket);
            else if (socket >= 0)
                ::close(socket);
        }
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(m_settings.port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::mt19937 random(m_settings.seed);
        std::uniform_int_distribution<int> length(m_settings.min_bytes, m_settings.max_bytes);
        std::uniform_int_distribution<int> byte(0, 255);
        QByteArray datagram;
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.max_ms);
        while (!m_stop && m_sent < m_settings.max_datagrams
            && std::chrono::steady_clock::now() < deadline && !sockets.empty()) {
            for (int socket : sockets) {
                datagram.resize(length(random));
                for (char &c : datagram)
                    c = char(byte(random));
                ::sendto(socket, datagram.constData(), size_t(datagram.size()), 0,
                    reinterpret_cast<sockaddr *>(&target), sizeof target);
                ++m_sent;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(m_settings.pause_us));
        }
        for (int socket : sockets)
            ::close(socket);
    }

    Settings m_settings;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_sent { 0 };
    std::thread m_thread;
};

int discovery_requests(const Emulator_process &emulator)
{
    int count = 0;
    for (const QJsonObject &line : emulator.log()) {
        if (line.value("direction") == "in" && line.value("code").toInt() == 1)
            ++count;
    }
    return count;
}

int reads_from(const Emulator_process &emulator, quint16 port)
{
    int count = 0;
    for (const QJsonObject &line : emulator.frames_in()) {
        if (line.value("peer_port").toInt() == port && line.value("code").toInt() == 3)
            ++count;
    }
    return count;
}

// Every emulated device is listed once with its own address, hardware address and name;
// every other entry came from a flood sender (one whose random datagram happened to be 36
// bytes long: nothing tells it from a device).
void verify_lists_hold_every_device()
{
    const QStringList &replies = discovery_replies();
    const QList<QHostAddress> &addresses = discovered_addresses();
    QCOMPARE(addresses.size(), replies.size());
    for (const Device &device : devices) {
        int found = 0;
        for (qsizetype i = 0; i < replies.size(); ++i) {
            if (replies.at(i).mid(reply_hardware_address_digit, 12) != device.mac)
                continue;
            ++found;
            QCOMPARE(addresses.at(i).toString(), device.ip);
            QCOMPARE(replies.at(i).size(), discovery_reply_digits);
        }
        QVERIFY2(found == 1, qPrintable(device.name + QStringLiteral(": %1 entries").arg(found)));
    }
    for (qsizetype i = 0; i < replies.size(); ++i) {
        QCOMPARE(replies.at(i).size(), discovery_reply_digits);
        const QString address = addresses.at(i).toString();
        const bool is_device = std::any_of(
            devices.cbegin(), devices.cend(), [&](const Device &d) { return d.ip == address; });
        QVERIFY2(is_device || is_flood_source(address), qPrintable(address));
    }
}

} // namespace

class Hostile_network_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void flood_during_discovery_data();
    void flood_during_discovery();
    void flood_during_the_window_search();
    void burst_larger_than_the_receive_buffer();
    void largest_datagram_on_the_command_socket_data();
    void largest_datagram_on_the_command_socket();
    void answer_left_over_from_an_earlier_read_data();
    void answer_left_over_from_an_earlier_read();
    void taken_discovery_port_data();
    void taken_discovery_port();
    void window_search_with_the_port_taken_keeps_the_old_list();
    void device_stops_answering_during_a_row_click_data();
    void device_stops_answering_during_a_row_click();

private:
    template<class T> T *child(const QString &name) const { return m_window->findChild<T *>(name); }
    void open_window();
    bool search();
    int row_of(const QString &text, int column = 0) const;
    void click_row(int row);
    void verify_panel_cleared() const;
    void verify_table_lists_every_device() const;

    std::unique_ptr<VESK_Finder> m_window;
    std::unique_ptr<Emulator_process> m_emulator;
};

void Hostile_network_test::initTestCase()
{
    if (!in_private_network_namespace())
        QSKIP("Datagrams are sent only inside a private network namespace");
    install_credential_warning_box();
}

void Hostile_network_test::init()
{
    reset_process_wide_values();
    clear_selected_device();
}

void Hostile_network_test::cleanup()
{
    m_window.reset();
    m_emulator.reset();
    reset_process_wide_values();
    QVERIFY(!QApplication::activeModalWidget());
}

void Hostile_network_test::open_window()
{
    m_window = std::make_unique<VESK_Finder>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

bool Hostile_network_test::search()
{
    auto *button = child<QPushButton>("pushButton_Search_device");
    button->click();
    return QTest::qWaitFor([button] { return button->isVisible(); }, 2 * search_hang_guard_ms);
}

int Hostile_network_test::row_of(const QString &text, int column) const
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, column) && table->item(row, column)->text() == text)
            return row;
    }
    return -1;
}

void Hostile_network_test::click_row(int row)
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    QVERIFY(row >= 0 && row < table->rowCount());
    table->scrollToItem(table->item(row, 1));
    const QRect cell = table->visualItemRect(table->item(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void Hostile_network_test::verify_panel_cleared() const
{
    QVERIFY(!child<QRadioButton>("radioButton_DHCP")->isChecked());
    QVERIFY(!child<QRadioButton>("radioButton_Static")->isChecked());
    for (const char *name : { "lineEdit_IPv4_Address", "lineEdit_Subnet_Mask",
             "lineEdit_Default_Gateway", "lineEdit_Name" })
        QVERIFY2(child<QLineEdit>(name)->text().isEmpty(), name);
}

void Hostile_network_test::verify_table_lists_every_device() const
{
    auto *table = child<QTableWidget>("tableWidget_Devices");
    for (const Device &device : devices) {
        const int row = row_of(hardware_address_display(device.mac), 2);
        QVERIFY2(row >= 0, qPrintable(device.name));
        QCOMPARE(table->item(row, 0)->text(), device.ip);
        QCOMPARE(table->item(row, 1)->text(), device.name);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString address = table->item(row, 0)->text();
        const bool is_device = std::any_of(
            devices.cbegin(), devices.cend(), [&](const Device &d) { return d.ip == address; });
        QVERIFY2(is_device || is_flood_source(address), qPrintable(address));
    }
}

void Hostile_network_test::flood_during_discovery_data()
{
    QTest::addColumn<int>("min_bytes");
    QTest::addColumn<int>("max_bytes");
    QTest::addColumn<int>("pause_us");

    QTest::newRow("0 to 600 bytes") << 0 << 600 << 1000;
    // Kept whole, the 2,000 a second of these would hold some 200 MB of hex text per run.
    QTest::newRow("largest datagrams") << largest_datagram_bytes << largest_datagram_bytes << 2000;
}

void Hostile_network_test::flood_during_discovery()
{
    QFETCH(int, min_bytes);
    QFETCH(int, max_bytes);
    QFETCH(int, pause_us);
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());

    Flooder::Settings settings;
    settings.min_bytes = min_bytes;
    settings.max_bytes = max_bytes;
    settings.pause_us = pause_us;
    const qint64 peak_before_kb = status_kb("VmHWM:");
    Flooder flooder(settings);
    QVERIFY(flooder.wait_until_sent(settings.senders, wait_ms));

    QElapsedTimer clock;
    clock.start();
    QUdpSocket socket;
    run_discovery(socket);
    const qint64 elapsed_ms = clock.elapsed();
    flooder.stop();
    qInfo("%d datagrams sent; search took %lld ms; %d requests; peak memory +%lld kB",
        flooder.sent(), elapsed_ms, discovery_requests(*m_emulator),
        status_kb("VmHWM:") - peak_before_kb);

    QVERIFY2(elapsed_ms < search_hang_guard_ms, qPrintable(QString::number(elapsed_ms)));
    const int requests = discovery_requests(*m_emulator);
    QVERIFY(requests >= 1 && requests <= discovery_run_limit);
    verify_lists_hold_every_device();
    if (peak_memory_is_meaningful)
        QVERIFY(status_kb("VmHWM:") - peak_before_kb < memory_growth_limit_kb);
}

void Hostile_network_test::flood_during_the_window_search()
{
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());
    open_window();
    Modal_box_answerer answerer;

    Flooder flooder(Flooder::Settings {});
    QVERIFY(flooder.wait_until_sent(4, wait_ms));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(search());
    const qint64 elapsed_ms = clock.elapsed();
    flooder.stop();
    qInfo("%d datagrams sent; search took %lld ms", flooder.sent(), elapsed_ms);

    QVERIFY2(elapsed_ms < search_hang_guard_ms, qPrintable(QString::number(elapsed_ms)));
    verify_table_lists_every_device();
    QVERIFY(answerer.texts().isEmpty());

    // The devices found among the noise are usable.
    click_row(row_of(devices.first().ip));
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), devices.first().ip);
    QVERIFY(child<QRadioButton>("radioButton_Static")->isChecked());
}

void Hostile_network_test::burst_larger_than_the_receive_buffer()
{
    // The answers of a large site come in over most of the 500 ms pause, more of them than
    // the receive buffer can queue: what arrives during the pause must be read as it comes,
    // or the rest is dropped. The system grants at most net.core.rmem_max (208 KB by
    // default on Linux, room for about 500 replies; 8 MB holds about 10,000), so the burst
    // is sized from what a search of the empty network was granted.
    QUdpSocket socket;
    run_discovery(socket);
    const int queued_at_most = discovery_receive_buffer_bytes() / receive_buffer_bytes_a_reply;
    const int burst_devices = queued_at_most + queued_at_most / 10 + 100;
    Emulator_process emulator({}, burst_devices,
        { QStringLiteral("--search-spread-ms"), QString::number(burst_spread_ms) });
    QVERIFY(emulator.started());

    QVERIFY(run_discovery(socket));
    qInfo("%lld of %d listed; the receive buffer alone holds about %d replies",
        qlonglong(discovery_replies().size()), burst_devices, queued_at_most);
    QCOMPARE(discovery_replies().size(), qsizetype(burst_devices));
    QCOMPARE(QSet<QString>(discovery_replies().cbegin(), discovery_replies().cend()).size(),
        qsizetype(burst_devices));
}

void Hostile_network_test::largest_datagram_on_the_command_socket_data()
{
    QTest::addColumn<bool>("during_the_fetch");

    QTest::newRow("before the fetch") << false;
    QTest::newRow("during the fetch") << true;
}

void Hostile_network_test::largest_datagram_on_the_command_socket()
{
    QFETCH(bool, during_the_fetch);
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());
    const Device &device = devices.first();
    Device_connection connection(device.ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    connection.set_hardware_key(device.mac);
    // The command socket is bound by the first exchange.
    QVERIFY(connection.fetch_config());
    const QString block = connection.config_hex();
    const quint16 port = connection.command_port();
    QVERIFY(port != 0);
    const qint64 peak_before_kb = status_kb("VmHWM:");

    if (!during_the_fetch) {
        // Queued before the read: it joins the answer, the length test rejects the
        // exchange and the next attempt gets the block alone.
        QUdpSocket other;
        QCOMPARE(other.writeDatagram(
                     QByteArray(largest_datagram_bytes, '\xa5'), QHostAddress::LocalHost, port),
            qint64(largest_datagram_bytes));
        QVERIFY(connection.fetch_config());
        QCOMPARE(connection.config_hex(), block);
        QVERIFY(m_emulator->wait_for_frames_in(3));
        QCOMPARE(reads_from(*m_emulator, port), 1 + 2);
    } else {
        // Arriving all through the fetch: every attempt is spoilt, so the fetch gives up
        // after its attempt limit; once the noise stops the next fetch succeeds.
        Flooder::Settings settings;
        settings.port = port;
        settings.senders = 1;
        settings.min_bytes = largest_datagram_bytes;
        settings.max_bytes = largest_datagram_bytes;
        settings.pause_us = 0;
        settings.max_datagrams = 100000;
        settings.max_ms = 4000;
        {
            Flooder flooder(settings);
            QVERIFY(flooder.wait_until_sent(2, wait_ms));
            QVERIFY(!connection.fetch_config());
            QVERIFY(connection.config_hex().isEmpty());
            flooder.stop();
        }
        QVERIFY(m_emulator->wait_for_frames_in(1 + Device_connection::fetch_attempt_limit));
        QCOMPARE(reads_from(*m_emulator, port), 1 + Device_connection::fetch_attempt_limit);
        // What the flood left queued spoils at most the first attempt of the next fetch.
        QVERIFY(connection.fetch_config());
        QCOMPARE(connection.config_hex(), block);
    }
    const qint64 growth_kb = status_kb("VmHWM:") - peak_before_kb;
    qInfo("peak memory +%lld kB", growth_kb);
    if (peak_memory_is_meaningful)
        QVERIFY(growth_kb < memory_growth_limit_kb);
    // The connection still works for commands.
    connection.save_com(0, 2, 1);
    QVERIFY(QTest::qWaitFor(
        [&] { return m_emulator->device_state(device.mac).value("work_mode").toInt() == 2; },
        wait_ms));
}

void Hostile_network_test::answer_left_over_from_an_earlier_read_data()
{
    QTest::addColumn<QByteArray>("late_answer"); // empty: a copy of the device's block
    QTest::addColumn<int>("reads"); // that the second fetch makes

    QTest::newRow("a second copy of the block") << QByteArray() << 2;
    QTest::newRow("a late refusal") << QByteArray("\xff\x01\x03\x04", 4) << 2;
    QTest::newRow("a stray byte") << QByteArray("\x00", 1) << 2;
    // Adds nothing to the reply text, so it spoils nothing.
    QTest::newRow("an empty datagram") << QByteArray("", 0) << 1;
}

void Hostile_network_test::answer_left_over_from_an_earlier_read()
{
    QFETCH(QByteArray, late_answer);
    QFETCH(int, reads);
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());
    const Device &device = devices.first();
    Device_connection connection(device.ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QVERIFY(connection.fetch_config());
    const QString block = connection.config_hex();
    const quint16 port = connection.command_port();

    // Arrives after the read and stays queued on the command socket until the next one.
    QUdpSocket device_side;
    const QByteArray answer
        = late_answer.isNull() ? QByteArray::fromHex(block.toLatin1()) : late_answer;
    QCOMPARE(
        device_side.writeDatagram(answer, QHostAddress::LocalHost, port), qint64(answer.size()));
    QTest::qWait(20);

    // The next exchange joins it to the fresh answer and the length test rejects it; the
    // exchange after that gets the block alone.
    QVERIFY(connection.fetch_config());
    QCOMPARE(connection.config_hex(), block);
    QVERIFY(m_emulator->wait_for_frames_in(1 + reads));
    QVERIFY(m_emulator->fence()); // a further read, were one sent, is logged by now
    QCOMPARE(reads_from(*m_emulator, port), 1 + reads);
    // Nothing is left over for the exchange after it.
    QVERIFY(connection.fetch_config());
    QVERIFY(m_emulator->wait_for_frames_in(2 + reads));
    QCOMPARE(reads_from(*m_emulator, port), 2 + reads);
}

void Hostile_network_test::taken_discovery_port_data()
{
    QTest::addColumn<int>("bind_mode");

    QTest::newRow("held exclusively") << int(QAbstractSocket::DontShareAddress);
    QTest::newRow("held, address reuse allowed") << int(QAbstractSocket::ShareAddress);
    QTest::newRow("held, platform default") << int(QAbstractSocket::DefaultForPlatform);
}

void Hostile_network_test::taken_discovery_port()
{
    QFETCH(int, bind_mode);
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());
    QUdpSocket first;
    QVERIFY(run_discovery(first));
    const QStringList replies = discovery_replies();
    const QList<QHostAddress> addresses = discovered_addresses();
    QCOMPARE(replies.size(), devices.size());

    QUdpSocket holder;
    QVERIFY(
        holder.bind(QHostAddress::AnyIPv4, discovery_port, QAbstractSocket::BindMode(bind_mode)));
    QUdpSocket socket;
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^Error binding to port: ")));
    QVERIFY(!run_discovery(socket));
    QCOMPARE(discovery_replies(), replies);
    QCOMPARE(discovered_addresses(), addresses);
    QVERIFY(m_emulator->fence()); // a request sent is logged by now
    // The failed run sent nothing: the holder would have seen the answers otherwise.
    QCOMPARE(discovery_requests(*m_emulator), 1);
    QVERIFY(!holder.hasPendingDatagrams());

    // A device still listed can be read while the port is taken: reads use a port of
    // their own.
    Device_connection connection(
        devices.at(1).ip, QStringLiteral("plomb"), QStringLiteral("plomb"));
    QVERIFY(connection.fetch_config());
    QCOMPARE(discovery_requests(*m_emulator), 1);
}

void Hostile_network_test::window_search_with_the_port_taken_keeps_the_old_list()
{
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());
    open_window();
    Modal_box_answerer answerer;
    QVERIFY(search());
    verify_table_lists_every_device();
    QCOMPARE(child<QTableWidget>("tableWidget_Devices")->rowCount(), devices.size());

    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress::AnyIPv4, discovery_port, QAbstractSocket::DontShareAddress));
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^Error binding to port: ")));
    QVERIFY(search());
    QCOMPARE(child<QTableWidget>("tableWidget_Devices")->rowCount(), devices.size());
    verify_table_lists_every_device();
    // Not silently: the user learns why the list is the old one, and what to do.
    QCOMPARE(answerer.texts().size(), 1);
    QVERIFY2(answerer.texts().first().contains("Another program is using UDP port 4244")
            && answerer.texts().first().contains("Close the other device tool"),
        qPrintable(answerer.texts().first()));
    QVERIFY(answerer.answers().first().details.contains("last search that worked"));
    QCOMPARE(discovery_requests(*m_emulator), 1);
    // The rows still work.
    click_row(row_of(devices.at(2).ip));
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), devices.at(2).ip);

    holder.reset();
    QVERIFY(search());
    QCOMPARE(discovery_requests(*m_emulator), 2);
    verify_table_lists_every_device();
    QCOMPARE(answerer.texts().size(), 1);
}

void Hostile_network_test::device_stops_answering_during_a_row_click_data()
{
    QTest::addColumn<QString>("how");

    // Answers the search, but each read only after the connection has stopped waiting.
    QTest::newRow("reads answered too late") << "late";
    // Gone between the search and the click.
    QTest::newRow("gone after the search") << "gone";
    // Gone while the login dialog, opened because the default pair was refused, is up.
    QTest::newRow("gone while the login dialog is up") << "gone in dialog";
}

void Hostile_network_test::device_stops_answering_during_a_row_click()
{
    QFETCH(QString, how);
    const QJsonObject changes = how == "late" ? QJsonObject { { "read_delay_ms", 3000 } }
        : how == "gone in dialog"
        ? QJsonObject { { "username", "admin" }, { "password", "vesk42" } }
        : QJsonObject {};
    m_emulator = std::make_unique<Emulator_process>(emulated(changes));
    QVERIFY(m_emulator->started());
    open_window();
    QVERIFY(search());
    verify_table_lists_every_device();
    if (how == "gone")
        m_emulator.reset();

    Modal_box_answerer answerer;
    QStringList dialogs;
    answerer.on_dialog([&](QWidget *dialog) {
        dialogs << dialog->windowTitle();
        if (how != "gone in dialog") {
            qobject_cast<QDialog *>(dialog)->reject();
            return;
        }
        m_emulator.reset();
        dialog->findChild<QLineEdit *>("lineEdit_Username")->setText("plomb");
        dialog->findChild<QLineEdit *>("lineEdit_Password")->setText("plomb");
        // Deferred: the answerer must be free to answer the box that the login opens.
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<QPushButton *>("pushButton_Apply")->click();
            qobject_cast<QDialog *>(dialog)->reject();
        });
    });
    QElapsedTimer clock;
    clock.start();
    click_row(row_of(devices.first().ip));
    const qint64 elapsed_ms = clock.elapsed();
    qInfo("row click took %lld ms", elapsed_ms);
    QVERIFY2(elapsed_ms < click_hang_guard_ms, qPrintable(QString::number(elapsed_ms)));

    // Silence is told as silence: only a refusal asks for credentials, and a login that
    // meets silence is no "Bad credentials".
    QCOMPARE(dialogs, how == "gone in dialog" ? QStringList { "Credentials" } : QStringList {});
    QCOMPARE(answerer.texts().size(), 1);
    QVERIFY2(
        answerer.texts().first().contains("did not answer"), qPrintable(answerer.texts().first()));
    verify_panel_cleared();
    QVERIFY(ip_allocation_choice().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());

    // The window stays usable: with the devices back, a search and a click work again.
    m_emulator.reset();
    m_emulator = std::make_unique<Emulator_process>(emulated());
    QVERIFY(m_emulator->started());
    QVERIFY(search());
    verify_table_lists_every_device();
    click_row(row_of(devices.at(1).ip));
    QCOMPARE(child<QLineEdit>("lineEdit_IPv4_Address")->text(), devices.at(1).ip);
    QVERIFY(child<QRadioButton>("radioButton_Static")->isChecked());
    QCOMPARE(answerer.texts().size(), 1);
}

QTEST_MAIN(Hostile_network_test)
#include "tst_hostile_network.moc"
