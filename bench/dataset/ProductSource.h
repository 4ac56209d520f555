#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace vorn::bench {

// The product rows both sides of the dataset benchmarks read: the demo archive's 100,000
// products in a SQLite file made by vorn-demo-data, fetched with the archive window's own
// select (every CP_YDang column and the category name) without its category condition, so
// that all of them come back.
constexpr int kProductRows = 100000;

// $VORN_DATASET_BENCH_DB, else products.db beside the benchmark program (run.sh makes it).
QString productDatabasePath();

QString productSelectSql();

// Opens the file on `connection`; on failure (no file, not exactly kProductRows products)
// prints why and leaves the process, because a figure over other data would mislead.
void openProducts(Connection &connection);

// The floor: a plain forward-only QSqlQuery over the same select, every value of every row
// read once and dropped. Returns the number of rows read.
int readEveryValue(const Connection &connection);

} // namespace vorn::bench
