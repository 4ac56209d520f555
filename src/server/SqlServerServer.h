#pragma once

#include "Server.h"

namespace vorn {

// The server's procedures on Microsoft SQL Server: the procedures of db/sqlserver/schema.sql,
// called with every argument bound as a parameter.
class SqlServerServer : public Server
{
public:
    void getMaxBH(Query &query, const QString &prefix, const QString &tableName, int number,
                  int flag) override;
    void selectProducts(Query &query, const QString &code, int pState,
                        const QString &cyType) override;
    void selectSampleTakings(Query &query, const QString &ckid, const QString &begDate,
                             const QString &endDate, int pState) override;
    void prepareServerClock(Query &query) override;
    QString clockExpression() const override;
};

} // namespace vorn
