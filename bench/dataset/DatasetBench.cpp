// Fetching 100,000 products (the demo archive's, every column of the archive window's select)
// and rebuilding the working dataset from them, the way every window does after a fetch:
// Query::open() into the column store, then CreateWorkingDataset + FillWorkingDataset.
// The floor is what any reader of the result has to pay: a plain forward-only QSqlQuery
// stepping through the same select and reading every value once. The usual way to hold the
// rows for a grid (a QVector<QVariant> per row in a table model) is timed for comparison.
//
// Each case runs once per repetition (one fetch is long enough to time), so run.sh asks for
// several repetitions, interleaved, and reports medians. Memory is measured by
// bench_dataset_memory, one process per variant.
#include "PeerTableModel.h"
#include "ProductSource.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <memory>

using namespace vorn;
using namespace vorn::bench;

namespace {

void reportRows(benchmark::State &state, int rows)
{
    if (rows != kProductRows)
        state.SkipWithError("not every product came back");
    state.counters[QStringLiteral("rows").toStdString()] = rows;
}

void oursOpenAndRebuild(benchmark::State &state, Connection *connection)
{
    for (auto _ : state) {
        auto query = std::make_unique<Query>(connection);
        auto cds = std::make_unique<WorkingDataset>();
        query->setSql(productSelectSql());
        query->open();
        CreateWorkingDataset(*query, *cds);
        FillWorkingDataset(*query, *cds);
        const int rows = cds->recordCount();
        // Giving back 100,000 rows is not part of fetching them.
        state.PauseTiming();
        cds.reset();
        query.reset();
        reportRows(state, rows);
        state.ResumeTiming();
    }
}

// The fetch alone, to tell the column store's cost from the rebuild's.
void oursOpenOnly(benchmark::State &state, Connection *connection)
{
    for (auto _ : state) {
        auto query = std::make_unique<Query>(connection);
        query->setSql(productSelectSql());
        query->open();
        const int rows = query->recordCount();
        state.PauseTiming();
        query.reset();
        reportRows(state, rows);
        state.ResumeTiming();
    }
}

void floorForwardOnlyRead(benchmark::State &state, Connection *connection)
{
    for (auto _ : state) {
        const int rows = readEveryValue(*connection);
        state.PauseTiming();
        reportRows(state, rows);
        state.ResumeTiming();
    }
}

void peerTableModelLoad(benchmark::State &state, Connection *connection)
{
    for (auto _ : state) {
        auto model = std::make_unique<PeerTableModel>();
        QSqlQuery q(connection->database());
        q.setForwardOnly(true);
        if (!q.exec(productSelectSql())) {
            state.SkipWithError(q.lastError().text().toStdString().c_str());
            break;
        }
        model->load(q);
        const int rows = model->rowCount();
        state.PauseTiming();
        model.reset();
        reportRows(state, rows);
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Connection connection;
    openProducts(connection);

    const auto add = [&](const char *name, void (*fn)(benchmark::State &, Connection *)) {
        benchmark::RegisterBenchmark(name, fn, &connection)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    add("oursOpenAndRebuild", oursOpenAndRebuild);
    add("oursOpenOnly", oursOpenOnly);
    add("floorForwardOnlyRead", floorForwardOnlyRead);
    add("peerTableModelLoad", peerTableModelLoad);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
