/*
 * Makes a throwaway database per test: a SQLite file in a temporary folder, or a PostgreSQL
 * database created through the administrator connection string from the environment and dropped
 * again in the destructor. A construction failure leaves available() false with a reason, which
 * DatabaseTest::SetUp turns into a skip. The working connection is opened lazily and gets the
 * schema on first use.
 */
#include "TestDatabase.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "server/EngineSetup.h"
#include "server/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

namespace vorn::test {

namespace {

// Counts the databases made in this process, so two made in the same process never share a name.
QAtomicInt g_databaseCounter;

// A value in an OLE DB string, quoted so that ; and = inside it do no harm.
QString quoted(const QString &value)
{
    // Single quotes are doubled and the whole value is wrapped in quotes: it's becomes 'it''s'.
    QString v = value;
    v.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString postgresString(const QString &admin, const QString &database)
{
    const auto get = [&](const char *key) {
        return connectionStringValue(admin, QString::fromLatin1(key));
    };
    // Host, user and password come from the administrator string, and Port is copied as it is,
    // unquoted. Only the catalog is swapped for the test database.
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5")
        .arg(quoted(get("Data Source")), get("Port"), quoted(database), quoted(get("User ID")),
             quoted(get("Password")));
}

} // namespace

const char *engineLabel(DbEngine engine)
{
    return engine == DbEngine::SQLite ? "SQLite" : "PostgreSQL";
}

std::string engineParamName(const ::testing::TestParamInfo<DbEngine> &info)
{
    return engineLabel(info.param);
}

QString TestDatabase::postgresAdminString()
{
    return qEnvironmentVariable("VORN_TEST_PG");
}

TestDatabase::TestDatabase(DbEngine engine) : m_engine(engine)
{
    // This is installed before any connection is opened, so every connection made here uses the
    // module's engine set-up.
    installEngineSetup();
    if (engine == DbEngine::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid()) {
            m_skipReason = QStringLiteral("no temporary folder");
            return;
        }
        m_connectionString = QStringLiteral("Provider=SQLite;Data Source=") +
                             m_dir->filePath(QStringLiteral("vorn.db"));
        m_available = true;
        return;
    }
    const QString admin = postgresAdminString();
    if (admin.isEmpty()) {
        m_skipReason =
            QStringLiteral("PostgreSQL not available: set VORN_TEST_PG (scripts/test does)");
        return;
    }
    Connection adminConnection;
    QString error;
    if (!adminConnection.open(admin, &error)) {
        m_skipReason = QStringLiteral("PostgreSQL not reachable through VORN_TEST_PG: ") + error;
        return;
    }
    // The name is made here from numbers only, never from input.
    m_pgDatabase = QStringLiteral("vorn_t_%1_%2_%3")
                       .arg(QCoreApplication::applicationPid())
                       .arg(g_databaseCounter.fetchAndAddRelaxed(1))
                       .arg(QRandomGenerator::global()->bounded(1000000));
    try {
        adminConnection.exec(QStringLiteral("create database ") + m_pgDatabase);
    } catch (const DbError &e) {
        m_skipReason = QStringLiteral("could not create a test database: ") + e.message();
        // Clearing the name keeps the destructor from dropping a database this object did not
        // create.
        m_pgDatabase.clear();
        return;
    }
    m_connectionString = postgresString(admin, m_pgDatabase);
    m_available = true;
}

TestDatabase::~TestDatabase()
{
    // The object's own connection is closed before the drop. An administrator string that no
    // longer opens leaves the database in place.
    m_connection.reset();
    if (m_pgDatabase.isEmpty())
        return;
    Connection adminConnection;
    if (adminConnection.open(postgresAdminString())) {
        try {
            adminConnection.exec(QStringLiteral("drop database if exists ") + m_pgDatabase +
                                 QStringLiteral(" with (force)"));
        } catch (const DbError &) {
            // A database left behind goes with the throwaway cluster.
        }
    }
}

Connection &TestDatabase::connection()
{
    if (!m_available)
        throw DbError(QStringLiteral("test database not available: ") + m_skipReason);
    // The connection is kept only once it has opened and, on PostgreSQL, has the schema. A throw
    // leaves the next call to try again.
    if (!m_connection) {
        auto c = std::make_unique<Connection>();
        QString error;
        if (!c->open(m_connectionString, &error))
            throw DbError(QStringLiteral("could not open the test database: ") + error);
        if (m_engine == DbEngine::PostgreSQL)
            Schema::create(*c); // SQLite has it from the engine set-up
        m_connection = std::move(c);
    }
    return *m_connection;
}

std::unique_ptr<Connection> TestDatabase::openSession() const
{
    // Each call opens a new connection and hands it to the caller; no schema step runs here.
    auto c = std::make_unique<Connection>();
    QString error;
    if (!c->open(m_connectionString, &error))
        throw DbError(QStringLiteral("could not open the test database: ") + error);
    return c;
}

void DatabaseTest::SetUp()
{
    m_db = std::make_unique<TestDatabase>(GetParam());
    if (!m_db->available())
        GTEST_SKIP() << m_db->skipReason().toStdString();
    // Opening here installs the schema before the test body runs, and makes a failure to open
    // throw in SetUp.
    m_db->connection();
}

void DatabaseTest::TearDown()
{
    m_db.reset();
}

} // namespace vorn::test
