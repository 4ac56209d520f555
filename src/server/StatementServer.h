#pragma once

#include "Server.h"

#include <QSet>

namespace vorn {

class SerialSeries;

// The server's procedures as plain statements run from the module, for engines that have no
// procedures of ours (SQLite) or where statements serve as well (PostgreSQL). Subclasses give
// the few phrases in which the engines differ.
class StatementServer : public Server
{
public:
    void getMaxBH(Query &query, const QString &prefix, const QString &tableName, int number,
                  int flag) override;
    QString drawNumber(Query &query, const QString &prefix, const QString &tableName, int number,
                       int flag) override;
    QStringList getMaxBHBlock(Query &query, const QString &prefix, const QString &tableName,
                              int number, int count) override;
    void selectProducts(Query &query, const QString &code, int pState,
                        const QString &cyType) override;
    void selectSampleTakings(Query &query, const QString &ckid, const QString &begDate,
                             const QString &endDate, int pState) override;
    void prepareServerClock(Query &query) override;
    QString clockExpression() const override = 0;

protected:
    // An expression of the server's date as yyMMdd text.
    virtual QString todayExpression() const = 0;
    // The draw of `:Wanted` numbers of the series (:Prefix, :TableName) from its counter: one
    // row of the day (yyMMdd) and the last sequence taken. An engine may answer in the same
    // statement which of the drawn numbers are in the series' table already (drawFindsTaken):
    // then one row per such number in a third column (NULL when there is none), with
    // :Prefix2, :Wanted2 and :Width bound as well.
    virtual QString drawStatement(const SerialSeries &series) const;
    virtual bool drawFindsTaken() const;
    // The counter's part of it: the same on every engine but for the date.
    QString counterStatement() const;
    // The pattern match of product numbers; without regard to case on every engine.
    virtual QString likeOperator() const = 0;
    // The value bound for "from the start of this day" against a date-time column.
    virtual QVariant startOfDay(const QDate &day) const = 0;

private:
    // `count` numbers of the series in the order of their sequence, none already in its table.
    QStringList drawNumbers(Connection &connection, const SerialSeries &series, int width,
                            int count);
    // Which of the drawn numbers are in the series' table already.
    static QSet<QString> takenNumbers(Connection &connection, const SerialSeries &series,
                                      const QStringList &drawn);
};

} // namespace vorn
