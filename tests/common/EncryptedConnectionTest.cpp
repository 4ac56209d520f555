// An encrypted connection against real servers, started by EncryptedConnectionTest.sh: one with
// TLS and a certificate of a test authority, one without TLS (the tests' usual server).
#include "common/DbFailureText.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Reads one environment variable; an unset one comes back as an empty QString, which the fixture
// takes as a server that is not there.
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

class EncryptedConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both server strings must be present, or every test here is skipped, so a machine without
        // the servers reports skips rather than failures.
        if (env("VORN_TLS_PG").isEmpty() || env("VORN_TEST_PG").isEmpty())
            GTEST_SKIP() << "needs the servers of EncryptedConnectionTest.sh";
    }
    // The root certificate is set through a static call on Connection, not on one connection, so
    // it is cleared after each test to keep one test's path out of the next.
    void TearDown() override { Connection::setRootCertificate(QString()); }

    // Opens the connection; on success, whether the server sees it as encrypted.
    struct Outcome
    {
        bool opened = false;
        bool encrypted = false;
        QString error;
    };
    // The root certificate is set before the Connection is made and opened, so that open already
    // sees this case's path.
    Outcome connect(const QString &oleDb, const QString &root)
    {
        Connection::setRootCertificate(root);
        Connection db;
        Outcome out;
        out.opened = db.open(oleDb, &out.error);
        if (out.opened) {
            Query q(&db);
            // Asks the server, not the client, whether this very session runs over SSL:
            // pg_stat_ssl is filtered to the backend's own pid, and the boolean is turned into 1
            // or 0.
            q.setSql(QStringLiteral("select case when ssl then 1 else 0 end from pg_stat_ssl "
                                    "where pid = pg_backend_pid()"));
            q.open();
            // Encrypted only when exactly one row comes back reading 1; a failed query or an empty
            // result leaves it false.
            out.encrypted = q.recordCount() == 1 && q.value(0, 0).toInt() == 1;
        }
        return out;
    }
};

} // namespace

TEST_F(EncryptedConnectionTest, AskedForEncryptionItIsEncryptedOrRefusedSayingWhy)
{
    const QString tls = env("VORN_TLS_PG");
    const QString plain = env("VORN_TEST_PG");
    const QString rightCa = env("VORN_TLS_CA");
    const QString wrongCa = env("VORN_TLS_WRONG_CA");
    struct Case
    {
        const char *name;
        QString oleDb;
        QString root;
        bool opens;
        const char *cause; // what the user is told when it does not
    };
    // Seven cases. The right authority opens under either spelling of the option. A foreign
    // authority or a missing root file is refused. Trusting the certificate opens even with the
    // wrong authority. A server without TLS is refused whether trusted or not.
    const Case cases[] = {
        {"checked against the right authority", tls + QStringLiteral(";Encrypt=yes"), rightCa, true,
         ""},
        {"the same in the words of OLE DB's property",
         tls + QStringLiteral(";Use Encryption for Data=True"), rightCa, true, ""},
        {"a certificate of another authority", tls + QStringLiteral(";Encrypt=yes"), wrongCa, false,
         "服务器的证书无法验证"},
        {"no root certificate where one is named", tls + QStringLiteral(";Encrypt=yes"),
         QStringLiteral("/nonexistent/root.crt"), false, "找不到验证服务器所用的根证书文件"},
        {"the server's certificate trusted as it is",
         tls + QStringLiteral(";Encrypt=yes;TrustServerCertificate=True"), wrongCa, true, ""},
        {"a server without TLS", plain + QStringLiteral(";Encrypt=yes"), rightCa, false,
         "数据库服务器不提供加密连接"},
        {"a server without TLS, its certificate trusted",
         plain + QStringLiteral(";Encrypt=yes;TrustServerCertificate=True"), rightCa, false,
         "数据库服务器不提供加密连接"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = connect(c.oleDb, c.root);
        EXPECT_EQ(out.opened, c.opens) << out.error.toStdString();
        if (out.opened) {
            EXPECT_TRUE(out.encrypted);
            // An opened connection has no refusal text to check.
            continue;
        }
        // The engine's text is classed as a refused encryption, and the user told which.
        EXPECT_EQ(DbError::classify(QString(), out.error), DbFailure::Encryption)
            << out.error.toStdString();
        // The user's text must begin with the common lead and then name this case's own cause.
        const QString cause = encryptionCause(out.error);
        EXPECT_TRUE(cause.startsWith(QStringLiteral("无法建立加密连接")));
        EXPECT_TRUE(cause.contains(QString::fromUtf8(c.cause))) << cause.toStdString();
        // The reason never carries the connection string or its password.
        EXPECT_FALSE(out.error.contains(QStringLiteral("Password")));
    }
}

TEST_F(EncryptedConnectionTest, NotAskedForItUsesEncryptionWhereTheServerOffersIt)
{
    // Without the option, a TLS server is still used encrypted; encrypted is only ever set after a
    // successful open, so true here also means it opened.
    EXPECT_TRUE(connect(env("VORN_TLS_PG"), QString()).encrypted);
    const Outcome plain = connect(env("VORN_TEST_PG"), QString());
    EXPECT_TRUE(plain.opened);
    EXPECT_FALSE(plain.encrypted);
}
