// The archive window (kind 2) as its user meets it, one case per process, timed through the
// window's own handlers on the demo archive (offscreen):
//
//   bench_archive --connection <OLE DB> --case <case> [--category <CPID>] [--code <CYID>]
//                 [--number <text>] [--word <text>] [--repeat N]
//
//   open      - the window made and shown (first show: the category tree, the layout, the empty
//               list bound to every column); nothing else before it in the process;
//   category  - a double-click on the category (procedure, CDS_Main rebuilt, counts, grid
//               reset), the first of the process, then `repeat` more;
//   keystroke - after the category, one character typed into 中文名称 (the filter, the rebuild,
//               the counts, the grid reset); the median of `repeat` keystrokes, the box
//               cleared between them;
//   scan      - a key scanned into the scan box and Enter, until the grid is rebuilt; the
//               median of `repeat`;
//   number    - a number typed into the number box and Enter (the number search); the median
//               of `repeat`;
//   proxy     - the peer of keystroke: the category's rows read into a QAbstractTableModel of
//               QVariants under a QSortFilterProxyModel whose filterAcceptsRow checks the same
//               "contains" on CYName; no view (a QTableView on it made each change take seconds
//               more); the median of `repeat` filter changes, cleared between them.
//
// Printed: one line of key=value (first_ms, median_ms, rows, and for category when the grid
// first painted rows, first_rows_ms, and the resident memory the window added, its page cache
// included: rss_before_kb, rss_after_kb).
#include "archive/TfrmCPManage.h"
#include "common/ModuleContext.h"
#include "common/WorkingDataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "platform/ui/IconList.h"
#include "server/EngineSetup.h"
#include "server/Server.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace vorn;

