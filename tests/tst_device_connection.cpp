// The parts of the device connection that need no network: the address and credential
// checks, the constructors and the setters of the pending IP settings. Nothing here sends
// a datagram; the exchanges are in tst_device_connection_network.
#include "credential_warning.h"
#include "device_connection.h"
#include "device_error.h"
#include "protocol_test_support.h"
#include "shared_texts.h"

#include <QString>
#include <QStringList>
#include <QtTest>

namespace {

// The three process-wide pending IP texts, one per value, so setters_data can loop over them and
// setters can check both the chosen text and the other two.
enum Pending_field { ip_address_field, subnet_mask_field, default_gateway_field };

// Reads the process-wide pending text, not a value kept in a connection object, so a check here
// also shows whether a connection setter wrote through to the shared value.
QString pending_text(Pending_field field)
{
    switch (field) {
    case ip_address_field:
        return pending_ip_address();
    case subnet_mask_field:
        return pending_subnet_mask();
    case default_gateway_field:
        return pending_default_gateway();
    }
    // Reached only for a value outside the three enumerators, which the int cast in setters could
    // produce; it gives an empty text.
    return {};
}

// Calls the connection's own setter for the field. These setters throw Device_error on a refused
// text, which is why setters wraps the call in try.
void set_through_connection(Device_connection &connection, Pending_field field, const QString &text)
{
    switch (field) {
    case ip_address_field:
        connection.set_ip_address(text);
        break;
    case subnet_mask_field:
        connection.set_subnet_mask(text);
        break;
    case default_gateway_field:
        connection.set_default_gateway(text);
        break;
    }
}

// two_byte_e takes two bytes of UTF-8 and euro three, as the row names of
// check_credentials_values_data count them: three of the first make 6 bytes, three of the second
// 9.
const QString two_byte_e = QString::fromUtf8("\xc3\xa9");
const QString euro = QString::fromUtf8("\xe2\x82\xac");

} // namespace

class TestDeviceConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void is_ipv4_text_values_data();
    void is_ipv4_text_values();

    void check_credentials_values_data();
    void check_credentials_values();

    void constructor_refuses_invalid_ip_data();
    void constructor_refuses_invalid_ip();
    void constructor_checks_ip_before_credentials();
    void constructor_refuses_bad_credentials_data();
    void constructor_refuses_bad_credentials();
    void constructor_with_credentials_puts_them_in_force();
    void constructor_without_credentials_leaves_pair_in_force();

    void setters_data();
    void setters();

private:
    // Every credential warning raised during one test function, in order; the handler installed in
    // init appends to it.
    QStringList m_warnings;
};

// Resets first, so the pending texts and the pair in force start from the same values in every
// test function. It then empties m_warnings and routes the warnings there, so no test sees
// another's.
void TestDeviceConnection::init()
{
    reset_process_wide_values();
    m_warnings.clear();
    set_credential_warning_handler([this](const QString &text) { m_warnings.append(text); });
}

void TestDeviceConnection::cleanup()
{
    // The handler captures this, so it is removed first and nothing after this test function, the
    // reset included, can append to m_warnings.
    set_credential_warning_handler(nullptr);
    reset_process_wide_values();
}

