#include "EngineSetup.h"

#include "PostgresServer.h"
#include "Schema.h"
#include "SchemaUpgrade.h"
#include "SqliteServer.h"
#include "platform/db/Connection.h"

namespace vorn {

void setUpEngine(Connection &connection)
{
    switch (connection.engine()) {
    case Engine::SQLite:
        // The version first: a newer file is refused before anything is written to it, and an
        // older one is upgraded before missing tables are added in today's form.
        SchemaUpgrade::bringUpToDate(connection);
        Schema::ensure(connection);
        SqliteServer::configureSession(connection);
        SqliteServer::registerFunctions(connection);
        break;
    case Engine::PostgreSQL:
        if (const std::optional<int> version = PostgresServer::configureSession(connection))
            SchemaUpgrade::bringUpToDate(connection, *version);
        else
            SchemaUpgrade::bringUpToDate(connection);
        break;
    case Engine::SqlServer:
        SchemaUpgrade::bringUpToDate(connection);
        break;
    case Engine::None:
        break;
    }
}

void installEngineSetup()
{
    Connection::setOpenHook(&setUpEngine);
}

} // namespace vorn
