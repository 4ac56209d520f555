// The floor of a product fetch: the engine's C library reading the typed values of the same
// statement with the same bound values, one prepared statement reused, printing nothing.
//
//   bench_fetch_floor sqlite <file> <statement file> [repeat]
//   bench_fetch_floor postgresql <libpq conninfo> <statement file> [repeat]
//
// The statement file is written by `bench_fetch ... --emit`: the first line is the statement
// with positional parameters (?1 or $1), the second the declared kinds of its result columns
// (t text, n decimal, i integer), then one bound value a line. Both engines get the module's
// session settings, as its connections have: on SQLite a 16 MB page cache and sorts in memory,
// on PostgreSQL no compiling of plans (jit off).
//
// The first run (prepare, bind, execute, read every value) is timed on its own, then the
// statement runs `repeat` more times; then one more, untimed run computes the checksum of every
// value (the same fold as bench_fetch's, see FetchChecksum.h). Printed: one line of key=value.
#include "FetchChecksum.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <time.h>
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Statement
{
    std::string sql;
    std::string kinds; // one letter per result column
    std::vector<std::string> values;
};

Statement readStatement(const char *path)
{
    std::ifstream in(path);
    Statement s;
    if (!std::getline(in, s.sql) || !std::getline(in, s.kinds)) {
        std::fprintf(stderr, "%s: not a statement file\n", path);
        std::exit(2);
    }
    for (std::string line; std::getline(in, line);)
        s.values.push_back(line);
    return s;
}

[[noreturn]] void fail(const char *what, const char *why)
{
    std::fprintf(stderr, "%s: %s\n", what, why);
    std::exit(3);
}

// Whatever a read keeps of the values, so that the compiler cannot drop the reads.
struct Sink
{
    long long ints = 0;
    double reals = 0;
    long long bytes = 0;
};
volatile long long g_sink;

struct Timings
{
    double first = 0;
    double firstCpu = 0;
    std::vector<double> more;
    long long rows = 0;
    unsigned long long checksum = 0;
};

// ---- SQLite -----------------------------------------------------------------------------

long long runSqlite(sqlite3_stmt *st, const Statement &s, Sink &sink, bench::Checksum *sum)
{
    for (size_t i = 0; i < s.values.size(); ++i)
        sqlite3_bind_text(st, int(i + 1), s.values[i].data(), int(s.values[i].size()),
                          SQLITE_STATIC);
    const int cols = int(s.kinds.size());
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            const bool null = sqlite3_column_type(st, c) == SQLITE_NULL;
            switch (s.kinds[c]) {
            case 'i': {
                const long long v = sqlite3_column_int64(st, c);
                sink.ints += v;
                if (sum)
                    null ? sum->null() : sum->integer(v);
                break;
            }
            case 'n': {
                const double v = sqlite3_column_double(st, c);
                sink.reals += v;
                if (sum)
                    null ? sum->null() : sum->real(v);
                break;
            }
            default: {
                const unsigned char *p = sqlite3_column_text(st, c);
                const int n = sqlite3_column_bytes(st, c);
                sink.bytes += n + (p != nullptr);
                if (sum)
                    null ? sum->null() : sum->text(reinterpret_cast<const char *>(p), size_t(n));
            }
            }
        }
        ++rows;
    }
    if (rc != SQLITE_DONE)
        fail("step", sqlite3_errmsg(sqlite3_db_handle(st)));
    sqlite3_reset(st);
    return rows;
}

