#include "SerialNumbers.h"

#include "platform/db/DbError.h"
#include "platform/ui/Messages.h"
#include "server/Server.h"

#include <exception>
#include <stdexcept>

namespace vorn {

namespace {

const QString &helperTitle()
{
    static const QString t = QStringLiteral("提示信息");
    return t;
}

bool drawSerialNumber(Query &query, QString &serialNo, const QString &shownPrefix,
                      const QString &prefix, const QString &tableName, int number, int flag)
{
    bool result = false;
    try {
        query.close();
        query.clearSql();
        Server::of(query).getMaxBH(query, prefix, tableName, number, flag);
        if (!query.isEmpty()) {
            query.first();
            serialNo = query.fieldText(u"MaxBH").trimmed();
            result = !serialNo.isEmpty();
        }
    } catch (const DbError &e) {
        // A database that cannot be written, is busy or damaged is no fault of the numbering:
        // the caller reports that cause instead of blaming the serial numbers. (A closed
        // connection is this routine's own failure, reported as such.)
        if (e.failure() == DbFailure::ReadOnly || e.failure() == DbFailure::Busy ||
            e.failure() == DbFailure::Corrupt)
            throw;
        result = false;
    } catch (const std::exception &) {
        result = false;
    }
    if (!result) {
        Messages::information(helperTitle(),
                              QStringLiteral("无法生成流水号(") + shownPrefix + QLatin1Char(')'));
    }
    return result;
}

} // namespace

bool GetSerialNumbers(Query &query, QStringList &serialNos, const QString &prefix,
                      const QString &tableName, int number, int count)
{
    serialNos.clear();
    if (count <= 0)
        return true;
    try {
        query.close();
        query.clearSql();
        serialNos = Server::of(query).getMaxBHBlock(query, prefix.trimmed(), tableName.trimmed(),
                                                    number, count);
    } catch (const std::exception &) {
        serialNos.clear();
    }
    if (serialNos.size() == count)
        return true;
    serialNos.clear();
    Messages::information(helperTitle(),
                          QStringLiteral("无法生成流水号(") + prefix + QLatin1Char(')'));
    return false;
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

void reportClockFailure(Query &query)
{
    try {
        query.close();
        query.clearSql();
    } catch (const std::exception &) {
        // The message below is what the user needs to see.
    }
    Messages::show(MsgIcon::None, helperTitle(), QStringLiteral("获取当前日期发生错误!"),
                   MsgButtons::Ok);
}

} // namespace

bool GetSerialNumber(Query &query, QString &serialNo, const QString &prefix,
                     const QString &tableName, int number, int flag)
{
    return drawSerialNumber(query, serialNo, prefix, prefix.trimmed(), tableName.trimmed(), number,
                            flag);
}

bool GetSerialNumber10(Query &query, QString &serialNo, const QString &prefix,
                       const QString &tableName, int number, int flag)
{
    return drawSerialNumber(query, serialNo, prefix, prefix, tableName, number, flag);
}

QDateTime GetServerDate(Query &query)
{
    try {
        // Only the date counts: the time of day is dropped, never rounded into the next day.
        return QDateTime(readServerClock(query).date(), QTime(0, 0));
    } catch (const std::exception &) {
        reportClockFailure(query);
        return QDateTime();
    }
}

QDateTime GetServerDateTime(Query &query)
{
    try {
        return readServerClock(query);
    } catch (const std::exception &) {
        reportClockFailure(query);
        return QDateTime();
    }
}

} // namespace vorn
