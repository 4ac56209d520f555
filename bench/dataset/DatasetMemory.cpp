// What holding the 100,000 fetched products costs, one variant per process so that neither
// inherits the other's heap:
//   bench_dataset_memory ours   Query::open() + CreateWorkingDataset + FillWorkingDataset
//   bench_dataset_memory peer   a table model with a QVector<QVariant> per row
// Both read the same select from the same SQLite file. Before the load the select is read
// once (the floor pass), so SQLite's page cache and the driver's buffers are already there
// and count for neither side. Printed as one line of JSON:
//   heldBytes   heap in use after the load minus before (mallinfo2: arena + mmapped blocks)
//   rssBytes    resident set after minus before
//   peakBytes   highest resident set during the load minus before (VmHWM, reset first)
//   reportedBytes  what the structures themselves count (ours: RowStore + WorkingDataset)
#include "PeerTableModel.h"
#include "ProductSource.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <unistd.h>

using namespace vorn;
using namespace vorn::bench;

namespace {

qint64 heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return qint64(mi.uordblks + mi.hblkhd);
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

qint64 peakResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// From here on VmHWM is the highest resident set since now (Linux 4.0 and later).
bool resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString variant = app.arguments().value(1);
    if (variant != QLatin1String("ours") && variant != QLatin1String("peer")) {
        std::fprintf(stderr, "usage: bench_dataset_memory ours|peer\n");
        return 2;
    }
    Connection connection;
    openProducts(connection);
    readEveryValue(connection);

    const qint64 heapBefore = heapInUse();
    const qint64 rssBefore = residentBytes();
    if (!resetPeakResident()) {
        std::fprintf(stderr, "cannot reset the peak resident set\n");
        return 1;
    }

    // Kept alive until the figures are taken.
    std::unique_ptr<Query> query;
    std::unique_ptr<WorkingDataset> cds;
    std::unique_ptr<PeerTableModel> model;
    int rows = 0;
    qint64 reported = 0;
    if (variant == QLatin1String("ours")) {
        query = std::make_unique<Query>(&connection);
        cds = std::make_unique<WorkingDataset>();
        query->setSql(productSelectSql());
        query->open();
        CreateWorkingDataset(*query, *cds);
        FillWorkingDataset(*query, *cds);
        rows = cds->recordCount();
        reported = qint64(query->store()->memoryUsed() + cds->memoryUsed());
    } else {
        model = std::make_unique<PeerTableModel>();
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        q.exec(productSelectSql());
        model->load(q);
        rows = model->rowCount();
    }

    const qint64 heapAfter = heapInUse();
    const qint64 rssAfter = residentBytes();
    const qint64 peak = peakResidentBytes();
    std::printf("{\"variant\": \"%s\", \"rows\": %d, \"heldBytes\": %lld, \"rssBytes\": %lld, "
                "\"peakBytes\": %lld, \"reportedBytes\": %lld}\n",
                qPrintable(variant), rows, heapAfter - heapBefore, rssAfter - rssBefore,
                peak - rssBefore, reported);
    return rows == kProductRows ? 0 : 1;
}
