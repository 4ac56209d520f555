// The product selections of the archive windows through our Query (open() fetches every row
// into memory), on a SQLite file and a PostgreSQL database of 1,000,000 products:
//   scan      - P_Select_CP_YDang mode 1, a scanned product key (one row);
//   number    - mode 2, a product number pattern '%12345%';
//   category  - mode 0, a top-level category with about 100,000 products in its sub-tree.
// bench/db/run.sh makes the databases, runs this and times the same statements in the
// engines' own clients (sqlite3, psql) as the floor.
//
// Environment: VORN_BENCH_SQLITE, VORN_BENCH_PG (OLE DB strings; an engine without one is
// left out), VORN_BENCH_CATEGORY, VORN_BENCH_CODE, VORN_BENCH_PATTERN.
// With --emit-sql=<folder> it writes each case's statement, values in place, as
// <engine>-<case>.sql for the clients, and the module's SQLite session settings as
// sqlite-session.sql, and exits. Each case also runs through Qt's QSqlQuery alone
// (<engine>/<case>/qt), reading every value without our row store.
#include "platform/db/DbError.h"
#include "server/EngineSetup.h"
#include "server/Server.h"
#include "server/SqliteServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vorn;

namespace {

struct Case
{
    const char *name;
    int mode;
    QString code;
    QString category;
};

struct EngineUnderTest
{
    const char *name;
    std::unique_ptr<Connection> connection;
};

std::vector<Case> cases()
{
    return {{"scan", 1, qEnvironmentVariable("VORN_BENCH_CODE", QStringLiteral("YD0500000")),
             QString()},
            {"number", 2, qEnvironmentVariable("VORN_BENCH_PATTERN", QStringLiteral("%12345%")),
             QString()},
            {"category", 0, QString(), qEnvironmentVariable("VORN_BENCH_CATEGORY")}};
}

void select(Connection &c, Query &q, const Case &k)
{
    Server::of(c).selectProducts(q, k.code, k.mode, k.category);
}

// The statement with its bound values written in, for a client that takes plain SQL.
QString bareSql(Query &q)
{
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString sql = q.sql();
    QString out;
    qsizetype last = 0;
    auto it = param.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        QString v = q.boundValue(m.captured(1)).toString();
        v.replace(QLatin1String("'"), QLatin1String("''"));
        out += sql.mid(last, m.capturedStart() - last) + QLatin1Char('\'') + v + QLatin1Char('\'');
        last = m.capturedEnd();
    }
    return out + sql.mid(last) + QLatin1Char(';');
}

void run(benchmark::State &state, Connection *c, Case k)
{
    int rows = 0;
    for (auto _ : state) {
        Query q(c);
        select(*c, q, k);
        rows = q.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

// Qt's own query layer reading every value of the same statement, without our row store:
// shows which part of our time is the driver's.
void runQtOnly(benchmark::State &state, Connection *c, Case k)
{
    Query prepared(c);
    select(*c, prepared, k);
    const QString sql = prepared.sql();
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList names;
    for (auto it = param.globalMatch(sql); it.hasNext();)
        names << it.next().captured(1);
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        q.prepare(sql);
        for (const QString &n : names)
            q.bindValue(QLatin1Char(':') + n, prepared.boundValue(n));
        if (!q.exec())
            throw DbError(q.lastError().text());
        const int cols = q.record().count();
        rows = 0;
        while (q.next()) {
            for (int col = 0; col < cols; ++col)
                benchmark::DoNotOptimize(q.value(col));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    installEngineSetup();
    QString emitFolder;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--emit-sql=")))
            emitFolder = a.mid(11);
        else
            rest.push_back(argv[i]);
    }
    std::vector<EngineUnderTest> engines;
    for (const auto &[name, variable] :
         {std::pair{"sqlite", "VORN_BENCH_SQLITE"}, std::pair{"postgresql", "VORN_BENCH_PG"}}) {
        const QString oleDb = qEnvironmentVariable(variable);
        if (oleDb.isEmpty())
            continue;
        auto c = std::make_unique<Connection>();
        QString error;
        if (!c->open(oleDb, &error)) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
            return 1;
        }
        engines.push_back({name, std::move(c)});
    }
    if (engines.empty()) {
        std::fprintf(stderr, "set VORN_BENCH_SQLITE and/or VORN_BENCH_PG\n");
        return 1;
    }

    if (!emitFolder.isEmpty()) {
        QDir().mkpath(emitFolder);
        // The sqlite3 client gets the session the module's connections have.
        QFile session(QDir(emitFolder).filePath(QStringLiteral("sqlite-session.sql")));
        if (!session.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        session.write(SqliteServer::sessionStatements().join(QStringLiteral(";\n")).toUtf8() +
                      ";\n");
        for (auto &e : engines) {
            for (const Case &k : cases()) {
                Query q(e.connection.get());
                select(*e.connection, q, k);
                QFile f(QDir(emitFolder)
                            .filePath(QStringLiteral("%1-%2.sql")
                                          .arg(QLatin1String(e.name), QLatin1String(k.name))));
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return 1;
                f.write(bareSql(q).toUtf8() + '\n');
                std::printf("%s %s: %d rows\n", e.name, k.name, q.recordCount());
            }
        }
        return 0;
    }

    for (auto &e : engines) {
        for (const Case &k : cases()) {
            benchmark::RegisterBenchmark((std::string(e.name) + "/" + k.name).c_str(), run,
                                         e.connection.get(), k)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((std::string(e.name) + "/" + k.name + "/qt").c_str(),
                                         runQtOnly, e.connection.get(), k)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
