#pragma once

#include "ConnectionString.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace vorn {

// One database session: a Qt SQL connection of its own name, opened from an OLE DB string,
// with explicit transactions. The string itself is never kept in messages.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Called right after a successful open, for engine set-up (schema, SQL functions).
    // Throwing from it fails the open.
    using OpenHook = std::function<void(Connection &)>;
    static void setOpenHook(OpenHook hook);

    bool open(const QString &oleDbConnectionString, QString *error = nullptr);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_spec.engine; }
    const ConnectionSpec &spec() const { return m_spec; }
    QSqlDatabase database() const;
    QString name() const { return m_name; }

    void beginTransaction();
    void commit();
    void rollback(); // never throws; harmless when no transaction is open
    bool inTransaction() const { return m_inTransaction; }

    // Runs one statement without result rows; throws DbError on failure.
    void exec(const QString &sql);

private:
    QString m_name;
    ConnectionSpec m_spec;
    bool m_inTransaction = false;
};

} // namespace vorn