// The rows show a text check only: four groups of one to three ASCII digits joined by dots, with
// nothing before or after. 999 passes because no group is compared with 255, 1234 fails on its
// fourth digit, and digits from other scripts count as no digits.
void TestDeviceConnection::is_ipv4_text_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain address") << QStringLiteral("192.168.1.50") << true;
    QTest::newRow("leading zeros") << QStringLiteral("001.002.003.004") << true;
    QTest::newRow("octet range not checked") << QStringLiteral("999.1.1.1") << true;
    QTest::newRow("all zero") << QStringLiteral("0.0.0.0") << true;
    QTest::newRow("four-digit group") << QStringLiteral("1234.1.1.1") << false;
    QTest::newRow("trailing space") << QStringLiteral("192.168.1.50 ") << false;
    QTest::newRow("leading space") << QStringLiteral(" 192.168.1.50") << false;
    QTest::newRow("trailing newline") << QStringLiteral("192.168.1.50\n") << false;
    QTest::newRow("three groups") << QStringLiteral("1.2.3") << false;
    QTest::newRow("five groups") << QStringLiteral("1.2.3.4.5") << false;
    QTest::newRow("empty group") << QStringLiteral("1..2.3") << false;
    QTest::newRow("trailing dot") << QStringLiteral("1.2.3.4.") << false;
    QTest::newRow("commas") << QStringLiteral("1,2,3,4") << false;
    QTest::newRow("letter") << QStringLiteral("1.2.3.a") << false;
    QTest::newRow("sign") << QStringLiteral("+1.2.3.4") << false;
    QTest::newRow("arabic-indic digits")
        << QString::fromUtf8("\xd9\xa1.\xd9\xa2.\xd9\xa3.\xd9\xa4") << false;
    QTest::newRow("fullwidth digits")
        << QString::fromUtf8("\xef\xbc\x91.\xef\xbc\x92.\xef\xbc\x93.\xef\xbc\x94") << false;
    // A null QString is refused like any other text without four groups.
    QTest::newRow("empty") << QString() << false;
}

void TestDeviceConnection::is_ipv4_text_values()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(is_ipv4_text(text), accepted);
}

// The limit counts UTF-8 bytes, six per value, and only the first refusal is reported, in this
// order: user too long, password too long, user empty, password empty. So an empty user with a
// 7-character password gives the password warning, and two empty values give only the user's.
void TestDeviceConnection::check_credentials_values_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("warnings");

    const QStringList none;
    const QStringList user_long { QStringLiteral("Username is too long") };
    const QStringList password_long { QStringLiteral("Password is too long") };
    const QStringList user_empty { QStringLiteral("Enter username") };
    const QStringList password_empty { QStringLiteral("Enter password") };

    QTest::newRow("default pair") << QStringLiteral("plomb") << QStringLiteral("plomb") << none;
    QTest::newRow("6 characters each")
        << QStringLiteral("abcdef") << QStringLiteral("ghijkl") << none;
    QTest::newRow("one character each") << QStringLiteral("a") << QStringLiteral("b") << none;
    QTest::newRow("6 bytes of utf-8 each") << two_byte_e.repeated(3) << euro.repeated(2) << none;
    QTest::newRow("user 7 characters")
        << QStringLiteral("abcdefg") << QStringLiteral("x") << user_long;
    QTest::newRow("password 7 characters")
        << QStringLiteral("x") << QStringLiteral("abcdefg") << password_long;
    QTest::newRow("both too long: user first")
        << QStringLiteral("abcdefg") << QStringLiteral("abcdefg") << user_long;
    QTest::newRow("both empty: user only") << QString() << QString() << user_empty;
    QTest::newRow("user empty") << QString() << QStringLiteral("x") << user_empty;
    QTest::newRow("password empty") << QStringLiteral("x") << QString() << password_empty;
    QTest::newRow("long password before empty user")
        << QString() << QStringLiteral("abcdefg") << password_long;
    QTest::newRow("long user before empty password")
        << QStringLiteral("abcdefg") << QString() << user_long;
    // Four characters of two bytes each make 8 bytes, two over the limit, though the character
    // count is under it.
    QTest::newRow("user 4 characters, 8 bytes")
        << two_byte_e.repeated(4) << QStringLiteral("x") << user_long;
    QTest::newRow("password 3 characters, 9 bytes")
        << QStringLiteral("x") << euro.repeated(3) << password_long;
    // One two-byte character and five ASCII ones: 6 characters but 7 bytes, so one byte too many.
    QTest::newRow("user 6 characters, 7 bytes")
        << two_byte_e + QStringLiteral("abcde") << QStringLiteral("x") << user_long;
}

