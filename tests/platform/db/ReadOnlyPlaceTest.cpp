// A database in a place that cannot be written (a read-only share, a folder of another user)
// opens for reading: browsing works, writing fails as read-only. Run as a user without write
// permission (root drops to nobody in a child process; root may write anywhere).
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn;

namespace {

// A write-ahead-log database of three rows, closed cleanly (no -wal or -shm left).
void makeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL;"
                     "create table CP_Type (CPID varchar(20) primary key, CPName varchar(100));"
                     "insert into CP_Type values ('T1','面料'),('T2','辅料'),('T3','包装');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// In a child process (as a user who cannot write the folder when `dropUser`): 0 when
// everything held.
int browse(const QString &oleDb, bool dropUser)
{
    if (dropUser && ::geteuid() == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 10;
    }
    int argc = 1;
    char name[] = "readonly";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Connection c;
    QString why;
    if (!c.open(oleDb, &why)) {
        std::fprintf(stderr, "open failed: %s\n", why.toUtf8().constData());
        return 11;
    }
    if (!c.isReadOnly())
        return 12;
    Query q(&c);
    q.setSql(QStringLiteral("select CPName from CP_Type order by CPID"));
    try {
        q.open();
    } catch (const DbError &e) {
        std::fprintf(stderr, "browse failed: %s\n", e.message().toUtf8().constData());
        return 13;
    }
    if (q.recordCount() != 3 || q.text(0, 0) != QStringLiteral("面料"))
        return 14;
    Query cmd(&c);
    cmd.setSql(QStringLiteral("insert into CP_Type values (:id, :name)"));
    cmd.bindValue(QStringLiteral(":id"), QStringLiteral("T4"));
    cmd.bindValue(QStringLiteral(":name"), QStringLiteral("新"));
    try {
        cmd.execSql();
        return 15; // written where nothing can be written
    } catch (const DbError &e) {
        if (e.failure() != DbFailure::ReadOnly) {
            std::fprintf(stderr, "write failed otherwise: %s\n", e.message().toUtf8().constData());
            return 16;
        }
    }
    return 0;
}

TEST(ReadOnlyPlace, ADatabaseThatCannotBeWrittenOpensForReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("vorn.db"));
    makeDatabase(path);
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    // The folder can be entered and read, not written; the file can be read.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);

    const QString oleDb = QStringLiteral("Provider=SQLite;Data Source=") + path;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(browse(oleDb, true));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
}

TEST(ReadOnlyPlace, ModeReadInTheStringOpensForReadingOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorn.db"));
    makeDatabase(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(browse(QStringLiteral("Provider=SQLite;Mode=Read;Data Source=") + path, false));
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
