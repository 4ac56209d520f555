#pragma once

#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vorn {

// New keys and document numbers from the server's procedure Get_SY_MaxBH. Prefix and table
// name are trimmed, then sent as bound values (so a quote inside reaches the server as it
// is); number (3 or 4) and flag (1) go as they are. On success serialNo holds the trimmed
// MaxBH of the first row and the result is true; the query stays open on the procedure's
// result. When there is no row serialNo keeps the caller's value; a blank MaxBH counts as
// none. A failure shows "无法生成流水号(" + prefix + ")" (prefix as passed) with the title
// "提示信息" and returns false. Database errors are caught and reported the same way.
bool GetSerialNumber(Query &query, QString &serialNo, const QString &prefix,
                     const QString &tableName, int number, int flag);

// `count` new keys of one series at once, as `count` calls of GetSerialNumber would give them
// (a document's line keys, drawn in one step inside the save's transaction). False, with the
// same message, when the series gives fewer; serialNos is then empty.
bool GetSerialNumbers(Query &query, QStringList &serialNos, const QString &prefix,
                      const QString &tableName, int number, int count);

// The item dictionary's twin: the same, but prefix and table name are sent untrimmed.
bool GetSerialNumber10(Query &query, QString &serialNo, const QString &prefix,
                       const QString &tableName, int number, int flag);

// The server's current date with the time of day 00:00 (the day the server's clock shows,
// also late in the evening). After a failure: the message "获取当前日期发生错误!" (title
// "提示信息", OK button) and a null QDateTime, which date boxes show as empty. The query is
// left closed with an empty statement either way.
QDateTime GetServerDate(Query &query);

// The server's current date and time; the same message and null value after a failure.
QDateTime GetServerDateTime(Query &query);

} // namespace vorn