void TestDeviceConnection::check_credentials_values()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, warnings);
    // check_credentials returns true exactly when the row expects no warning, and m_warnings then
    // holds at most that one text.
    QCOMPARE(check_credentials(user, password), warnings.isEmpty());
    QCOMPARE(m_warnings, warnings);
    // The pure check gives the text that the warning shows, and nothing for a good pair.
    QCOMPARE(credential_refusal(user, password).value_or(QString()), warnings.value(0));
    QCOMPARE(credential_refusal(user, password).has_value(), !warnings.isEmpty());
}

// A host name is among the refusals: the constructor applies the same text check as is_ipv4_text
// and does not resolve names.
void TestDeviceConnection::constructor_refuses_invalid_ip_data()
{
    QTest::addColumn<QString>("ip");

    QTest::newRow("empty") << QString();
    QTest::newRow("three groups") << QStringLiteral("192.168.1");
    QTest::newRow("trailing space") << QStringLiteral("192.168.1.50 ");
    QTest::newRow("host name") << QStringLiteral("device.local");
}

void TestDeviceConnection::constructor_refuses_invalid_ip()
{
    QFETCH(QString, ip);
    // QFAIL runs only if construction succeeds. The refusal must come as a Device_error with this
    // exact text and code -1.
    try {
        Device_connection connection(ip);
        QFAIL("constructed with an invalid address");
    } catch (const Device_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid IP error"));
        QCOMPARE(error.code(), -1);
    }
}

// Both credentials are empty here and would raise the "Enter username" warning if they were
// checked. The empty m_warnings shows that the address refusal comes first and stops the
// constructor.
void TestDeviceConnection::constructor_checks_ip_before_credentials()
{
    try {
        Device_connection connection(QStringLiteral("not an address"), QString(), QString());
        QFAIL("constructed with an invalid address");
    } catch (const Device_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid IP error"));
    }
    QVERIFY(m_warnings.isEmpty());
}

void TestDeviceConnection::constructor_refuses_bad_credentials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("warning");

    QTest::newRow("user 7 characters") << QStringLiteral("abcdefg") << QStringLiteral("plomb")
                                       << QStringLiteral("Username is too long");
    QTest::newRow("password 9 bytes")
        << QStringLiteral("plomb") << euro.repeated(3) << QStringLiteral("Password is too long");
    QTest::newRow("user empty") << QString() << QStringLiteral("plomb")
                                << QStringLiteral("Enter username");
    QTest::newRow("password empty")
        << QStringLiteral("plomb") << QString() << QStringLiteral("Enter password");
}

// A different pair is put in force first, so that after the refusal the two getters can show it
// was neither replaced nor cleared.
void TestDeviceConnection::constructor_refuses_bad_credentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, warning);
    set_current_username(QStringLiteral("admin"));
    set_current_password(QStringLiteral("s3cret"));
    try {
        Device_connection connection(QStringLiteral("192.168.1.50"), user, password);
        QFAIL("constructed with refused credentials");
    } catch (const Device_error &error) {
        QCOMPARE(
            QString::fromUtf8(error.what()), QStringLiteral("Invalid username or password error"));
    }
    // Each refusal raises exactly one warning, the one check_credentials gives for the same pair,
    // while the error text is the same for every kind of refusal.
    QCOMPARE(m_warnings, QStringList { warning });
    QCOMPARE(current_username(), QStringLiteral("admin"));
    QCOMPARE(current_password(), QStringLiteral("s3cret"));
}

// An accepted pair becomes both the process-wide pair in force and the connection's own device
// pair. The hardware address and the block stay empty, and no name change is pending right after
// construction.
void TestDeviceConnection::constructor_with_credentials_puts_them_in_force()
{
    const Device_connection connection(
        QStringLiteral("192.168.1.50"), QStringLiteral("plomb"), QStringLiteral("pw1"));
    QVERIFY(m_warnings.isEmpty());
    QCOMPARE(current_username(), QStringLiteral("plomb"));
    QCOMPARE(current_password(), QStringLiteral("pw1"));
    QCOMPARE(connection.device_username(), QStringLiteral("plomb"));
    QCOMPARE(connection.device_password(), QStringLiteral("pw1"));
    QCOMPARE(connection.target_ip(), QStringLiteral("192.168.1.50"));
    QVERIFY(connection.hardware_address_hex().isEmpty());
    QVERIFY(connection.config_hex().isEmpty());
    QVERIFY(!connection.name_pending());
}

