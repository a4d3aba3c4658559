#include "emulated_device.h"

#include "config_block.h"
#include "received_frame.h"

#include <QHostAddress>

namespace {

constexpr int discovery_reply_size = 36;

// Bytes the tool does not interpret, chosen to follow the frame rule: start byte, length of
// the body, code 0x01; the last byte is the checksum of bytes 1-34.
const QByteArray reply_head = QByteArray::fromHex("ff22010000");

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}

} // namespace

Emulated_device::Emulated_device(const Device_settings &settings)
    : m_settings(settings)
    , m_block(config_block::build(settings))
{
}

QString Emulated_device::mac_text() const
{
    return QString::fromLatin1(m_settings.mac.toHex());
}

quint32 Emulated_device::address() const
{
    return config_block::address_at(m_block, config_block::address_offset);
}

QByteArray Emulated_device::discovery_reply() const
{
    QByteArray reply = reply_head;
    const quint32 ip = address();
    for (int shift = 24; shift >= 0; shift -= 8) // first octet first, unlike the block
        reply.append(char((ip >> shift) & 0xff));
    reply.append(m_settings.mac);
    reply.append(QByteArray(4, '\0'));
    reply.append(m_block.mid(config_block::name_offset, config_block::name_width));
    reply.append(char(Received_frame::checksum(reply)));
    Q_ASSERT(reply.size() == discovery_reply_size);
    const int wanted = m_settings.faults.discovery_reply_bytes;
    return wanted <= reply.size() ? reply.left(wanted) : reply.leftJustified(wanted, '\0');
}

QByteArray Emulated_device::refusal()
{
    // Follows the frame rule as well: length 1, code 0x03, checksum 0x04.
    return QByteArray::fromHex("ff010304");
}

bool Emulated_device::credentials_match(
    const QByteArray &username_field, const QByteArray &password_field) const
{
    const int width = config_block::credential_width;
    return username_field == m_block.mid(config_block::username_offset, width)
        && password_field == m_block.mid(config_block::password_offset, width);
}

void Emulated_device::take_settings(const QByteArray &payload)
{
    m_block.replace(0, config_block::settings_size, payload);
    // A device reports DHCP as 0x40 although the tool writes it as 0x00.
    if (quint8(m_block.at(config_block::allocation_offset))
        == config_block::allocation_dhcp_written)
        m_block[config_block::allocation_offset] = char(config_block::allocation_dhcp_read);
    // The payload repeats the hardware address; a device never takes a new one from it.
    m_block.replace(config_block::mac_offset, config_block::mac_width, m_settings.mac);
}

void Emulated_device::take_serial(const QByteArray &payload)
{
    m_block.replace(config_block::serial_offset, config_block::serial_size, payload);
}

void Emulated_device::restart(qint64 now_ms)
{
    ++m_restarts;
    m_awake_at_ms = now_ms + m_settings.faults.restart_ms;
}

void Emulated_device::take_settings_commit(qint64 now_ms)
{
    m_awake_at_ms = now_ms + m_settings.faults.settings_restart_ms;
}

void Emulated_device::factory_reset()
{
    ++m_factory_resets;
    m_block = config_block::build(m_settings);
}

QJsonObject Emulated_device::state() const
{
    using namespace config_block;
    const int credential = credential_width;
    return QJsonObject {
        { "ip", dotted(address()) },
        { "mac", mac_text() },
        { "name", field_text(m_block, name_offset, name_width) },
        { "name_hex", QString::fromLatin1(m_block.mid(name_offset, name_width).toHex()) },
        { "username", field_text(m_block, username_offset, credential) },
        { "password", field_text(m_block, password_offset, credential) },
        { "dhcp", quint8(m_block.at(allocation_offset)) == allocation_dhcp_read },
        { "mask", dotted(address_at(m_block, mask_offset)) },
        { "gateway", dotted(address_at(m_block, gateway_offset)) },
        { "baud", qint64(baud_at(m_block)) },
        { "flow", flow_name(quint8(m_block.at(flow_offset))) },
        { "work_mode", quint8(m_block.at(work_mode_offset)) },
        { "block", QString::fromLatin1(m_block.toHex()) },
        { "restarts", m_restarts },
        { "factory_resets", m_factory_resets },
    };
}
