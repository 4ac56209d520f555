#include "StatementServer.h"

#include "SerialSeries.h"
#include "platform/db/DbError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace vorn {

namespace {

QString productSelect()
{
    return QStringLiteral("select A.*, B.CPName from CP_YDang A"
                          " left join CP_Type B on B.CPID = A.CYType");
}

} // namespace

QString StatementServer::counterStatement() const
{
    // One statement takes `wanted` numbers: it creates the series' counter on its first draw,
    // starts it again on a new day, and answers the day and the last sequence taken. The row
    // stays locked (PostgreSQL) or the write lock held (SQLite) until the transaction ends,
    // so no other session draws the same numbers, and a rollback puts the counter back.
    return QStringLiteral(
               "insert into SY_MaxBH (Prefix, TableName, BHDate, MaxNo)"
               " values (:Prefix, :TableName, %1, :Wanted)"
               " on conflict (Prefix, TableName) do update set"
               " MaxNo = case when SY_MaxBH.BHDate = excluded.BHDate then SY_MaxBH.MaxNo else 0 end"
               " + excluded.MaxNo, BHDate = excluded.BHDate"
               " returning BHDate, MaxNo")
        .arg(todayExpression());
}

QString StatementServer::drawStatement(const SerialSeries &) const
{
    return counterStatement();
}

bool StatementServer::drawFindsTaken() const
{
    return false;
}

QStringList StatementServer::drawNumbers(Connection &connection, const SerialSeries &series,
                                         int width, int count)
{
    // The statements are kept prepared on the connection: the windows draw numbers again and
    // again, and parsing them afresh for every draw was most of its time.
    auto kept = [&connection](const QString &sql) -> QSqlQuery & {
        return connection.prepared(sql).query;
    };
    auto runKept = [&connection](QSqlQuery &q) {
        if (!connection.run([&q] { return q.exec(); })) {
            const QSqlError why = q.lastError();
            connection.forgetPrepared(q.lastQuery());
            throw DbError(why);
        }
    };
    width = SerialSeries::clampWidth(width);
    QSqlQuery &draw = kept(drawStatement(series));
    QStringList numbers;
    while (numbers.size() < count) {
        const qint64 wanted = count - numbers.size();
        draw.bindValue(QStringLiteral(":Prefix"), series.prefix);
        draw.bindValue(QStringLiteral(":TableName"), series.table);
        draw.bindValue(QStringLiteral(":Wanted"), wanted);
        if (drawFindsTaken()) {
            draw.bindValue(QStringLiteral(":Prefix2"), series.prefix);
            draw.bindValue(QStringLiteral(":Wanted2"), wanted);
            draw.bindValue(QStringLiteral(":Width"), width);
        }
        runKept(draw);
        if (!draw.next())
            throw DbError(
                QStringLiteral("The serial-number counter of %1 gave no row").arg(series.table));
        const QString day = draw.value(0).toString();
        const qint64 last = draw.value(1).toLongLong();
        QSet<QString> taken;
        if (drawFindsTaken()) {
            do {
                if (!draw.isNull(2))
                    taken.insert(draw.value(2).toString());
            } while (draw.next());
        }
        draw.finish();
        QStringList drawn;
        for (qint64 sequence = last - wanted + 1; sequence <= last; ++sequence)
            drawn << SerialSeries::format(series.prefix, day, sequence, width);
        if (!drawFindsTaken())
            taken = takenNumbers(connection, series, drawn);
        // A number already in the table (written past the counter) is skipped, and the next
        // round draws as many more as were skipped.
        for (const QString &number : std::as_const(drawn))
            if (!taken.contains(number))
                numbers << number;
    }
    return numbers;
}

QSet<QString> StatementServer::takenNumbers(Connection &connection, const SerialSeries &series,
                                            const QStringList &drawn)
{
    // Asked a batch at a time: one statement for up to kBatch numbers instead of one per
    // number, each compared with the key column by the engine. A short batch repeats its last
    // number, so that one statement text serves every batch. Table and key column come from
    // the fixed list of series, never from the caller.
    constexpr int kBatch = 64;
    QStringList rows;
    for (int i = 0; i < kBatch; ++i)
        rows << QStringLiteral("(?)");
    const QString sql = QStringLiteral("select Drawn.column1 from (values %3) as Drawn"
                                       " where exists (select 1 from %1 where %2 = "
                                       "Drawn.column1)")
                            .arg(series.table, series.keyColumn, rows.join(QLatin1Char(',')));
    QSqlQuery &used = connection.prepared(sql).query;
    QSet<QString> taken;
    for (qsizetype from = 0; from < drawn.size(); from += kBatch) {
        for (int i = 0; i < kBatch; ++i)
            used.bindValue(i, drawn.at(std::min(from + i, drawn.size() - 1)));
        if (!connection.run([&used] { return used.exec(); })) {
            const QSqlError why = used.lastError();
            connection.forgetPrepared(sql);
            throw DbError(why);
        }
        while (used.next())
            taken.insert(used.value(0).toString());
        used.finish();
    }
    return taken;
}

