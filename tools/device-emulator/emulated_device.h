#pragma once

#include "device_settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// One device as the tool sees it: a configuration block, the answers built from it, and what
// the write commands do to it. Knows nothing of sockets; times come in as milliseconds of a
// steady clock.
class Emulated_device
{
public:
    explicit Emulated_device(const Device_settings &settings);

    QByteArray mac() const { return m_settings.mac; }
    QString mac_text() const;
    quint32 address() const;
    const Device_faults &faults() const { return m_settings.faults; }
    const Device_pace &pace() const { return m_settings.pace; }
    QByteArray block() const { return m_block; }

    QByteArray discovery_reply() const;
    static QByteArray refusal();
    bool credentials_match(
        const QByteArray &username_field, const QByteArray &password_field) const;
    bool restarting(qint64 now_ms) const { return now_ms < m_awake_at_ms; }

    void take_settings(const QByteArray &payload);
    void take_serial(const QByteArray &payload);
    void restart(qint64 now_ms);
    // A settings write makes the device silent for settings_restart_ms while it restarts.
    void take_settings_commit(qint64 now_ms);
    void factory_reset();

    QJsonObject state() const;

private:
    Device_settings m_settings;
    QByteArray m_block;
    qint64 m_awake_at_ms = 0;
    int m_restarts = 0;
    int m_factory_resets = 0;
};
