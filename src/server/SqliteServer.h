#pragma once

#include "StatementServer.h"

namespace vorn {

// The server's procedures on the embedded SQLite file. Dates are ISO text in the local time
// of the machine, which is the server's clock here.
class SqliteServer : public StatementServer
{
public:
    // The statements that set up a session the way the module wants it (also given to the
    // sqlite3 client when the benchmarks time the bare SQL).
    static QStringList sessionStatements();
    static void configureSession(Connection &connection);

    // Registers getPinYin(text) on an open SQLite connection; throws DbError otherwise.
    static void registerFunctions(Connection &connection);

protected:
    QString todayExpression() const override;
    QString clockExpression() const override;
    QString likeOperator() const override;
    QVariant startOfDay(const QDate &day) const override;
};

} // namespace vorn