QString StatementServer::drawNumber(Query &query, const QString &prefix, const QString &tableName,
                                    int number, int /*flag*/)
{
    if (!query.connection())
        throw DbError(QStringLiteral("The query has no connection"));
    query.close();
    const auto series = SerialSeries::find(prefix, tableName);
    if (!series)
        return {};
    return drawNumbers(*query.connection(), *series, number, 1).constFirst();
}

void StatementServer::getMaxBH(Query &query, const QString &prefix, const QString &tableName,
                               int number, int flag)
{
    const QString maxBH = drawNumber(query, prefix, tableName, number, flag);
    if (maxBH.isEmpty()) {
        query.setSql(QStringLiteral("select cast(null as varchar(30)) as MaxBH where 1 = 0"));
        query.open();
        return;
    }
    query.setSql(QStringLiteral("select cast(:MaxBH as varchar(30)) as MaxBH"));
    query.bindValue(QStringLiteral(":MaxBH"), maxBH);
    query.open();
}

QStringList StatementServer::getMaxBHBlock(Query &query, const QString &prefix,
                                           const QString &tableName, int number, int count)
{
    if (!query.connection())
        throw DbError(QStringLiteral("The query has no connection"));
    query.close();
    const auto series = SerialSeries::find(prefix, tableName);
    if (!series || count <= 0)
        return {};
    return drawNumbers(*query.connection(), *series, number, count);
}

void StatementServer::selectProducts(Query &query, const QString &code, int pState,
                                     const QString &cyType)
{
    query.close();
    switch (pState) {
    case 0:
        // A category lists the products of its whole sub-tree. UNION (not UNION ALL) stops
        // at a category already visited, so a parent loop in the data cannot run forever.
        // The categories come first in the FROM list: SQLite then fetches the products of
        // each through the CYType index and sorts them, instead of walking all products in
        // CYNo order (1.5 s instead of 2.9 s for 100,000 of 1,000,000).
        query.setSql(
            QStringLiteral("with recursive Sub (CPID) as ("
                           " select CPID from CP_Type where CPID = :CYType"
                           " union"
                           " select C.CPID from CP_Type C join Sub S on C.CPParent = S.CPID)"
                           " select A.*, B.CPName from Sub cross join CP_YDang A"
                           " left join CP_Type B on B.CPID = A.CYType"
                           " where A.CYType = Sub.CPID order by A.CYNo"));
        query.bindValue(QStringLiteral(":CYType"), cyType);
        break;
    case 1:
        query.setSql(productSelect() +
                     QStringLiteral(" where A.CYID = :Code or A.CYNo = :Code2 order by A.CYNo"));
        query.bindValue(QStringLiteral(":Code"), code);
        query.bindValue(QStringLiteral(":Code2"), code);
        break;
    case 2:
        query.setSql(productSelect() +
                     QStringLiteral(" where A.CYNo %1 :Code order by A.CYNo").arg(likeOperator()));
        query.bindValue(QStringLiteral(":Code"), code);
        break;
    default:
        query.setSql(productSelect() + QStringLiteral(" where 1 = 0"));
        break;
    }
    query.open();
}

void StatementServer::selectSampleTakings(Query &query, const QString &ckid, const QString &begDate,
                                          const QString &endDate, int pState)
{
    query.close();
    QString sql = QStringLiteral(
        "select A.*, B.CYNo, B.CYName, B.CYEName, B.CYSpec, B.CYCF, B.CYECF, B.CYMF, B.CYKZ,"
        " B.CYColor, B.CYColorEng, C.CPName"
        " from CP_YDang_KHGet A"
        " left join CP_YDang B on B.CYID = A.CYID"
        " left join CP_Type C on C.CPID = B.CYType");
    switch (pState) {
    case 0: {
        query.setSql(sql + QStringLiteral(" where A.CKDate >= :Begdate and A.CKDate < :EndDate"
                                          " order by A.CKNO, A.CKID"));
        // A text that is not a date binds as NULL and so matches nothing.
        query.bindValue(QStringLiteral(":Begdate"),
                        startOfDay(QDate::fromString(begDate.trimmed(), Qt::ISODate)));
        query.bindValue(QStringLiteral(":EndDate"),
                        startOfDay(QDate::fromString(endDate.trimmed(), Qt::ISODate)));
        break;
    }
    case 3:
        query.setSql(sql + QStringLiteral(" where A.CKNO = :CKID order by A.CKNO, A.CKID"));
        query.bindValue(QStringLiteral(":CKID"), ckid);
        break;
    default:
        query.setSql(sql + QStringLiteral(" where 1 = 0"));
        break;
    }
    query.open();
}

void StatementServer::prepareServerClock(Query &query)
{
    query.close();
    query.setSql(QStringLiteral("select %1 as dt").arg(clockExpression()));
}

} // namespace vorn
