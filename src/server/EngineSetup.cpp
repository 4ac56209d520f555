#include "EngineSetup.h"

#include "PostgresServer.h"
#include "Schema.h"
#include "SqliteServer.h"
#include "platform/db/Connection.h"

namespace vorn {

void setUpEngine(Connection &connection)
{
    switch (connection.engine()) {
    case Engine::SQLite:
        Schema::ensure(connection);
        SqliteServer::configureSession(connection);
        SqliteServer::registerFunctions(connection);
        break;
    case Engine::PostgreSQL:
        PostgresServer::configureSession(connection);
        break;
    case Engine::SqlServer:
    case Engine::None:
        break;
    }
}

void installEngineSetup()
{
    Connection::setOpenHook(&setUpEngine);
}

} // namespace vorn
