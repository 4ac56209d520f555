#pragma once

#include "StatementServer.h"

#include <optional>

namespace vorn {

// The server's procedures on PostgreSQL. Date-times are TIMESTAMPTZ; the session's time zone
// is the client's (see setUpEngine), so the server's date is the client's day.
class PostgresServer : public StatementServer
{
public:
    // Sets the session's TimeZone to the client's zone, by name when the server knows it,
    // else as the current offset from UTC, and turns the plan compiler off. The connection's
    // own options already keep the server's notices ("relation already exists, skipping") off
    // the program's error output. Answers the schema's version (as
    // SchemaUpgrade::databaseVersion) when it could be read in the same statement.
    static std::optional<int> configureSession(Connection &connection);

protected:
    QString todayExpression() const override;
    QString drawStatement(const SerialSeries &series) const override;
    bool drawFindsTaken() const override;
    QString clockExpression() const override;
    QString likeOperator() const override;
    QVariant startOfDay(const QDate &day) const override;
};

} // namespace vorn
