#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace vorn::test {

// The engines every database test runs on.
enum class DbEngine { SQLite, PostgreSQL };

const char *engineLabel(DbEngine engine);
inline std::ostream &operator<<(std::ostream &os, DbEngine engine)
{
    return os << engineLabel(engine);
}
// Names the parameter in test names: ".../SQLite", ".../PostgreSQL".
std::string engineParamName(const ::testing::TestParamInfo<DbEngine> &info);

// A fresh, empty database of the module's schema, removed again at the end: a file in a
// temporary folder (SQLite), or a database of its own made through the administrator
// connection in the environment variable VORN_TEST_PG (PostgreSQL; scripts/test starts a
// throwaway server and sets it). The engine set-up of the module (installEngineSetup) is in
// force for every connection.
class TestDatabase
{
public:
    explicit TestDatabase(DbEngine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    DbEngine engine() const { return m_engine; }
    bool available() const { return m_available; }
    QString skipReason() const { return m_skipReason; }

    // The OLE DB connection string of the database (for other processes and connections).
    QString connectionString() const { return m_connectionString; }
    // A connection opened on it with the schema installed; the same one on every call.
    Connection &connection();
    // A further session on the same database.
    std::unique_ptr<Connection> openSession() const;

    // The administrator connection string of PostgreSQL, empty when not set.
    static QString postgresAdminString();

private:
    DbEngine m_engine;
    bool m_available = false;
    QString m_skipReason;
    QString m_connectionString;
    QString m_pgDatabase;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_connection;
};

// A fresh database per test on the engine of the test's parameter; PostgreSQL cases are
// skipped with the reason when no server is given.
class DatabaseTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    TestDatabase &db() { return *m_db; }
    Connection &connection() { return m_db->connection(); }
    bool isPostgres() const { return GetParam() == DbEngine::PostgreSQL; }

private:
    std::unique_ptr<TestDatabase> m_db;
};

} // namespace vorn::test

// Runs a DatabaseTest suite on every engine.
#define VORN_ON_EVERY_ENGINE(Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, Suite,                                                                            \
        ::testing::Values(::vorn::test::DbEngine::SQLite, ::vorn::test::DbEngine::PostgreSQL),     \
        ::vorn::test::engineParamName)
