#include "StockStore.h"

#include "common/SerialNumbers.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "server/Schema.h"
#include "server/Server.h"

namespace vorn {

namespace {

const QString &stockIn()
{
    static const QString s = QStringLiteral("入库");
    return s;
}

// The time of the server's clock for Edittime; no time, no write.
QDateTime serverTime(Query &cmd)
{
    const auto now = GetServerDateTime(cmd);
    if (!now.ok())
        throw StoreError(QStringLiteral("The server's clock gave no time"), now.failure);
    return now.value;
}

// Readies `cmd` as "update CK_YP_CR set <sets>,Edittime=<the server's time> where
// CRID=:CRID": the server's clock is written into the statement itself where the engine has it
// as an expression, which spares a round trip for reading it first; else it is read here and
// bound, and the caller wants a transaction around both. Binds nothing else: setSql drops
// earlier values.
void prepareStampedUpdate(Connection *connection, Query &cmd, const QString &sets)
{
    const QString clock = Server::of(*connection).clockExpression();
    const QString stamp = clock.isEmpty() ? QStringLiteral(":Edittime") : clock;
    const QDateTime now = clock.isEmpty() ? serverTime(cmd) : QDateTime();
    cmd.setSql(
        QStringLiteral("update CK_YP_CR set %1,Edittime=%2 where CRID=:CRID").arg(sets, stamp));
    if (clock.isEmpty())
        cmd.bindValue(QStringLiteral(":Edittime"), now);
}

} // namespace

StockStore::StockStore(Connection *connection) : m_connection(connection) {}

int StockStore::signOf(const QString &direction)
{
    return direction.trimmed() == stockIn() ? 1 : -1;
}

ColumnValue StockStore::readQuantity(const QString &text, const QString &caption)
{
    const ColumnCapacity column =
        Schema::capacity(QStringLiteral("CK_YP_CR"), QStringLiteral("CRQty"));
    const ParsedNumber read = parseNumber(text, column);
    if (read.status == ParsedNumber::Status::Empty)
        return {0.0, QString()};
    if (read.status == ParsedNumber::Status::OutOfRange)
        return {QVariant(), numberRefusalText(read, caption, column)};
    // The sign of a movement is its direction's: a quantity itself is never below zero.
    if (!read.ok() || read.value.toDouble() < 0)
        return {QVariant(), QStringLiteral("数量必须是不小于0的数字！")};
    return {read.value, QString()};
}

void StockStore::selectMovements(Query &movements, const QString &sampleId,
                                 const QString &direction, const QDate &from, const QDate &to)
{
    movements.setFiltered(false);
    movements.close();
    movements.clearSql();
    movements.addSql(QStringLiteral(" select A.*,B.CYName,B.CYSpec,B.KCUnit from CK_YP_CR A"));
    movements.addSql(QStringLiteral(" inner join CP_YDang B on A.CYID=B.CYID"));
    movements.addSql(QStringLiteral(" where A.CYID=:CYID"));
    movements.addSql(QStringLiteral(" and A.CRType=:CRType"));
    // The end day counts whole: everything before the day after it.
    movements.addSql(QStringLiteral("and A.CRTime>=:begdate and A.CRTime<:Enddate"));
    movements.bindValue(QStringLiteral(":CYID"), sampleId.trimmed());
    movements.bindValue(QStringLiteral(":CRType"), direction.trimmed());
    movements.bindValue(QStringLiteral(":begdate"), from);
    movements.bindValue(QStringLiteral(":Enddate"), to.addDays(1));
    movements.open();
}

void StockStore::lockSample(const QString &sampleId)
{
    Query lock(m_connection);
    lock.setSql(QStringLiteral("update CP_YDang set KCQty=KCQty where CYID=:CYID"));
    lock.bindValue(QStringLiteral(":CYID"), sampleId.trimmed());
    lock.execSql();
}

void StockStore::recompute(const QString &sampleId)
{
    // The total is checked before it is written: a column too small for it would hold NULL
    // (SQLite keeps a number of its own) or fail in the engine's words.
    Query total(m_connection);
    total.setSql(QStringLiteral("select coalesce(sum(CRQty*CRFlag),0) as Total from CK_YP_CR "
                                "where CYID=:CYID"));
    total.bindValue(QStringLiteral(":CYID"), sampleId.trimmed());
    total.open();
    const ColumnCapacity column =
        Schema::capacity(QStringLiteral("CP_YDang"), QStringLiteral("KCQty"));
    const QString refusal = numberRefusalText(numberForColumn(total.fieldNumber(u"Total"), column),
                                              QStringLiteral("库存数量"), column);
    if (!refusal.isEmpty())
        throw DbError(refusal);
    Query cmd(m_connection);
    cmd.setSql(QStringLiteral("update CP_YDang set KCQty=(select coalesce(sum(CRQty*CRFlag),0) "
                              "from CK_YP_CR A where A.CYID=CP_YDang.CYID)"));
    cmd.addSql(QStringLiteral(" where CYID=:CYID"));
    cmd.bindValue(QStringLiteral(":CYID"), sampleId.trimmed());
    cmd.execSql();
}

StockStore::Added StockStore::add(const QString &sampleId, const QString &direction,
                                  const QString &operatorName,
                                  const std::function<StoreFailure(Query &row)> &copyBack)
{
    Added added;
    try {
        m_connection->withTransaction([&] {
            lockSample(sampleId);
            Query row(m_connection);
            const auto drawn =
                GetSerialNumber(row, QStringLiteral("RK"), QStringLiteral("CK_YP_CR"), 4, 1);
            if (!drawn.ok())
                throw StoreRefusal<AddResult>{AddResult::NoNumber, drawn.failure};
            const QString number = drawn.value;
            row.close();
            row.setSql(QStringLiteral("select * from CK_YP_CR where 1<>1"));
            row.open();
            row.append();
            row.setFieldValue(u"CYID", sampleId.trimmed());
            row.setFieldValue(u"CRID", number);
            if (copyBack) {
                if (const StoreFailure copied = copyBack(row); copied.failed())
                    throw StoreRefusal<AddResult>{AddResult::Failed, copied};
            }
            row.setFieldValue(u"Filler", operatorName.trimmed());
            row.setFieldValue(u"CRType", direction.trimmed());
            row.setFieldValue(u"CRFlag", signOf(direction));
            row.post();
            recompute(sampleId);
            added.movementId = number;
        });
    } catch (const StoreRefusal<AddResult> &refusal) {
        return {refusal.reason, {}, refusal.failure};
    } catch (const std::exception &e) {
        return {AddResult::Failed, {}, StoreFailure::of(e)};
    }
    added.result = AddResult::Added;
    return added;
}

bool StockStore::setDate(const QString &movementId, const QDate &date, const QString &operatorName)
{
    const auto write = [&] {
        Query cmd(m_connection);
        prepareStampedUpdate(m_connection, cmd, QStringLiteral("CRTime=:CRTime,Editer=:Editer"));
        cmd.bindValue(QStringLiteral(":CRTime"),
                      date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>()));
        cmd.bindValue(QStringLiteral(":Editer"), operatorName.trimmed());
        cmd.bindValue(QStringLiteral(":CRID"), movementId.trimmed());
        cmd.execSql();
        return cmd.numRowsAffected() > 0;
    };
    // One statement is a transaction of its own: a date is one round trip to the server. A
    // clock read on its own needs a transaction around both.
    if (!Server::of(*m_connection).clockExpression().isEmpty())
        return write();
    bool found = false;
    m_connection->withTransaction([&] { found = write(); });
    return found;
}

