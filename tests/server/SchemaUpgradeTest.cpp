// The schema's version: a database made before it had one is upgraded with its rows, a newer
// one is refused untouched, a failed or forbidden upgrade leaves the database as it was, and
// two workstations upgrading at once do it once.
#include "server/SchemaUpgrade.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "server/EngineSetup.h"
#include "server/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kNewer = QStringLiteral("数据库版本高于本程序（数据库 2，本程序 1），请升级本程序。");

bool hasTable(Connection &c, const QString &table)
{
    const QStringList tables = c.database().tables(QSql::Tables);
    for (const QString &t : tables) {
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A few rows of every kind the windows keep, a picture's bytes among them.
void addRows(Connection &c)
{
    addCategory(c, QStringLiteral("CP1"), QStringLiteral("-1"), 0, QStringLiteral("棉布"));
    addProduct(c, QStringLiteral("P1"), QStringLiteral("CP1"), QStringLiteral("A100"));
    addProduct(c, QStringLiteral("P2"), QStringLiteral("CP1"), QStringLiteral("A200"),
               QStringLiteral("涤纶"));
    execWith(
        c, QStringLiteral("insert into TP_File (TFID, WBID, FilesOther) values (?, ?, ?)"),
        {QStringLiteral("YP1"), QStringLiteral("P1"), QByteArray("\xFF\xD8\0\x01\xFF\xD9", 6)});
}

// What addRows() put there, read back as one text to compare.
QString rowsOf(Connection &c)
{
    QString out;
    QSqlQuery q(c.database());
    for (const QString &sql :
         {QStringLiteral("select CPID, CPName from CP_Type order by CPID"),
          QStringLiteral("select CYID, CYNo, CYName, CYPriceKg from CP_YDang order by CYID"),
          QStringLiteral("select TFID, FilesOther from TP_File order by TFID")}) {
        if (!q.exec(sql))
            throw DbError(q.lastError());
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out += q.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The database as this module's earlier versions made it: today's tables, no version.
void makeUnversioned(Connection &c)
{
    c.exec(QStringLiteral("drop table SY_Version"));
}

QString sqliteFile(const TestDatabase &db)
{
    return connectionStringValue(db.connectionString(), QStringLiteral("Data Source"));
}

QStringList backupsBeside(const QString &file)
{
    const QFileInfo fi(file);
    return QDir(fi.absolutePath())
        .entryList({fi.fileName() + QStringLiteral(".v*.bak")}, QDir::Files, QDir::Name);
}

std::unique_ptr<Connection> openOn(const QString &oleDb)
{
    auto c = std::make_unique<Connection>();
    QString error;
    if (!c->open(oleDb, &error))
        throw DbError(error);
    return c;
}

// A connection on the database without the module's set-up, to look at it as it is.
std::unique_ptr<Connection> openBare(const QString &oleDb)
{
    Connection::setOpenHook({});
    struct Restore
    {
        ~Restore() { installEngineSetup(); }
    } restore;
    return openOn(oleDb);
}

// The bytes of a SQLite file and of its write-ahead log.
QByteArray fileDigest(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : {path, path + QStringLiteral("-wal")}) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
    }
    return hash.result();
}

} // namespace

class SchemaUpgradeTest : public DatabaseTest
{
};

TEST_P(SchemaUpgradeTest, ADatabaseMadeBeforeTheVersionIsUpgradedOnOpenWithItsRows)
{
    Connection &c = connection();
    EXPECT_EQ(SchemaUpgrade::databaseVersion(c), SchemaUpgrade::programVersion());
    addRows(c);
    const QString before = rowsOf(c);
    makeUnversioned(c);
    ASSERT_EQ(SchemaUpgrade::databaseVersion(c), 0);

    auto session = db().openSession(); // the module's set-up upgrades it
    EXPECT_EQ(SchemaUpgrade::databaseVersion(*session), 1);
    EXPECT_EQ(scalar(*session, QStringLiteral("select count(*) from SY_Version")).toInt(), 1);
    EXPECT_EQ(rowsOf(*session), before);
    EXPECT_TRUE(Schema::isInstalled(*session));
    // The version table holds one row only.
    EXPECT_THROW(execWith(*session, QStringLiteral("insert into SY_Version (Id, Version)"
                                                   " values (2, 1)")),
                 DbError);

    if (isPostgres())
        return;
    // The file as it was lies beside it, and a database already upgraded is copied no more.
    const QString file = sqliteFile(db());
    session = db().openSession();
    ASSERT_EQ(backupsBeside(file),
              QStringList{QFileInfo(file).fileName() + QStringLiteral(".v0.bak")});
    auto backup =
        openBare(QStringLiteral("Provider=SQLite;Data Source=") + file + QStringLiteral(".v0.bak"));
    EXPECT_EQ(SchemaUpgrade::databaseVersion(*backup), 0);
    EXPECT_EQ(rowsOf(*backup), before);
}

TEST_P(SchemaUpgradeTest, ANewerDatabaseIsRefusedWithoutAWrite)
{
    Connection &c = connection();
    addRows(c);
    c.exec(QStringLiteral("update SY_Version set Version = 2"));
    // A table gone: a program that wrote to the newer database would make it again.
    c.exec(QStringLiteral("drop table CK_YP_CR"));
    const QString before = rowsOf(c);
    const QString file = isPostgres() ? QString() : sqliteFile(db());
    const QByteArray digest = fileDigest(file);

    Connection refused;
    QString error;
    EXPECT_FALSE(refused.open(db().connectionString(), &error));
    EXPECT_EQ(error, kNewer);
    EXPECT_EQ(refused.openFailure(), DbFailure::Schema);
    EXPECT_FALSE(refused.isOpen());
    // Called directly, on an open connection, it refuses the same way.
    try {
        SchemaUpgrade::bringUpToDate(c);
        ADD_FAILURE() << "a newer database was not refused";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), kNewer);
        EXPECT_EQ(e.failure(), DbFailure::Schema);
    }

    EXPECT_EQ(SchemaUpgrade::databaseVersion(c), 2);
    EXPECT_FALSE(hasTable(c, QStringLiteral("CK_YP_CR")));
    EXPECT_EQ(rowsOf(c), before);
    if (!isPostgres()) {
        EXPECT_EQ(fileDigest(file), digest);
        EXPECT_TRUE(backupsBeside(file).isEmpty());
    }
}