// The one-argument constructor takes no credentials: it leaves the pair in force as it was and
// keeps every device value empty, the device pair included.
void TestDeviceConnection::constructor_without_credentials_leaves_pair_in_force()
{
    set_current_username(QStringLiteral("admin"));
    set_current_password(QStringLiteral("s3cret"));
    const Device_connection connection(QStringLiteral("10.0.0.7"));
    QCOMPARE(current_username(), QStringLiteral("admin"));
    QCOMPARE(current_password(), QStringLiteral("s3cret"));
    QCOMPARE(connection.target_ip(), QStringLiteral("10.0.0.7"));
    QVERIFY(connection.device_username().isEmpty());
    QVERIFY(connection.device_password().isEmpty());
    QVERIFY(connection.device_ip_hex().isEmpty());
    QVERIFY(connection.hardware_address_hex().isEmpty());
    QVERIFY(connection.name_field_hex().isEmpty());
    QVERIFY(connection.new_name_field_hex().isEmpty());
    QVERIFY(connection.config_hex().isEmpty());
    QVERIFY(!connection.name_pending());
}

// The field travels as an int because QTest columns need a registered type and the enum is not
// one. The field name prefixed to each row keeps the fifteen row names (three fields times five
// rows) apart.
void TestDeviceConnection::setters_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    const struct
    {
        Pending_field field;
        const char *name;
    } fields[] = { { ip_address_field, "ip address" }, { subnet_mask_field, "subnet mask" },
        { default_gateway_field, "default gateway" } };
    for (const auto &f : fields) {
        const QByteArray name(f.name);
        // The setters apply the same text check as is_ipv4_text. So 300 passes as an octet, while
        // three groups, a trailing space and an empty text are refused.
        QTest::newRow(name + ": address") << int(f.field) << QStringLiteral("192.168.1.60") << true;
        QTest::newRow(name + ": octet above 255 passes the pattern")
            << int(f.field) << QStringLiteral("192.168.1.300") << true;
        QTest::newRow(name + ": three groups")
            << int(f.field) << QStringLiteral("255.255.0") << false;
        QTest::newRow(name + ": trailing space")
            << int(f.field) << QStringLiteral("10.0.0.1 ") << false;
        QTest::newRow(name + ": empty") << int(f.field) << QString() << false;
    }
}

void TestDeviceConnection::setters()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const auto pending_field = Pending_field(field);
    // All three pending texts get one known value first, so an accepted setter shows as a change
    // and a refused one as no change.
    const QString before = QStringLiteral("1.1.1.1");
    set_pending_ip_address(before);
    set_pending_subnet_mask(before);
    set_pending_default_gateway(before);

    Device_connection connection(QStringLiteral("192.168.1.50"));
    bool thrown = false;
    try {
        set_through_connection(connection, pending_field, text);
    } catch (const Device_error &error) {
        thrown = true;
        QCOMPARE(error.code(), -1);
    }
    // A refused setter throws and leaves the pending text as it was; an accepted one stores the
    // text unchanged.
    QCOMPARE(thrown, !accepted);
    QCOMPARE(pending_text(pending_field), accepted ? text : before);
    // The other two pending texts are never touched.
    for (Pending_field other : { ip_address_field, subnet_mask_field, default_gateway_field }) {
        if (other != pending_field)
            QCOMPARE(pending_text(other), before);
    }
}

QTEST_GUILESS_MAIN(TestDeviceConnection)
#include "tst_device_connection.moc"
