/*
 * Device_connection handles the exchange with one device at a given IPv4 address. It finds the
 * device's hardware address, name and interface in the discovery replies, reads its configuration
 * block with retries, decodes fields from that cached block, and sends frames addressed by
 * hardware address. Every query and sender goes through has_block, which fetches the block only
 * when none is held. The pair in force, the device name, the pending addresses and the allocation
 * choice are shared through free functions. m_device_username and m_device_password hold the pair
 * that a settings frame asks the device to store.
 */
#include "device_connection.h"

#include "config_block.h"
#include "credential_warning.h"
#include "device_error.h"
#include "discovery.h"
#include "discovery_reply.h"
#include "frame_builders.h"
#include "hex_text.h"
#include "ipv4_text.h"
#include "settings_commit.h"
#include "shared_texts.h"
#include "transport.h"

#include <QThread>

namespace {

// A text with more UTF-16 units than the field has bytes is refused without encoding; fits_field
// then measures the UTF-8, so six é pass the first test (6 units) but fail a 6-byte field (12
// bytes).
bool too_long_for_field(const QString &text, int width)
{
    return text.size() > width || !fits_field(text, width);
}

// Restores the credentials in force unless dismissed: a pair the device refused must not
// stay in force for the commands that follow.
class Credentials_restorer
{
public:
    // Captures the pair in force at construction, so it must be built before the new pair is set.
    Credentials_restorer()
        : m_user(current_username())
        , m_password(current_password())
    {
    }
    // Runs on every way out of the scope, early returns included, unless dismiss was called.
    ~Credentials_restorer()
    {
        if (m_armed) {
            set_current_username(m_user);
            set_current_password(m_password);
        }
    }
    void dismiss() { m_armed = false; }

private:
    QString m_user;
    QString m_password;
    bool m_armed = true;
};

} // namespace

bool is_ipv4_text(const QString &text)
{
    return has_ipv4_form(text);
}

std::optional<QString> credential_refusal(const QString &user, const QString &password)
{
    // Length is checked before emptiness, and the first failure wins: an overlong user name with
    // an empty password reports only the user name.
    if (too_long_for_field(user, credential_field_bytes))
        return QStringLiteral("Username is too long");
    if (too_long_for_field(password, credential_field_bytes))
        return QStringLiteral("Password is too long");
    if (user.isEmpty())
        return QStringLiteral("Enter username");
    if (password.isEmpty())
        return QStringLiteral("Enter password");
    return std::nullopt;
}

bool check_credentials(const QString &user, const QString &password)
{
    const std::optional<QString> refusal = credential_refusal(user, password);
    if (refusal)
        show_credential_warning(*refusal);
    return !refusal;
}

Device_connection::Device_connection(const QString &ip)
    : m_target_ip(ip)
{
    if (!is_ipv4_text(ip))
        throw Device_error("Invalid IP error");
}

Device_connection::Device_connection(
    const QString &ip, const QString &user, const QString &password)
    : Device_connection(ip)
{
    // Checked before anything is stored, so a refused pair changes neither the object nor the pair
    // in force.
    if (!check_credentials(user, password))
        throw Device_error("Invalid username or password error");
    m_device_username = user;
    set_current_username(user);
    m_device_password = password;
    set_current_password(password);
}

Device_connection::~Device_connection() = default;

void Device_connection::set_hardware_key(const QString &hardware_address_hex)
{
    // reply_matches and is_listed compare this key by exact string equality; an empty key accepts
    // any hardware address.
    m_hardware_key = hardware_address_hex.toLower();
}

void Device_connection::set_ip_address(const QString &text)
{
    // A refused text throws before storing, so the pending value stays as it was.
    if (!is_ipv4_text(text))
        throw Device_error("Invalid IP address");
    set_pending_ip_address(text);
}

void Device_connection::set_subnet_mask(const QString &text)
{
    if (!is_ipv4_text(text))
        throw Device_error("Invalid subnet mask");
    set_pending_subnet_mask(text);
}