// Every way an upgrade can fail half-way: the database keeps its version, its tables and its
// rows, nothing of the scripts that ran before the failure stays, and the message says so.
TEST_P(SchemaUpgradeTest, AFailedUpgradeLeavesTheDatabaseAsItWas)
{
    const QString first = SchemaUpgrade::scripts(Engine::SQLite).value(0);
    ASSERT_FALSE(first.isEmpty());
    struct Case
    {
        const char *what;
        QStringList upgrades;
        const char *message;
    };
    const std::vector<Case> cases{
        {"the first script fails",
         {QStringLiteral("CREATE TABLE Extra (a INTEGER);\nnot a statement;")},
         "数据库升级失败（数据库 0，本程序 1），数据库未作改动。"},
        {"the second script fails after the first and its own first statements ran",
         {first, QStringLiteral("CREATE TABLE Extra (a INTEGER);\n"
                                "UPDATE CP_Type SET CPName = 'changed';\n"
                                "UPDATE SY_Version SET Version = 2;\n"
                                "INSERT INTO No_Such_Table VALUES (1);")},
         "数据库升级失败（数据库 0，本程序 2），数据库未作改动。"},
        {"a script that does not record its version",
         {first, QStringLiteral("CREATE TABLE Extra (a INTEGER);")},
         "数据库升级失败（数据库 0，本程序 2），数据库未作改动。"},
    };
    Connection &c = connection();
    addRows(c);
    makeUnversioned(c);
    const QString before = rowsOf(c);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        try {
            SchemaUpgrade::bringUpToDate(c, k.upgrades);
            ADD_FAILURE() << "the upgrade did not fail";
        } catch (const DbError &e) {
            EXPECT_EQ(e.failure(), DbFailure::Schema);
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(k.message)))
                << e.message().toStdString();
        }
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(SchemaUpgrade::databaseVersion(c), 0);
        EXPECT_FALSE(hasTable(c, QStringLiteral("Extra")));
        EXPECT_EQ(rowsOf(c), before);
    }
    if (!isPostgres()) {
        // Each attempt copied the file first, beside the earlier copies, which stay.
        const QString file = sqliteFile(db());
        const QString name = QFileInfo(file).fileName();
        EXPECT_EQ(backupsBeside(file), QStringList({name + QStringLiteral(".v0-2.bak"),
                                                    name + QStringLiteral(".v0-3.bak"),
                                                    name + QStringLiteral(".v0.bak")}));
        auto backup = openBare(QStringLiteral("Provider=SQLite;Data Source=") + file +
                               QStringLiteral(".v0.bak"));
        EXPECT_EQ(rowsOf(*backup), before);
    }
    // The real scripts then succeed on the same database.
    ASSERT_NO_THROW(SchemaUpgrade::bringUpToDate(c));
    EXPECT_EQ(SchemaUpgrade::databaseVersion(c), 1);
    EXPECT_EQ(rowsOf(c), before);
}

