/*
 * Finds, checks and reads the SQLite file of products that the dataset benchmarks share.
 * openProducts comes first: it opens the file on the caller's Connection and ends the process
 * unless the product table holds exactly kProductRows rows. readEveryValue then runs
 * productSelectSql over that connection, reading each value once and keeping none.
 */
#include "ProductSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace vorn::bench {

namespace {

// Prints the reason to stderr and ends the process with status 1, so callers never get control
// back.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

} // namespace

QString productDatabasePath()
{
    const QString fromEnv = qEnvironmentVariable("VORN_DATASET_BENCH_DB");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("products.db"));
}

QString productSelectSql()
{
    return QStringLiteral("select A.*, B.CPName from CP_YDang A"
                          " left join CP_Type B on B.CPID = A.CYType");
}

void openProducts(Connection &connection)
{
    const QString path = productDatabasePath();
    // Opening a missing SQLite file would create an empty one; say what to run instead.
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("%1 does not exist; make it with vorn-demo-data --products %2 "
                            "(bench/dataset/run.sh does)")
                 .arg(path)
                 .arg(kProductRows));
    QString error;
    if (!connection.open(QStringLiteral("Provider=SQLite;Data Source=") + path, &error))
        fail(QStringLiteral("cannot open %1: %2").arg(path, error));
    QSqlQuery count(connection.database());
    // value(0) is read only after next() succeeds; a failed exec, such as a missing CP_YDang
    // table, stops the process with the driver's error text.
    if (!count.exec(QStringLiteral("select count(*) from CP_YDang")) || !count.next())
        fail(QStringLiteral("%1 has no product table: %2").arg(path, count.lastError().text()));
    if (count.value(0).toInt() != kProductRows)
        fail(QStringLiteral("%1 holds %2 products, not %3; make it afresh with vorn-demo-data")
                 .arg(path)
                 .arg(count.value(0).toInt())
                 .arg(kProductRows));
}

int readEveryValue(const Connection &connection)
{
    QSqlQuery q(connection.database());
    // Depending on the driver, forward-only can spare it from caching rows already passed.
    q.setForwardOnly(true);
    if (!q.exec(productSelectSql()))
        fail(q.lastError().text());
    const int cols = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < cols; ++c) {
            QVariant v = q.value(c);
            // Keeps the compiler from dropping the otherwise unused read, so every value really
            // comes through the driver.
            benchmark::DoNotOptimize(v);
        }
        ++rows;
    }
    return rows;
}

} // namespace vorn::bench
