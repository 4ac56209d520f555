/*
 * Runs each routine as an exec of the stored procedure of the same name, binds every argument by
 * name, and leaves the query open on the procedure's result. The clock is getDate():
 * prepareServerClock only sets the statement, and clockExpression lets a caller put it inside its
 * own statement.
 */
#include "SqlServerServer.h"

namespace vorn {

void SqlServerServer::getMaxBH(Query &query, const QString &prefix, const QString &tableName,
                               int number, int flag)
{
    // Closing first lets the caller reuse one query after an earlier result.
    query.close();
    // exec passes these arguments by position, so their order must follow the procedure's
    // parameter list.
    query.setSql(QStringLiteral("exec Get_SY_MaxBH :Prefix,:TableName,:Number,:Flag"));
    query.bindValue(QStringLiteral(":Prefix"), prefix);
    query.bindValue(QStringLiteral(":TableName"), tableName);
    query.bindValue(QStringLiteral(":Number"), number);
    query.bindValue(QStringLiteral(":Flag"), flag);
    query.open();
}

void SqlServerServer::selectProducts(Query &query, const QString &code, int pState,
                                     const QString &cyType)
{
    query.close();
    query.setSql(QStringLiteral("exec P_Select_CP_YDang :Code,:PState,:CYType"));
    query.bindValue(QStringLiteral(":Code"), code);
    query.bindValue(QStringLiteral(":PState"), pState);
    query.bindValue(QStringLiteral(":CYType"), cyType);
    query.open();
}

void SqlServerServer::selectSampleTakings(Query &query, const QString &ckid, const QString &begDate,
                                          const QString &endDate, int pState)
{
    query.close();
    // The placeholder is spelt :Begdate both here and in its bind; the two must stay alike.
    query.setSql(QStringLiteral("exec P_Select_Get_CP_YDang :CKID,:Begdate,:EndDate,:PState"));
    query.bindValue(QStringLiteral(":CKID"), ckid);
    query.bindValue(QStringLiteral(":Begdate"), begDate);
    query.bindValue(QStringLiteral(":EndDate"), endDate);
    query.bindValue(QStringLiteral(":PState"), pState);
    query.open();
}

void SqlServerServer::prepareServerClock(Query &query)
{
    query.close();
    query.setSql(QStringLiteral("select getDate()as dt"));
}

QString SqlServerServer::clockExpression() const
{
    return QStringLiteral("getDate()");
}

} // namespace vorn