bool StockStore::setQuantity(const QString &movementId, const QString &sampleId, double quantity,
                             const QString &operatorName)
{
    bool found = false;
    m_connection->withTransaction([&] {
        lockSample(sampleId);
        Query cmd(m_connection);
        prepareStampedUpdate(m_connection, cmd, QStringLiteral("CRQty=:CRQty,Editer=:Editer"));
        cmd.bindValue(QStringLiteral(":CRQty"), quantity);
        cmd.bindValue(QStringLiteral(":Editer"), operatorName.trimmed());
        cmd.bindValue(QStringLiteral(":CRID"), movementId.trimmed());
        cmd.execSql();
        found = cmd.numRowsAffected() > 0;
        // Nothing changed, so the stock total stands as it is.
        if (found)
            recompute(sampleId);
    });
    return found;
}

void StockStore::remove(const QString &movementId, const QString &sampleId)
{
    m_connection->withTransaction([&] {
        lockSample(sampleId);
        Query cmd(m_connection);
        cmd.setSql(QStringLiteral("delete from CK_YP_CR where CRID=:CRID"));
        cmd.bindValue(QStringLiteral(":CRID"), movementId.trimmed());
        cmd.execSql();
        recompute(sampleId);
    });
}

int StockStore::removeUndated(const QStringList &movementIds, const QString &sampleId)
{
    int removed = 0;
    if (movementIds.isEmpty())
        return removed;
    m_connection->withTransaction([&] {
        lockSample(sampleId);
        Query cmd(m_connection);
        // Dated meanwhile, the movement is a booking and stays.
        cmd.setSql(QStringLiteral("delete from CK_YP_CR where CRID=:CRID and CYID=:CYID "
                                  "and CRTime is null"));
        for (const QString &id : movementIds) {
            cmd.bindValue(QStringLiteral(":CRID"), id.trimmed());
            cmd.bindValue(QStringLiteral(":CYID"), sampleId.trimmed());
            cmd.execSql();
            removed += cmd.numRowsAffected();
        }
        // A quantity on a removed row must not stay in the stock total.
        recompute(sampleId);
    });
    return removed;
}

QVariant StockStore::quantityOf(const QString &movementId)
{
    Query q(m_connection);
    q.setSql(QStringLiteral("select CRQty from CK_YP_CR where CRID=:CRID"));
    q.bindValue(QStringLiteral(":CRID"), movementId.trimmed());
    q.open();
    if (q.isEmpty() || q.fieldIsNull(u"CRQty"))
        return QVariant();
    return q.fieldValue(u"CRQty");
}

} // namespace vorn
