#pragma once

#include "Server.h"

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
    QStringList getMaxBHBlock(Query &query, const QString &prefix, const QString &tableName,
                              int number, int count) override;
    void selectProducts(Query &query, const QString &code, int pState,
                        const QString &cyType) override;
    void selectSampleTakings(Query &query, const QString &ckid, const QString &begDate,
                             const QString &endDate, int pState) override;
    void prepareServerClock(Query &query) override;

protected:
    // A statement yielding one row whose first column is the server's date as yyMMdd text.
    virtual QString todayStatement() const = 0;
    // A statement yielding one row with the date-time column dt.
    virtual QString clockStatement() const = 0;
    // The pattern match of product numbers; without regard to case on every engine.
    virtual QString likeOperator() const = 0;
    // The value bound for "from the start of this day" against a date-time column.
    virtual QVariant startOfDay(const QDate &day) const = 0;

private:
    // `count` numbers of the series in the order of their sequence, none already in its table.
    QStringList drawNumbers(Connection &connection, const SerialSeries &series, int width,
                            int count);
};

} // namespace vorn
