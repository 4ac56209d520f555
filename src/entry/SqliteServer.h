#pragma once

#include "StatementServer.h"

namespace vorn {

// The server's procedures on the embedded SQLite file. Dates are ISO text in the local time
// of the machine, which is the server's clock here.
class SqliteServer : public StatementServer
{
public:
    // Registers getPinYin(text) on an open SQLite connection; throws DbError otherwise.
    static void registerFunctions(Connection &connection);

protected:
    QString todayStatement() const override;
    QString clockStatement() const override;
    QString likeOperator() const override;
    QVariant startOfDay(const QDate &day) const override;
};

} // namespace vorn
