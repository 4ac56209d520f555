/*
 * Checks parseConnectionString, which turns an OLE DB style string into a ConnectionSpec: the
 * engine, the Qt driver, database name, host, port, user, password, and an error text when the
 * string cannot be used. A parameterised table covers provider spellings, quoting and port forms.
 * A second test covers the Mode and Busy Timeout options. A third covers how the encryption words,
 * together with a CA file path passed as a second argument, become PostgreSQL connect options or
 * parts of the FreeTDS ODBC string. For SQL Server the spec's databaseName holds the whole ODBC
 * string, not a catalogue name.
 */
#include "platform/db/ConnectionString.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Expected spec fields for one string; port -1 means no usable port, and ok says whether error
// must be empty.
struct Case
{
    const char *name;
    const char *oleDb;
    Engine engine;
    const char *driver;
    const char *databaseName;
    const char *host;
    int port;
    const char *user;
    const char *password;
    bool ok;
};

class ConnectionStringMapping : public ::testing::TestWithParam<Case>
{
};

TEST_P(ConnectionStringMapping, MapsOntoTheEngine)
{
    const Case &c = GetParam();
    const ConnectionSpec spec = parseConnectionString(QString::fromUtf8(c.oleDb));
    EXPECT_EQ(spec.engine, c.engine);
    EXPECT_EQ(spec.driver, QString::fromUtf8(c.driver));
    EXPECT_EQ(spec.databaseName, QString::fromUtf8(c.databaseName));
    EXPECT_EQ(spec.host, QString::fromUtf8(c.host));
    EXPECT_EQ(spec.port, c.port);
    EXPECT_EQ(spec.user, QString::fromUtf8(c.user));
    EXPECT_EQ(spec.password, QString::fromUtf8(c.password));
    EXPECT_EQ(spec.error.isEmpty(), c.ok);
    // A reason never repeats the string, which may hold a password.
    if (!c.ok) {
        EXPECT_FALSE(spec.error.contains(QStringLiteral("secret")));
    }
}

// SQLOLEDB.1, SQLNCLI11 and MSOLEDBSQL all map to SQL Server through QODBC and FreeTDS, with port
// 1433 when none is given. Keys are matched case-insensitively and blanks around values are
// trimmed. "db.example,1444" splits into host and port at the comma. The double-quoted password
// keeps its semicolon and is braced in the ODBC string with its "}" doubled. 'it''s' unquotes to
// it's. A bad or out-of-range port gives -1 and an error, yet the raw text still reaches the ODBC
// string. An unknown provider still yields its password.
const Case kCases[] = {
    {"SqlServerFromTheHost",
     "Provider=SQLOLEDB.1;Password=mossbrake;Persist Security Info=True;User ID=sa;"
     "Initial Catalog=nyjzblwivi;Data Source=10.0.0.5",
     Engine::SqlServer, "QODBC",
     "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;DATABASE=nyjzblwivi;UID=sa;PWD=mossbrake;"
     "TDS_Version=7.4;ClientCharset=UTF-8",
     "10.0.0.5", 1433, "sa", "mossbrake", true},
    {"SqlServerWithPortAndBracedPassword",
     "provider=SQLNCLI11; data source = db.example,1444 ;initial catalog=vorn;"
     "user id=app;password=\"a;b}c\"",
     Engine::SqlServer, "QODBC",
     "DRIVER={FreeTDS};SERVER=db.example;PORT=1444;DATABASE=vorn;UID=app;PWD={a;b}}c};"
     "TDS_Version=7.4;ClientCharset=UTF-8",
     "db.example", 1444, "app", "a;b}c", true},
    {"MsOleDbSql", "Provider=MSOLEDBSQL;Data Source=h;Initial Catalog=c;User ID=u;Password=p",
     Engine::SqlServer, "QODBC",
     "DRIVER={FreeTDS};SERVER=h;PORT=1433;DATABASE=c;UID=u;PWD=p;TDS_Version=7.4;"
     "ClientCharset=UTF-8",
     "h", 1433, "u", "p", true},
    {"SQLiteFile", "Provider=SQLite;Data Source=/var/lib/vorn/样品.db", Engine::SQLite, "QSQLITE",
     "/var/lib/vorn/样品.db", "", -1, "", "", true},
    {"SQLiteWithoutFile", "Provider=SQLite", Engine::SQLite, "QSQLITE", "", "", -1, "", "", false},
    {"PostgreSQL",
     "Provider=PostgreSQL;Data Source=127.0.0.1;Port=5433;Initial Catalog=vorn;User ID=v;"
     "Password='it''s'",
     Engine::PostgreSQL, "QPSQL", "vorn", "127.0.0.1", 5433, "v", "it's", true},
    // A port that is not a number fails the connection instead of falling back to the
    // default port.
    {"PostgreSQLPortNotANumber",
     "Provider=PostgreSQL;Data Source=127.0.0.1;Port=54x2;Initial Catalog=vorn;User ID=v;"
     "Password=secret",
     Engine::PostgreSQL, "QPSQL", "vorn", "127.0.0.1", -1, "v", "secret", false},
    {"PostgreSQLPortOutOfRange", "Provider=PostgreSQL;Data Source=h;Port=70000;Initial Catalog=c",
     Engine::PostgreSQL, "QPSQL", "c", "h", -1, "", "", false},
    {"SqlServerPortNotANumber", "Provider=SQLOLEDB;Data Source=h,14x3;Initial Catalog=c",
     Engine::SqlServer, "QODBC",
     "DRIVER={FreeTDS};SERVER=h;PORT=14x3;DATABASE=c;UID=;PWD=;TDS_Version=7.4;"
     "ClientCharset=UTF-8",
     "h", -1, "", "", false},
    {"Empty", "", Engine::None, "", "", "", -1, "", "", false},
    {"UnknownProvider", "Provider=Jet;Password=secret;Data Source=x", Engine::None, "", "", "", -1,
     "", "secret", false},
};

