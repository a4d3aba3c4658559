#pragma once

#include "config_block.h"
#include "frame_builders.h"
#include "read_reply.h"

#include <QString>
#include <QUdpSocket>

#include <optional>

// What a query answers when no configuration block could be had.
inline const QString no_block_text = QStringLiteral("-1");
constexpr int no_block_index = -1;

// The link to one device, named by its IPv4 address text (and, where several devices
// share an address, by its hardware address too). It finds the device among the
// discovery results, reads and caches its configuration block, answers the settings
// panel's queries from that block and sends the commands. Every frame is broadcast and
// names its target by hardware address; every frame authenticates with the credentials
// in force (current_username, current_password).
struct Discovery_reply;

class Device_connection
{
public:
    // How the last read or write ended: a device that refuses the credentials answers
    // with a refusal, one that is restarting, gone or behind a firewall answers nothing.
    // invalid_input: nothing was sent because a value cannot be written (refused by
    // check_credentials, a serial index outside its list, incomplete IP settings);
    // too_long: set_name was given a name or pair too long for its field; two_devices: a
    // read was answered by two blocks that name the device, so more than one device has
    // its hardware address and no block can be trusted to be its own.
    enum class Outcome { done, refused, no_answer, invalid_input, too_long, two_devices };

    // Throws Device_error("Invalid IP error") when ip is not an IPv4 text.
    explicit Device_connection(const QString &ip);
    // Also makes user and password the credentials in force; throws
    // Device_error("Invalid username or password error") after the warning of
    // check_credentials when they are refused.
    Device_connection(const QString &ip, const QString &user, const QString &password);
    ~Device_connection();

    Device_connection(const Device_connection &) = delete;
    Device_connection &operator=(const Device_connection &) = delete;

    // Ties the connection to the device with this hardware address (12 hex digits) when
    // several replies carry the same IPv4 address. Empty: any device of that address.
    void set_hardware_key(const QString &hardware_address_hex);

    // Setters of the pending IP settings; throw Device_error (code -1) on a text that is
    // not an IPv4 address, leaving the pending text unchanged.
    void set_ip_address(const QString &text);
    void set_subnet_mask(const QString &text);
    void set_default_gateway(const QString &text);

    bool fetch_config();
    bool log_in(const QString &user, const QString &password);

    // Queries: decoded from the cached block, fetched first when none is cached;
    // no_block_text or no_block_index when no block could be had.
    QString ip_allocation();
    QString ip_address();
    QString default_gateway();
    QString subnet_mask();
    int baud_rate_index();
    int flow_control_index();
    int work_mode_index();

    // Commands: sent only while a block is cached or can be fetched; true when sent.
    bool restart_device();
    bool factory_reset();
    bool save_com(int baud, int work_mode, int flow_control);
    // Writes the IP settings, the name and the stored credentials (the pair in force):
    // 1 when sent, -1 when nothing was sent.
    int apply_settings();
    // Renames the device and asks it to store user and password.
    bool set_name(const QString &name, const QString &user, const QString &password);

    void locate_device();

    // The settings frame for the pending IP settings and name, an address left empty taken
    // from the block; the name is no longer pending once the frame is built. Throws as
    // build_settings_frame does.
    QString settings_frame();

    Outcome last_outcome() const { return m_last_outcome; }

    QString target_ip() const { return m_target_ip; }
    QString device_ip_hex() const { return m_device_ip_hex; }
    QString hardware_address_hex() const { return m_hardware_address_hex; }
    QString name_field_hex() const { return m_name_field_hex; }
    QString new_name_field_hex() const { return m_new_name_field_hex; }
    QString device_username() const { return m_device_username; }
    QString device_password() const { return m_device_password; }
    bool name_pending() const { return m_name_pending; }
    QString config_hex() const { return m_config_hex; }
    quint16 command_port() const { return m_command_socket.localPort(); }
    int interface_index() const { return m_interface_index; }

    // Attempts that one configuration fetch makes before it reports failure.
    static constexpr int fetch_attempt_limit = 3;
    // Wait between the read command and the read of its reply.
    static constexpr int reply_wait_ms = 50;

private:
    void locate(bool discovery_allowed);
    bool is_listed() const;
    bool has_block();
    Read_reply read_once();
    int send_settings();
    bool send_command(Command_code code);
    Settings_frame_values settings_frame_values();
    void record_new_name_in_discovery_results();
    bool reply_matches(const Discovery_reply &reply) const;

    QUdpSocket m_discovery_socket;
    QString m_target_ip;
    QString m_hardware_key;
    QString m_device_ip_hex;
    QString m_hardware_address_hex;
    QString m_name_field_hex;
    QString m_new_name_field_hex;
    QString m_device_username;
    QString m_device_password;
    bool m_name_pending = false;
    int m_fetch_attempts = 0;
    Outcome m_last_outcome = Outcome::done;
    QString m_config_hex;
    // The interface the device's discovery reply arrived on: its frames leave by it.
    int m_interface_index = 0;
    QUdpSocket m_command_socket;
};

// True when the whole text is four groups of one to three ASCII digits joined by dots.
bool is_ipv4_text(const QString &text);

// Why a user name or password cannot be used, or nothing when both can: empty, or too
// long for its field (more than 6 characters, or more than 6 bytes of UTF-8). Checks in
// this order: user name too long, password too long, user name empty, password empty.
std::optional<QString> credential_refusal(const QString &user, const QString &password);

// The same check, showing the refusal as a credential warning (credential_warning.h).
bool check_credentials(const QString &user, const QString &password);