void Device_connection::set_default_gateway(const QString &text)
{
    if (!is_ipv4_text(text))
        throw Device_error("Invalid default gateway");
    set_pending_default_gateway(text);
}

bool Device_connection::reply_matches(const Discovery_reply &reply) const
{
    if (reply.address() != m_target_ip)
        return false;
    return m_hardware_key.isEmpty() || reply.hardware_hex == m_hardware_key;
}

bool Device_connection::is_listed() const
{
    const QList<QHostAddress> &addresses = discovered_addresses();
    const QStringList &replies = discovery_replies();
    // Walks the two parallel lists up to the shorter one.
    for (qsizetype i = 0; i < addresses.size() && i < replies.size(); ++i) {
        if (addresses.at(i).toString() == m_target_ip
            && (m_hardware_key.isEmpty()
                || read_discovery_reply(replies.at(i)).hardware_hex == m_hardware_key))
            return true;
    }
    return false;
}

void Device_connection::locate_device()
{
    locate(true);
}

void Device_connection::locate(bool discovery_allowed)
{
    // A search runs only when it is allowed and the target is missing from the results.
    if (discovery_allowed && !is_listed())
        run_discovery(m_discovery_socket);

    const QStringList &replies = discovery_replies();
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const QString &reply = replies.at(i);
        // Any reply too short for the address field throws, even one from another device, and that
        // ends the search.
        if (reply.size() < reply_ip_digit)
            throw Device_error("Discovery reply too short");
        const Discovery_reply fields = read_discovery_reply(reply);
        if (fields.ip_hex.isEmpty() || !reply_matches(fields))
            continue;
        if (reply.size() < reply_name_digit + reply_name_digits)
            throw Device_error("Discovery reply too short");
        // No break: when several replies carry the address, the last one wins.
        m_device_ip_hex = fields.ip_hex;
        m_hardware_address_hex = fields.hardware_hex;
        m_name_field_hex = fields.name_field_hex;
        // QList::value gives 0 when the interface list is shorter than the replies.
        m_interface_index = discovery_reply_interfaces().value(i);
        set_current_device_name(decode_name(m_name_field_hex));
    }
}

Read_reply Device_connection::read_once()
{
    // Until locate has found a full hardware address, nothing is sent and a default Read_reply is
    // returned.
    if (m_hardware_address_hex.size() != hardware_address_digits)
        return {};
    send_frame(m_command_socket,
        build_command_frame(
            m_hardware_address_hex, Command_code::read_config, current_credentials()),
        m_interface_index);
    // A fixed wait, then whatever datagrams arrived are classified against this device's hardware
    // address.
    QThread::msleep(reply_wait_ms);
    return classify_read_reply(receive_datagrams(m_command_socket), m_hardware_address_hex);
}

bool Device_connection::fetch_config()
{
    // One discovery at most per fetch: a vanished device must not cost a search per
    // attempt.
    bool discovery_allowed = true;
    // A late answer to an earlier read may pass for a second device: two blocks are
    // believed when two reads in a row get them.
    bool two_blocks_before = false;
    for (;;) {
        locate(discovery_allowed);
        discovery_allowed = false;
        ++m_fetch_attempts;
        // Cleared before each read, so that no decoder sees an earlier block while this fetch
        // fails.
        m_config_hex.clear();
        const Read_reply reply = read_once();
        // Counted after the increment: were the limit 3, the third read would have none left.
        const bool attempts_left = m_fetch_attempts < fetch_attempt_limit;
        if (reply.kind == Read_reply::Kind::block) {
            m_config_hex = reply.block;
            m_fetch_attempts = 0;
            m_last_outcome = Outcome::done;
            return true;
        }
        if (reply.kind == Read_reply::Kind::refusal) {
            m_last_outcome = Outcome::refused;
            break;
        }
        const bool two_blocks = reply.kind == Read_reply::Kind::two_blocks;
        // Two blocks twice in a row, or on the last attempt, end the fetch; two blocks followed by
        // silence break the streak, since two_blocks_before is overwritten on every pass.
        if (two_blocks && (two_blocks_before || !attempts_left)) {
            m_last_outcome = Outcome::two_devices;
            break;
        }
        two_blocks_before = two_blocks;
        if (!attempts_left) {
            m_last_outcome = Outcome::no_answer;
            break;
        }
    }
    // Every failure leaves no block and a zero attempt count for the next fetch.
    m_config_hex.clear();
    m_fetch_attempts = 0;
    return false;
}

