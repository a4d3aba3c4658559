#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

constexpr int max_receive_queue = 1000000;
constexpr int max_handle_ms = 60000;

// Misbehaviours a device can be told to show, so that tests can see how the tool copes.
struct Device_faults
{
    int discovery_reply_bytes = 36; // cut or zero-padded to this length
    int discovery_replies = 1; // identical answers to one discovery request
    int read_delay_ms = 0; // wait before answering a read command
    bool silent = false; // never answers and never acts, but frames are still logged
    bool ignores_commands = false; // answers searches only, as behind a firewall
    bool ignores_writes = false; // answers searches and reads, but takes no write
    int restart_ms = 1000; // silence after a restart command
    int settings_restart_ms = 0; // silence after a settings write, as it takes new settings
};

// How fast a device takes in datagrams; -1 leaves a number to the emulator's default.
struct Device_pace
{
    int receive_queue = -1; // datagrams held at once, the one in hand included; 0: any number
    int handle_ms = -1; // time spent on each datagram before acting on it
    // Acts on a datagram only once every other device has handled or lost all that came
    // before it, so that its answer shows that the emulator has caught up (for test harnesses).
    bool fence = false;
};

// The settings an emulated device starts with, and returns to on a factory reset.
struct Device_settings
{
    quint32 address = 0;
    QByteArray mac; // 6 bytes
    QString name;
    QByteArray name_field; // the name's 16 raw bytes as "name_hex" gives them; empty: from name
    QString username = QStringLiteral("plomb");
    QString password = QStringLiteral("plomb");
    bool dhcp = false;
    quint32 mask = 0xffffff00;
    quint32 gateway = 0;
    quint32 baud = 115200;
    quint8 flow = 0x01; // as the block stores it: 0x01 None, 0x03 Hardware, 0x05 RS485
    quint8 work_mode = 0;
    Device_faults faults;
    Device_pace pace;
};

// Reads one entry of the configuration file's "devices" list; missing keys take the
// defaults above. Returns false and explains why when the entry is unusable.
bool settings_from_json(const QJsonObject &object, Device_settings *settings, QString *error);

// Reads the whole configuration file.
bool load_config_file(const QString &path, QList<Device_settings> *devices, QString *error);

// The index-th device of --devices N: 127.10.x.y, "Device-0001", 02:00:00:00:xx:yy.
Device_settings generated_settings(int index);

// Names of the flow-control bytes as the configuration file spells them.
QString flow_name(quint8 flow);
