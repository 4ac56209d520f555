#include "SerialNumbers.h"

#include "platform/db/DbError.h"
#include "server/Server.h"

#include <exception>
#include <stdexcept>

namespace vorn {

namespace {

StoreFailure noNumber(const QString &shownPrefix, const std::exception *cause = nullptr)
{
    return StoreFailure::of(StoreFailure::Kind::SerialNumber,
                            QStringLiteral("无法生成流水号(") + shownPrefix + QLatin1Char(')'),
                            cause);
}

// A database that cannot be written, is busy or damaged is no fault of the numbering: the
// caller reports that cause instead of blaming the serial numbers. (A closed connection is
// the numbering's own failure, reported as such.)
void throwTroubleOfTheDatabase(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        if (db->failure() == DbFailure::ReadOnly || db->failure() == DbFailure::Busy ||
            db->failure() == DbFailure::Corrupt)
            throw;
    }
}

StoreResult<QString> drawSerialNumber(Query &query, const QString &shownPrefix,
                                      const QString &prefix, const QString &tableName, int number,
                                      int flag)
{
    StoreResult<QString> drawn;
    try {
        query.close();
        query.clearSql();
        drawn.value = Server::of(query).drawNumber(query, prefix, tableName, number, flag);
    } catch (const std::exception &e) {
        throwTroubleOfTheDatabase(e);
        return {QString(), noNumber(shownPrefix, &e)};
    }
    if (drawn.value.isEmpty())
        drawn.failure = noNumber(shownPrefix);
    return drawn;
}

} // namespace

StoreResult<QStringList> GetSerialNumbers(Query &query, const QString &prefix,
                                          const QString &tableName, int number, int count)
{
    if (count <= 0)
        return {};
    StoreResult<QStringList> drawn;
    try {
        query.close();
        query.clearSql();
        drawn.value = Server::of(query).getMaxBHBlock(query, prefix.trimmed(), tableName.trimmed(),
                                                      number, count);
    } catch (const std::exception &e) {
        return {QStringList(), noNumber(prefix, &e)};
    }
    if (drawn.value.size() != count)
        return {QStringList(), noNumber(prefix)};
    return drawn;
}

namespace {

// The clock's dt as a date-time: a date-time column on servers, ISO text on SQLite.
QDateTime readServerClock(Query &query)
{
    query.close();
    query.clearSql();
    Server::of(query).prepareServerClock(query);
    query.open();
    if (query.isEmpty())
        throw std::runtime_error("the server's clock gave no row");
    query.first();
    const QVariant v = query.fieldValue(u"dt");
    QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        throw std::runtime_error("the server's clock gave no date-time");
    query.close();
    query.clearSql();
    return dt;
}

StoreResult<QDateTime> clockFailure(Query &query, const std::exception &cause)
{
    try {
        query.close();
        query.clearSql();
    } catch (const std::exception &) {
        // The clock's own failure is what the user needs to hear of.
    }
    return {QDateTime(), StoreFailure::of(StoreFailure::Kind::ServerDate,
                                          QStringLiteral("获取当前日期发生错误!"), &cause)};
}

} // namespace

StoreResult<QString> GetSerialNumber(Query &query, const QString &prefix, const QString &tableName,
                                     int number, int flag)
{
    return drawSerialNumber(query, prefix, prefix.trimmed(), tableName.trimmed(), number, flag);
}

StoreResult<QString> GetSerialNumber10(Query &query, const QString &prefix,
                                       const QString &tableName, int number, int flag)
{
    return drawSerialNumber(query, prefix, prefix, tableName, number, flag);
}

StoreResult<QDateTime> GetServerDate(Query &query)
{
    try {
        // Only the date counts: the time of day is dropped, never rounded into the next day.
        return {QDateTime(readServerClock(query).date(), QTime(0, 0)), {}};
    } catch (const std::exception &e) {
        return clockFailure(query, e);
    }
}

StoreResult<QDateTime> GetServerDateTime(Query &query)
{
    try {
        return {readServerClock(query), {}};
    } catch (const std::exception &e) {
        return clockFailure(query, e);
    }
}

} // namespace vorn