namespace {

// Calls `painted` whenever the grid's rows are painted.
class RowsPainted : public QObject
{
public:
    RowsPainted(QAbstractItemView *view, std::function<void()> painted)
        : m_painted(std::move(painted))
    {
        if (!view)
            throw DbError(QStringLiteral("no grid"));
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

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

struct Options
{
    QString connection, kase, category, code, number, word = QStringLiteral("棉");
    int repeat = 0;
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// With VORN_BENCH_MARKS naming a file, the monotonic clock at the start and the end of every
// timed step is written there, one step a line in nanoseconds, so that a profile taken with
// `perf record -k CLOCK_MONOTONIC` can be cut down to the timed steps alone.
class Marks
{
public:
    Marks()
        : m_file(std::getenv("VORN_BENCH_MARKS") ? std::fopen(std::getenv("VORN_BENCH_MARKS"), "w")
                                                 : nullptr)
    {
    }
    ~Marks()
    {
        if (m_file)
            std::fclose(m_file);
    }
    void start() { m_start = now(); }
    void end()
    {
        if (m_file)
            std::fprintf(m_file, "%lld %lld\n", m_start, now());
    }

private:
    static long long now()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000000000LL + t.tv_nsec;
    }
    std::FILE *m_file;
    long long m_start = 0;
};

// Lets the window finish what a user would wait for (layout, painting of the grid).
void settle()
{
    QApplication::processEvents();
}

// The peer model: rows of QVariants.
class RowsModel : public QAbstractTableModel
{
public:
    QVector<QVector<QVariant>> rows;
    QStringList names;
    int rowCount(const QModelIndex & = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex & = {}) const override { return int(names.size()); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? rows[i.row()][i.column()] : QVariant();
    }
};

class ContainsProxy : public QSortFilterProxyModel
{
public:
    int column = 0;
    QString word;
    void setWord(const QString &w)
    {
        word = w;
        // The whole mapping rebuilt at once: invalidateFilter() would remove and insert the
        // rows that changed a range at a time, ten times slower on this many rows.
        invalidate();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        if (word.isEmpty())
            return true;
        const auto *m = static_cast<const RowsModel *>(sourceModel());
        return m->rows[row][column].toString().contains(word, Qt::CaseInsensitive);
    }
};

int runProxy(Connection &connection, const Options &o)
{
    Query q(&connection);
    Server::of(connection).selectProducts(q, QString(), 0, o.category);
    RowsModel model;
    {
        QSqlQuery read(connection.database());
        read.setForwardOnly(true);
        read.prepare(q.sql());
        read.bindValue(QStringLiteral(":CYType"), o.category);
        if (!read.exec())
            return 3;
        const QSqlRecord rec = read.record();
        for (int c = 0; c < rec.count(); ++c)
            model.names << rec.fieldName(c);
        while (read.next()) {
            QVector<QVariant> row(rec.count());
            for (int c = 0; c < rec.count(); ++c)
                row[c] = read.value(c);
            model.rows.append(std::move(row));
        }
    }
    q.close();
    ContainsProxy proxy;
    proxy.column = int(model.names.indexOf(QStringLiteral("CYName")));
    proxy.setSourceModel(&model);
    settle();
    std::vector<double> times, cpu;
    int rows = 0;
    QElapsedTimer t;
    for (int i = 0; i < std::max(1, o.repeat); ++i) {
        const double c0 = cpuMs();
        t.start();
        proxy.setWord(o.word);
        rows = proxy.rowCount();
        settle();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c0);
        proxy.setWord(QString());
        settle();
    }
    std::printf("first_ms=%.4f median_ms=%.4f median_cpu_ms=%.4f rows=%d\n", times.front(),
                median(times), median(cpu), rows);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
        else if (k == u"--number")
            o.number = v;
        else if (k == u"--word")
            o.word = v;
        else if (k == u"--repeat")
            o.repeat = v.toInt();
    }
    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(o.connection, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 2;
    }
    try {
        if (o.kase == u"proxy")
            return runProxy(connection, o);

        SessionValues session;
        session.connectionString = o.connection;
        ModuleSettings settings;
        IconList icons;
        const ModuleContext context(&connection, &session, &icons, &DisplayStyles::standard(),
                                    &settings);
        const long rssBefore = residentKb();
        QElapsedTimer t;
        const double openCpu = cpuMs();
        t.start();
        TfrmCPManage window(nullptr, context);
        window.resize(1200, 800);
        window.show();
        settle();
        const double opened = t.nsecsElapsed() / 1e6;
        const double openedCpu = cpuMs() - openCpu;
        if (o.kase == u"open") {
            std::printf("first_ms=%.4f first_cpu_ms=%.4f median_ms=%.4f rows=%d\n", opened,
                        openedCpu, opened, window.products()->recordCount());
            return 0;
        }
        WorkingDataset *products = window.products();
        double lastCpu = 0;
        // When the grid first paints rows after a double-click: before the last row has arrived
        // where a server's rows are listed in portions.
        double firstRowsMs = -1;
        RowsPainted rowsPainted(window.findChild<QAbstractItemView *>(QStringLiteral("Tv1")), [&] {
            if (firstRowsMs < 0 && products->recordCount() > 0)
                firstRowsMs = t.nsecsElapsed() / 1e6;
        });
        auto doubleClick = [&] {
            if (!window.categories()->locate(u"CPID", o.category))
                throw DbError(QStringLiteral("no category ") + o.category);
            const double c0 = cpuMs();
            t.restart();
            window.cxDBTreeList1DblClick();
            settle();
            lastCpu = cpuMs() - c0;
            return t.nsecsElapsed() / 1e6;
        };
        const double first = doubleClick();
        const double firstCpu = lastCpu;
        const double firstRows = firstRowsMs;
        const long rssAfter = residentKb();
        std::vector<double> times;
        if (o.kase == u"category") {
            for (int i = 0; i < o.repeat; ++i)
                times.push_back(doubleClick());
            std::printf("first_ms=%.4f first_cpu_ms=%.4f first_rows_ms=%.4f median_ms=%.4f "
                        "rows=%d rss_before_kb=%ld rss_after_kb=%ld\n",
                        first, firstCpu, firstRows, times.empty() ? first : median(times),
                        products->recordCount(), rssBefore, rssAfter);
            return 0;
        }
        std::vector<double> cpu;
        int rows = 0;
        Marks marks;
        auto *box = window.findChild<QLineEdit *>(o.kase == u"keystroke" ? QStringLiteral("CYName")
                                                  : o.kase == u"scan"    ? QStringLiteral("CYID")
                                                                         : QStringLiteral("CYNO"));
        if (!box)
            throw DbError(QStringLiteral("no box"));
        for (int i = 0; i < std::max(1, o.repeat); ++i) {
            if (o.kase == u"keystroke") {
                const double c0 = cpuMs();
                t.restart();
                marks.start();
                box->setText(o.word); // textChanged runs the filter
                settle();
                marks.end();
                times.push_back(t.nsecsElapsed() / 1e6);
                cpu.push_back(cpuMs() - c0);
                rows = products->recordCount();
                box->clear();
                settle();
            } else {
                box->setText(o.kase == u"scan" ? o.code : o.number);
                const double c0 = cpuMs();
                t.restart();
                marks.start();
                if (o.kase == u"scan")
                    window.CYIDKeyPress();
                else
                    window.CYNOKeyPress();
                settle();
                marks.end();
                times.push_back(t.nsecsElapsed() / 1e6);
                cpu.push_back(cpuMs() - c0);
                rows = products->recordCount();
            }
        }
        std::printf("first_ms=%.4f median_ms=%.4f median_cpu_ms=%.4f rows=%d\n", times.front(),
                    median(times), median(cpu), rows);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 3;
    }
    return 0;
}