bool Device_connection::log_in(const QString &user, const QString &password)
{
    if (!check_credentials(user, password)) {
        m_last_outcome = Outcome::invalid_input;
        return false;
    }
    Credentials_restorer restorer;
    set_current_username(user);
    set_current_password(password);
    // On refusal or silence, the restorer puts the previous pair back as log_in returns.
    if (!fetch_config())
        return false;
    restorer.dismiss();
    return true;
}

bool Device_connection::has_block()
{
    // A failed fetch leaves m_config_hex empty, so each later query fetches again, with all its
    // retries and waits.
    return !m_config_hex.isEmpty() || fetch_config();
}

QString Device_connection::ip_allocation()
{
    // Cleared first, so that a failed read leaves no allocation and settings_frame_values reads no
    // addresses for the frame.
    set_ip_allocation_choice(QString());
    if (!has_block())
        return no_block_text;
    const QString allocation = decode_ip_allocation(m_config_hex);
    set_ip_allocation_choice(allocation);
    return allocation;
}

QString Device_connection::ip_address()
{
    if (!has_block())
        return no_block_text;
    m_device_ip_hex = block_ip_address_hex(m_config_hex);
    set_pending_ip_address(hex_to_ipv4(m_device_ip_hex));
    return pending_ip_address();
}

QString Device_connection::default_gateway()
{
    if (!has_block())
        return no_block_text;
    set_pending_default_gateway(decode_default_gateway(m_config_hex));
    return pending_default_gateway();
}

QString Device_connection::subnet_mask()
{
    if (!has_block())
        return no_block_text;
    set_pending_subnet_mask(decode_subnet_mask(m_config_hex));
    return pending_subnet_mask();
}

int Device_connection::baud_rate_index()
{
    // Gives no_block_index when no block could be fetched, otherwise the decoder's index, which is
    // -1 for an unlisted rate.
    return has_block() ? decode_baud_rate_index(m_config_hex) : no_block_index;
}

int Device_connection::flow_control_index()
{
    return has_block() ? decode_flow_control_index(m_config_hex) : no_block_index;
}

int Device_connection::work_mode_index()
{
    return has_block() ? decode_work_mode_index(m_config_hex) : no_block_index;
}

bool Device_connection::send_command(Command_code code)
{
    // done only means that the frame went out; no reply is awaited.
    if (!has_block())
        return false;
    send_frame(m_command_socket,
        build_command_frame(m_hardware_address_hex, code, current_credentials()),
        m_interface_index);
    m_last_outcome = Outcome::done;
    return true;
}

bool Device_connection::restart_device()
{
    return send_command(Command_code::restart);
}

bool Device_connection::factory_reset()
{
    return send_command(Command_code::factory_reset);
}

bool Device_connection::save_com(int baud, int work_mode, int flow_control)
{
    // An index outside its list would make a malformed frame: nothing is sent.
    if (serial_payload(baud, work_mode, flow_control).isEmpty()) {
        m_last_outcome = Outcome::invalid_input;
        return false;
    }
    // The index check comes first, so a bad index costs no fetch.
    if (!has_block())
        return false;
    send_frame(m_command_socket,
        build_serial_frame(
            m_hardware_address_hex, current_credentials(), baud, work_mode, flow_control),
        m_interface_index);
    m_last_outcome = Outcome::done;
    return true;
}

