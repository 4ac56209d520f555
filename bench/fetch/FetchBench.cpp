// Our side of a product fetch, one case per process as a new user meets it: a connection
// opened the way the module opens it (its session settings), then the archive's selection
// run through Query::open() and the working dataset rebuilt from it (CreateWorkingDataset +
// FillWorkingDataset), as a window does on every double-click.
//
//   bench_fetch --connection <OLE DB string> --case all|category|scan|number
//               [--category <CPID>] [--code <CYID>] [--pattern <'%…%'>] [--repeat N]
//               [--emit <statement file>]
//
//   all      - every product with its category name (the archive's select without a
//              condition; 100,000 rows on the 100,000-product database);
//   category - selectProducts mode 0: the category's whole sub-tree;
//   scan     - mode 1: a scanned product key;
//   number   - mode 2: a product number pattern.
//
// The first fetch of the process is timed on its own (the heap and the page cache are those
// of a fresh process), then the same Query and dataset fetch again `repeat` times. Afterwards,
// untimed: the checksum of every value the dataset shows (FetchChecksum.h, the same fold as
// the floor's), and the resident memory the first fetch added, the connection's page cache
// included. --emit writes the statement for bench_fetch_floor and leaves.
#include "FetchChecksum.h"

#include "common/WorkingDataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "server/EngineSetup.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long peakResidentKb()
{
    long kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb;
}

struct Options
{
    QString connection, kase, category, code, pattern, emitPath;
    int repeat = 0;
};

void select(Connection &c, Query &q, const Options &o)
{
    if (o.kase == u"all") {
        q.close();
        q.setSql(QStringLiteral("select A.*, B.CPName from CP_YDang A"
                                " left join CP_Type B on B.CPID = A.CYType"));
        q.open();
    } else if (o.kase == u"category") {
        Server::of(c).selectProducts(q, QString(), 0, o.category);
    } else if (o.kase == u"scan") {
        Server::of(c).selectProducts(q, o.code, 1, QString());
    } else {
        Server::of(c).selectProducts(q, o.pattern, 2, QString());
    }
}

void fetch(Connection &c, Query &q, WorkingDataset &cds, const Options &o)
{
    select(c, q, o);
    CreateWorkingDataset(q, cds);
    FillWorkingDataset(q, cds);
}

unsigned long long checksum(const WorkingDataset &cds)
{
    bench::Checksum sum;
    const int cols = cds.sourceColumnCount();
    QString scratch;
    for (int r = 0; r < cds.recordCount(); ++r) {
        for (int c = 0; c < cols; ++c) {
            if (cds.isNull(r, c)) {
                sum.null();
                continue;
            }
            switch (cds.fields()[c].type) {
            case FieldType::Integer:
                sum.integer(cds.value(r, c).toLongLong());
                break;
            case FieldType::Number:
                sum.real(cds.value(r, c).toDouble());
                break;
            default: {
                const QByteArray u = cds.textView(r, c, scratch).toUtf8();
                sum.text(u.constData(), size_t(u.size()));
            }
            }
        }
    }
    return sum.value();
}

// The statement with positional parameters in the order they appear, the kinds of its
// columns, then the bound values: what bench_fetch_floor runs.
bool emitStatement(const Query &q, const Options &o, Engine engine)
{
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    const QString sql = q.sql();
    QString out;
    QStringList values;
    qsizetype last = 0;
    for (auto it = param.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        values << q.boundValue(m.captured(1)).toString();
        out += sql.mid(last, m.capturedStart() - last) +
               (engine == Engine::SQLite ? QStringLiteral("?%1") : QStringLiteral("$%1"))
                   .arg(values.size());
        last = m.capturedEnd();
    }
    out += sql.mid(last);
    QString kinds;
    for (const FieldDef &f : q.fields())
        kinds += f.type == FieldType::Integer ? u'i' : f.type == FieldType::Number ? u'n' : u't';
    QFile f(o.emitPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(out.simplified().toUtf8() + '\n' + kinds.toUtf8() + '\n');
    for (const QString &v : values)
        f.write(v.toUtf8() + '\n');
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args[i], &v = args[i + 1];
        if (k == u"--connection")
            o.connection = v;
        else if (k == u"--case")
            o.kase = v;
        else if (k == u"--category")
            o.category = v;
        else if (k == u"--code")
            o.code = v;
        else if (k == u"--pattern")
            o.pattern = v;
        else if (k == u"--repeat")
            o.repeat = v.toInt();
        else if (k == u"--emit")
            o.emitPath = v;
    }
    if (o.connection.isEmpty() || o.kase.isEmpty()) {
        std::fprintf(stderr, "usage: bench_fetch --connection <OLE DB> --case <case> ...\n");
        return 1;
    }
    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(o.connection, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 2;
    }
    try {
        Query q(&connection);
        WorkingDataset cds;
        if (!o.emitPath.isEmpty()) {
            select(connection, q, o);
            return emitStatement(q, o, connection.engine()) ? 0 : 3;
        }
        const long before = residentKb();
        QElapsedTimer timer;
        const double cpu = cpuMs();
        timer.start();
        fetch(connection, q, cds, o);
        const double first = timer.nsecsElapsed() / 1e6;
        const double firstCpu = cpuMs() - cpu;
        const long held = residentKb() - before;
        const long peak = peakResidentKb();
        std::vector<double> more;
        for (int i = 0; i < o.repeat; ++i) {
            timer.restart();
            fetch(connection, q, cds, o);
            more.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(more.begin(), more.end());
        const double median = more.empty() ? first : more[more.size() / 2];
        std::printf("first_ms=%.4f first_cpu_ms=%.4f median_ms=%.4f rows=%d checksum=%016llx "
                    "held_kb=%ld peak_kb=%ld\n",
                    first, firstCpu, median, cds.recordCount(), checksum(cds), held, peak);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 3;
    }
    return 0;
}
