#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vorn {

// The database server's procedures and functions, one implementation per engine where the
// engines differ. Every routine runs on the query (and so the connection and transaction)
// that the caller passes.
class Server
{
public:
    virtual ~Server() = default;

    // The server of the engine behind a connection (stateless, lives for the process).
    // Throws DbError for a connection without an engine.
    static Server &of(Connection &connection);
    static Server &of(Query &query);

    // Puts `server` in the place of an engine's own implementation (nullptr restores it) and
    // returns what was there. Only for tests that need a procedure to answer what the real
    // one never does.
    static Server *replace(Engine engine, Server *server);

    // Get_SY_MaxBH: leaves `query` open on a result whose first row's column MaxBH holds a
    // new number of the series (prefix, table); no row when the table is not a known series.
    // Drawn inside the caller's transaction, so a rollback gives the number back.
    virtual void getMaxBH(Query &query, const QString &prefix, const QString &tableName, int number,
                          int flag) = 0;
    // A new number of the series as getMaxBH gives it, trimmed; empty when the table is not a
    // known series or the procedure gave no number. This one reads getMaxBH's row; an engine
    // that draws with statements of its own answers the number without a result to read, and
    // leaves `query` closed.
    virtual QString drawNumber(Query &query, const QString &prefix, const QString &tableName,
                               int number, int flag);
    // `count` new numbers of the series at once, in the order that `count` calls of getMaxBH
    // would give them, inside the caller's transaction; empty when the table is not a known
    // series. This one draws them one by one; an engine may take the block in one step.
    virtual QStringList getMaxBHBlock(Query &query, const QString &prefix, const QString &tableName,
                                      int number, int count);

    // P_Select_CP_YDang: PState 0 = products of category CYType, 1 = scanned code, 2 = product
    // number pattern. Leaves `query` open on the rows (CP_YDang columns and CPName).
    virtual void selectProducts(Query &query, const QString &code, int pState,
                                const QString &cyType) = 0;

    // P_Select_Get_CP_YDang: PState 0 = lines dated from begDate up to endDate ("yyyy-MM-dd"),
    // 3 = the lines of document ckid. Leaves `query` open on the rows.
    virtual void selectSampleTakings(Query &query, const QString &ckid, const QString &begDate,
                                     const QString &endDate, int pState) = 0;

    // Sets `query` to the statement that yields one row with the date-time column dt.
    virtual void prepareServerClock(Query &query) = 0;
    // The same clock as an expression, for a statement that stamps a row with it instead of
    // reading the time in a statement of its own first; empty when the clock can only be read
    // on its own (the caller then does that).
    virtual QString clockExpression() const { return QString(); }
};

// Pinyin initials of a text, the same on every engine (全棉府绸 -> QMFC).
QString pinyinInitialsOf(const QString &text);

// The ORDER BY clause of the category tree, "order by CPLevel, <CPOrder missing first>,
// CPOrder, CPName": categories without CPOrder sort before their ordered siblings on every
// engine (PostgreSQL would put NULLs last), written so that SQLite, PostgreSQL and SQL Server
// all read it.
QString categoryTreeOrderBy();

} // namespace vorn