// A connection that may not change the schema is told so and changes nothing: one opened to
// read only (both engines), and on PostgreSQL a user without the right to create tables.
TEST_P(SchemaUpgradeTest, AConnectionThatMayNotUpgradeIsToldAndChangesNothing)
{
    Connection &c = connection();
    addRows(c);
    makeUnversioned(c);
    const QString before = rowsOf(c);
    const QString opening = QStringLiteral("数据库需要升级（数据库 0，本程序 1），但");

    struct Attempt
    {
        QString oleDb;
        QString says;
    };
    std::vector<Attempt> attempts{
        {db().connectionString() + QStringLiteral(";Mode=Read"),
         opening + QStringLiteral("数据库只读，不能升级。请以可写方式打开一次，以完成升级。")}};
    const QString role = QStringLiteral("vorn_reader_%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<Connection> admin;
    if (isPostgres()) {
        admin = std::make_unique<Connection>();
        ASSERT_TRUE(admin->open(TestDatabase::postgresAdminString()));
        admin->exec(QStringLiteral("create role %1 login password 'reader-pw'").arg(role));
        // Everything a workstation needs to work with the rows, nothing to create tables.
        c.exec(QStringLiteral("grant select, insert, update, delete on all tables in schema"
                              " public to %1")
                   .arg(role));
        QString asReader = db().connectionString();
        asReader.replace(QRegularExpression(QStringLiteral("User ID=[^;]*")),
                         QStringLiteral("User ID=") + role);
        asReader.replace(QRegularExpression(QStringLiteral("Password=[^;]*")),
                         QStringLiteral("Password=reader-pw"));
        attempts.push_back({asReader, opening + QStringLiteral("当前用户没有修改数据库结构的权限，"
                                                               "数据库未作改动。")});
    }
    for (const Attempt &a : attempts) {
        SCOPED_TRACE(a.says.toStdString());
        Connection refused;
        QString error;
        EXPECT_FALSE(refused.open(a.oleDb, &error));
        EXPECT_TRUE(error.startsWith(a.says)) << error.toStdString();
        EXPECT_EQ(refused.openFailure(), DbFailure::Schema);
        EXPECT_EQ(SchemaUpgrade::databaseVersion(c), 0);
        EXPECT_EQ(rowsOf(c), before);
    }
    if (!isPostgres()) {
        EXPECT_TRUE(backupsBeside(sqliteFile(db())).isEmpty());
    }
    if (admin) {
        c.exec(QStringLiteral("drop owned by %1").arg(role));
        admin->exec(QStringLiteral("drop role %1").arg(role));
    }
}

VORN_ON_EVERY_ENGINE(SchemaUpgradeTest);

// Two workstations open an old PostgreSQL database at the same moment: the first upgrades,
// the second waits for it, then finds the database upgraded and runs no script of its own.
TEST(SchemaUpgradeRaceTest, TheSecondUpgraderWaitsAndThenDoesNothing)
{
    TestDatabase db(DbEngine::PostgreSQL);
    if (!db.available())
        GTEST_SKIP() << db.skipReason().toStdString();
    Connection &c = db.connection();
    addRows(c);
    makeUnversioned(c);
    const QString before = rowsOf(c);

    // The first one's script stops half-way until the test lets it go on.
    const int gate = 4242;
    c.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(gate));
    const QString first = SchemaUpgrade::scripts(Engine::PostgreSQL).value(0);
    const QStringList slow{first + QStringLiteral("\nSELECT pg_advisory_xact_lock(%1);").arg(gate)};
    // Had the second one not waited, or not looked again, it would run this and fail.
    const QStringList broken{QStringLiteral("not a statement;")};

    // The sessions are opened without the set-up, which would upgrade with the real scripts.
    Connection::setOpenHook({});
    auto upgrade = [&](const QStringList &scripts, std::atomic<int> &state, QString &error) {
        try {
            auto session = openOn(db.connectionString());
            state = 1;
            SchemaUpgrade::bringUpToDate(*session, scripts);
        } catch (const DbError &e) {
            error = e.message();
        }
        state = 2;
    };
    auto waitFor = [&](const QString &sql) {
        for (int i = 0; i < 1000; ++i) {
            if (scalar(c, sql).toInt() > 0)
                return true;
            QThread::msleep(10);
        }
        return false;
    };
    const QString upgradeLock =
        QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'"
                       " and objid = %1 and granted = %2")
            .arg(SchemaUpgrade::LockKey);

    std::atomic<int> firstState{0}, secondState{0};
    QString firstError, secondError;
    std::thread one([&] { upgrade(slow, firstState, firstError); });
    const bool firstHolds = waitFor(upgradeLock.arg(QStringLiteral("true")));
    std::thread two([&] { upgrade(broken, secondState, secondError); });
    const bool secondWaits = waitFor(upgradeLock.arg(QStringLiteral("false")));
    EXPECT_NE(secondState.load(), 2);
    c.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(gate));
    one.join();
    two.join();
    installEngineSetup();

    EXPECT_TRUE(firstHolds);
    EXPECT_TRUE(secondWaits);
    EXPECT_TRUE(firstError.isEmpty()) << firstError.toStdString();
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_EQ(SchemaUpgrade::databaseVersion(c), 1);
    EXPECT_EQ(rowsOf(c), before);
}

