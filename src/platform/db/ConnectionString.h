#pragma once

#include <QString>

namespace vorn {

enum class Engine { None, SQLite, PostgreSQL, SqlServer };

// An OLE DB connection string taken apart and mapped onto a Qt SQL driver.
struct ConnectionSpec
{
    Engine engine = Engine::None;
    QString driver;       // QSQLITE, QPSQL, QODBC
    QString databaseName; // file path (SQLite), catalog (PostgreSQL) or ODBC string (SQL Server)
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString connectOptions;
    // How long a statement waits for another program's lock before it gives up ("Busy
    // Timeout=" in milliseconds, 30 s by default): SQLite's busy handler, PostgreSQL's
    // lock_timeout.
    int busyTimeoutMs = 30000;
    // Opened for reading only: "Mode=Read" in the string, or (SQLite) a file that cannot
    // be written.
    bool readOnly = false;
    // "Encrypt=yes" (or "Use Encryption for Data=True"): the connection is encrypted or not
    // made. The server's certificate is checked against the root certificate (the setting, or
    // the engine's default place) unless "TrustServerCertificate=True".
    bool encrypt = false;
    bool trustServerCertificate = false;
    QString error; // why the string could not be mapped; never contains the string itself
};

// rootCertificate: the file of the certificate authority that signed the server's certificate,
// for a connection that asks for encryption (empty: the engine's default, for PostgreSQL
// PGSSLROOTCERT or ~/.postgresql/root.crt).
ConnectionSpec parseConnectionString(const QString &oleDb,
                                     const QString &rootCertificate = QString());

// Value of one key of an OLE DB string (keys without regard to case); empty when absent.
QString connectionStringValue(const QString &oleDb, const QString &key);

QString engineName(Engine engine);

} // namespace vorn