Settings_frame_values Device_connection::settings_frame_values()
{
    Settings_frame_values values;
    values.allocation = ip_allocation_choice();
    // Without an allocation no frame can be built: nothing is read for it.
    if (is_allocation_code(values.allocation)) {
        // Only empty pending values are read from the block, so addresses set through the setters
        // win over the device's own.
        if (pending_ip_address().isEmpty())
            ip_address();
        if (pending_default_gateway().isEmpty())
            default_gateway();
        if (pending_subnet_mask().isEmpty())
            subnet_mask();
    }
    values.ip_address = pending_ip_address();
    values.default_gateway = pending_default_gateway();
    values.subnet_mask = pending_subnet_mask();
    values.name_field_hex = m_name_pending ? m_new_name_field_hex : m_name_field_hex;
    values.stored_user = m_device_username;
    values.stored_password = m_device_password;
    return values;
}

QString Device_connection::settings_frame()
{
    const QString frame = build_settings_frame(
        m_hardware_address_hex, current_credentials(), settings_frame_values());
    // The rename goes into one frame only; later frames fall back to m_name_field_hex.
    m_name_pending = false;
    return frame;
}

int Device_connection::apply_settings()
{
    // Outside a rename the device keeps the pair in force: a settings write never
    // replaces the stored credentials with a pair the user did not choose.
    m_device_username = current_username();
    m_device_password = current_password();
    return send_settings();
}

int Device_connection::send_settings()
{
    try {
        // locate_device may search again and can throw Device_error; the catch below turns that
        // into -1 and drops any pending rename.
        locate_device();
        // The pair in force must be one the device accepts, or the write would be
        // reported as done while the device ignores it.
        if (m_hardware_address_hex.isEmpty() || !has_block()) {
            // Without a hardware address the outcome is set here; otherwise the failed fetch has
            // already set it.
            if (m_hardware_address_hex.isEmpty())
                m_last_outcome = Outcome::no_answer;
            m_name_pending = false;
            return -1;
        }
        // Set before sending, so that a throw from building or sending the frames leaves
        // invalid_input as the outcome.
        m_last_outcome = Outcome::invalid_input;
        send_settings_and_commit(m_command_socket,
            { { m_hardware_address_hex, settings_frame(), m_interface_index } },
            current_credentials());
        m_last_outcome = Outcome::done;
        return 1;
    } catch (const std::exception &) {
        m_name_pending = false;
        return -1;
    }
}

bool Device_connection::set_name(const QString &name, const QString &user, const QString &password)
{
    // An unchanged name is written back exactly as the device sent it, so a name that is
    // not valid UTF-8 is neither re-encoded nor refused.
    const bool name_unchanged
        = m_name_field_hex.size() == 2 * name_field_bytes && name == decode_name(m_name_field_hex);
    // The name is measured only when it changes, since an unchanged name reuses the raw 16-byte
    // field.
    if (too_long_for_field(user, credential_field_bytes)
        || too_long_for_field(password, credential_field_bytes)
        || (!name_unchanged && too_long_for_field(name, name_field_bytes))) {
        m_last_outcome = Outcome::too_long;
        return false;
    }

    m_device_username = user;
    m_device_password = password;
    m_new_name_field_hex
        = name_unchanged ? m_name_field_hex : text_to_hex_field(name, name_field_bytes);
    m_name_pending = true;

    if (send_settings() == 1) {
        // The pair the device now stores becomes the pair in force for later frames.
        set_current_username(m_device_username);
        set_current_password(m_device_password);
        m_name_field_hex = m_new_name_field_hex;
        set_current_device_name(decode_name(m_name_field_hex));
        record_new_name_in_discovery_results();
        return true;
    }
    // On failure, the stored pair and the new name field fall back, so no unsent rename remains.
    m_device_username = current_username();
    m_device_password = current_password();
    m_new_name_field_hex = m_name_field_hex;
    return false;
}

void Device_connection::record_new_name_in_discovery_results()
{
    // Later settings frames take the name from the discovery results: without this the
    // next Apply IP would rename the device back.
    QStringList &replies = discovery_replies();
    for (QString &reply : replies) {
        const Discovery_reply fields = read_discovery_reply(reply);
        // Only full-length replies for this target and hardware address receive the new name
        // digits.
        if (reply.size() == discovery_reply_digits && reply_matches(fields)
            && fields.hardware_hex == m_hardware_address_hex)
            reply.replace(reply_name_digit, reply_name_digits, m_name_field_hex);
    }
}
