#pragma once

#include "StoreFailure.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vorn {

// New keys and document numbers from the server's procedure Get_SY_MaxBH, and the server's
// clock. These routines run inside a caller's transaction and show nothing: a failure comes
// back as a StoreFailure in the routine's own words, which the window shows (title
// "提示信息") once the caller has rolled back, before its own message.

// Prefix and table name are trimmed, then sent as bound values (so a quote inside reaches the
// server as it is); number (3 or 4) and flag (1) go as they are. The value is the trimmed
// MaxBH of the procedure's first row; where the module draws with statements of its own
// (PostgreSQL, SQLite) there is no row to read and the query is left closed. No row, a blank
// MaxBH or an error gives no value and the failure "无法生成流水号(" + prefix + ")" (prefix as
// passed). A database that cannot be written, is busy or damaged is no fault of the
// numbering: that DbError is thrown on, for the caller to report as its own failure.
StoreResult<QString> GetSerialNumber(Query &query, const QString &prefix, const QString &tableName,
                                     int number, int flag);

// `count` new keys of one series at once, as `count` calls of GetSerialNumber would give them
// (a document's line keys, drawn in one step inside the save's transaction). When the series
// gives fewer: no keys and the same failure.
StoreResult<QStringList> GetSerialNumbers(Query &query, const QString &prefix,
                                          const QString &tableName, int number, int count);

// The item dictionary's twin: the same, but prefix and table name are sent untrimmed.
StoreResult<QString> GetSerialNumber10(Query &query, const QString &prefix,
                                       const QString &tableName, int number, int flag);

// The server's current date with the time of day 00:00 (the day the server's clock shows,
// also late in the evening). After a failure: a null QDateTime, which date boxes show as
// empty, and the failure "获取当前日期发生错误!". The query is left closed with an empty
// statement either way.
StoreResult<QDateTime> GetServerDate(Query &query);

// The server's current date and time; the same after a failure.
StoreResult<QDateTime> GetServerDateTime(Query &query);

} // namespace vorn