INSTANTIATE_TEST_SUITE_P(Table, ConnectionStringMapping, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Mode counts as read-only for Read, including "Read|Share Deny None", but not for ReadWrite. Busy
// Timeout defaults to 30000 ms when absent, and the options are read for PostgreSQL too. A
// non-numeric timeout keeps the default and sets an error.
TEST(ConnectionStringOptions, ReadModeAndBusyTimeout)
{
    struct Option
    {
        const char *oleDb;
        bool readOnly;
        int busyTimeoutMs;
        bool ok;
    };
    const Option options[] = {
        {"Provider=SQLite;Data Source=/a.db", false, 30000, true},
        {"Provider=SQLite;Data Source=/a.db;Mode=Read", true, 30000, true},
        {"Provider=SQLite;Data Source=/a.db;Mode=Read|Share Deny None", true, 30000, true},
        {"Provider=SQLite;Data Source=/a.db;Mode=ReadWrite", false, 30000, true},
        {"Provider=SQLite;Data Source=/a.db;Busy Timeout=250", false, 250, true},
        {"Provider=PostgreSQL;Data Source=h;Initial Catalog=c;Mode=Read;Busy Timeout=0", true, 0,
         true},
        {"Provider=SQLite;Data Source=/a.db;Busy Timeout=soon", false, 30000, false},
    };
    for (const Option &o : options) {
        const ConnectionSpec spec = parseConnectionString(QString::fromUtf8(o.oleDb));
        EXPECT_EQ(spec.readOnly, o.readOnly) << o.oleDb;
        EXPECT_EQ(spec.busyTimeoutMs, o.busyTimeoutMs) << o.oleDb;
        EXPECT_EQ(spec.error.isEmpty(), o.ok) << o.oleDb;
    }
}

} // namespace

// The OLE DB words for an encrypted connection become the engine's own: for PostgreSQL libpq's
// sslmode (verify-full checks the certificate's authority and the host's name, require only
// encrypts), for SQL Server FreeTDS's Encryption and its CA file.
TEST(ConnectionStringEncryption, TheOleDbWordsBecomeTheEnginesOwn)
{
    struct EncryptionCase
    {
        const char *oleDb;
        const char *root;
        const char *wanted;   // in the connect options (PostgreSQL) or the ODBC string
        const char *unwanted; // never there
    };
    const char *pg = "Provider=PostgreSQL;Data Source=db;Initial Catalog=vorn;User ID=u;";
    const char *ms = "Provider=SQLOLEDB;Data Source=db;Initial Catalog=vorn;User ID=u;";
    // With no encryption words the options still carry connect_timeout=10 and no sslmode.
    // Encrypt=yes or "Use Encryption for Data=True" gives verify-full, with sslrootcert only when
    // a root path is given. TrustServerCertificate lowers this to require and drops the root.
    // Encrypt=no ignores the trust word. The path is single-quoted, with its quote escaped by a
    // backslash.
    const EncryptionCase cases[] = {
        {"", "/etc/ca.pem", "connect_timeout=10", "sslmode"},
        {"Encrypt=yes", "/etc/ca.pem", "sslmode=verify-full;sslrootcert='/etc/ca.pem'", "require"},
        {"Use Encryption for Data=True", "", "sslmode=verify-full", "sslrootcert"},
        {"encrypt=TRUE;TrustServerCertificate=True", "/etc/ca.pem", "sslmode=require",
         "sslrootcert"},
        {"Encrypt=no;TrustServerCertificate=True", "", "connect_timeout=10", "sslmode"},
        {"Encrypt=yes", "/home/li ming/it's.pem", "sslrootcert='/home/li ming/it\\'s.pem'", "x"},
    };
    for (const EncryptionCase &c : cases) {
        const ConnectionSpec spec = parseConnectionString(
            QString::fromUtf8(pg) + QString::fromUtf8(c.oleDb), QString::fromUtf8(c.root));
        EXPECT_TRUE(spec.connectOptions.contains(QString::fromUtf8(c.wanted)))
            << c.oleDb << " gave " << spec.connectOptions.toStdString();
        EXPECT_FALSE(spec.connectOptions.contains(QString::fromUtf8(c.unwanted)))
            << c.oleDb << " gave " << spec.connectOptions.toStdString();
    }

    // For SQL Server the encryption goes on the end of the ODBC string as Encryption=require plus
    // CAFile. Trusting the certificate drops CAFile, and with no encryption words Encryption is
    // left out altogether.
    const ConnectionSpec verified = parseConnectionString(
        QString::fromUtf8(ms) + QStringLiteral("Encrypt=yes"), QStringLiteral("/etc/ca.pem"));
    EXPECT_TRUE(
        verified.databaseName.endsWith(QStringLiteral(";Encryption=require;CAFile=/etc/ca.pem")))
        << verified.databaseName.toStdString();
    const ConnectionSpec trusted = parseConnectionString(
        QString::fromUtf8(ms) + QStringLiteral("Encrypt=yes;TrustServerCertificate=yes"),
        QStringLiteral("/etc/ca.pem"));
    EXPECT_TRUE(trusted.databaseName.endsWith(QStringLiteral(";Encryption=require")));
    EXPECT_FALSE(parseConnectionString(QString::fromUtf8(ms))
                     .databaseName.contains(QStringLiteral("Encryption")));
}