Timings floorSqlite(const char *file, const Statement &s, int repeat)
{
    Timings t;
    Sink sink;
    const double start = nowMs();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("open", sqlite3_errmsg(db));
    sqlite3_exec(db, "PRAGMA cache_size = -16384; PRAGMA temp_store = MEMORY", nullptr, nullptr,
                 nullptr);
    const double opened = nowMs();
    const double openedCpu = cpuMs();
    (void)start;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(db, s.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK)
        fail("prepare", sqlite3_errmsg(db));
    t.rows = runSqlite(st, s, sink, nullptr);
    t.first = nowMs() - opened;
    t.firstCpu = cpuMs() - openedCpu;
    for (int i = 0; i < repeat; ++i) {
        const double a = nowMs();
        runSqlite(st, s, sink, nullptr);
        t.more.push_back(nowMs() - a);
    }
    bench::Checksum sum;
    runSqlite(st, s, sink, &sum);
    t.checksum = sum.value();
    g_sink = sink.ints + (long long)sink.reals + sink.bytes;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t;
}

// ---- PostgreSQL -------------------------------------------------------------------------

long long runPostgres(PGconn *pg, const Statement &s, Sink &sink, bench::Checksum *sum)
{
    std::vector<const char *> values;
    for (const std::string &v : s.values)
        values.push_back(v.c_str());
    PGresult *r =
        PQexecPrepared(pg, "floor", int(values.size()), values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        fail("execute", PQerrorMessage(pg));
    const int rows = PQntuples(r);
    const int cols = int(s.kinds.size());
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < cols; ++c) {
            const bool null = PQgetisnull(r, row, c);
            const char *p = PQgetvalue(r, row, c);
            switch (s.kinds[c]) {
            case 'i': {
                const long long v = null ? 0 : std::strtoll(p, nullptr, 10);
                sink.ints += v;
                if (sum)
                    null ? sum->null() : sum->integer(v);
                break;
            }
            case 'n': {
                const double v = null ? 0 : std::strtod(p, nullptr);
                sink.reals += v;
                if (sum)
                    null ? sum->null() : sum->real(v);
                break;
            }
            default: {
                const int n = PQgetlength(r, row, c);
                sink.bytes += n + !null;
                if (sum)
                    null ? sum->null() : sum->text(p, size_t(n));
            }
            }
        }
    }
    PQclear(r);
    return rows;
}

Timings floorPostgres(const char *conninfo, const Statement &s, int repeat)
{
    Timings t;
    Sink sink;
    PGconn *pg = PQconnectdb(conninfo);
    if (PQstatus(pg) != CONNECTION_OK)
        fail("connect", PQerrorMessage(pg));
    PQclear(PQexec(pg, "SET jit = off"));
    const double opened = nowMs();
    const double openedCpu = cpuMs();
    PGresult *p = PQprepare(pg, "floor", s.sql.c_str(), int(s.values.size()), nullptr);
    if (PQresultStatus(p) != PGRES_COMMAND_OK)
        fail("prepare", PQerrorMessage(pg));
    PQclear(p);
    t.rows = runPostgres(pg, s, sink, nullptr);
    t.first = nowMs() - opened;
    t.firstCpu = cpuMs() - openedCpu;
    for (int i = 0; i < repeat; ++i) {
        const double a = nowMs();
        runPostgres(pg, s, sink, nullptr);
        t.more.push_back(nowMs() - a);
    }
    bench::Checksum sum;
    runPostgres(pg, s, sink, &sum);
    t.checksum = sum.value();
    g_sink = sink.ints + (long long)sink.reals + sink.bytes;
    PQfinish(pg);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s sqlite|postgresql <database> <statement file> [repeat]\n",
                     argv[0]);
        return 1;
    }
    const Statement s = readStatement(argv[3]);
    const int repeat = argc > 4 ? std::atoi(argv[4]) : 0;
    const Timings t = std::strcmp(argv[1], "sqlite") == 0 ? floorSqlite(argv[2], s, repeat)
                                                          : floorPostgres(argv[2], s, repeat);
    std::vector<double> more = t.more;
    std::sort(more.begin(), more.end());
    const double median = more.empty() ? t.first : more[more.size() / 2];
    std::printf("first_ms=%.4f first_cpu_ms=%.4f median_ms=%.4f rows=%lld checksum=%016llx\n",
                t.first, t.firstCpu, median, t.rows, t.checksum);
    return 0;
}