// The copy made before an upgrade never takes the name of an earlier one.
TEST(SchemaUpgradeBackupTest, ABackupNeverOverwritesAnEarlierOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vorn.db"));
    EXPECT_EQ(SchemaUpgrade::backupPath(file, 0), file + QStringLiteral(".v0.bak"));
    EXPECT_EQ(SchemaUpgrade::backupPath(file, 3), file + QStringLiteral(".v3.bak"));
    for (const char *taken : {".v0.bak", ".v0-2.bak"}) {
        QFile f(file + QString::fromLatin1(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SchemaUpgrade::backupPath(file, 0), file + QStringLiteral(".v0-3.bak"));
}

// A database made from an engine's schema script is of the program's version: each script
// records the number of the last upgrade script.
TEST(SchemaUpgradeScriptTest, EverySchemaScriptRecordsTheProgramsVersion)
{
    static const QRegularExpression recorded(
        QStringLiteral("INSERT INTO (?:dbo\\.)?SY_Version \\(Id, Version\\)\\s+"
                       "(?:VALUES \\(1, (\\d+)\\)|SELECT 1, (\\d+))"));
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL, Engine::SqlServer}) {
        SCOPED_TRACE(engineName(engine).toStdString());
        EXPECT_EQ(SchemaUpgrade::scripts(engine).size(), SchemaUpgrade::programVersion());
        const QRegularExpressionMatch m = recorded.match(Schema::script(engine));
        ASSERT_TRUE(m.hasMatch());
        const QString number = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        EXPECT_EQ(number.toInt(), SchemaUpgrade::programVersion());
    }
}
