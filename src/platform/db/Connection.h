#pragma once

#include "ConnectionString.h"
#include "DbError.h"

#include "FieldDef.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vorn {

class StatementThread;

// Told while a statement waits for a lock that another program holds, so that the user sees
// the wait and may give it up. Installed once for the process by the user
// interface; the data layer itself shows nothing.
class BusyObserver
{
public:
    virtual ~BusyObserver() = default;
    // Called again and again while the wait lasts; false gives the wait up at once.
    virtual bool waiting(qint64 waitedMs) = 0;
    // The statement that waited has returned (done, failed or given up).
    virtual void waitEnded() = 0;
};

// One database session: a Qt SQL connection of its own name, opened from an OLE DB string,
// with explicit transactions. The string itself is never kept in messages.
class Connection
{
public:
    // nullptr: waits show nothing.
    static void setBusyObserver(BusyObserver *observer);
    static BusyObserver *busyObserver();

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Called right after a successful open, for engine set-up (schema, SQL functions).
    // Throwing from it fails the open.
    using OpenHook = std::function<void(Connection &)>;
    static void setOpenHook(OpenHook hook);

    // Told of every statement text the module sends through a connection, just before it goes
    // (also when the connection turns out not to be open): a record of what an engine is asked
    // to read, e.g. to check a dialect no server here speaks. Bound values are not passed.
    using StatementHook = std::function<void(Engine engine, const QString &sql)>;
    static void setStatementHook(StatementHook hook);
    void noteStatement(const QString &sql) const;

    // The certificate authority's file against which a connection that asks for encryption
    // checks the server (empty: the engine's default place).
    static void setRootCertificate(const QString &path);

    bool open(const QString &oleDbConnectionString, QString *error = nullptr);
    // What lay behind the last failed open, as far as the set-up said (DbFailure::Schema: a
    // database this program cannot use, the error then in the user's words); Other else.
    DbFailure openFailure() const { return m_openFailure; }
    void close();
    bool isOpen() const;
    // Opened for reading only (the string asked for it, or the SQLite file cannot be written).
    bool isReadOnly() const { return m_spec.readOnly; }
    // Called after every statement: ends a wait that was shown.
    void statementReturned();

    // Runs one statement (`statement` answers whether it succeeded) and ends a wait that was
    // shown. On PostgreSQL, with a busy observer and on the application's thread, the
    // statement runs on a thread of this connection while the observer is told of a wait that
    // lasts; when the observer gives up, the statement is cancelled on the server and fails
    // as busy. Elsewhere the statement runs where it is called. Throws DbError (busy) when
    // called while another statement of this connection is still waiting.
    bool run(const std::function<bool()> &statement);
    // Throws as run() does while a statement of this connection is still waiting: something
    // run meanwhile (a timer) must not touch the session, which serves one statement at a time.
    void refuseWhileWaiting() const;
    // How long a PostgreSQL statement runs before its wait is shown: a lock held elsewhere
    // cannot be told from a slow statement, and a quick statement shows nothing.
    static constexpr qint64 WaitShownAfterMs = 100;

    Engine engine() const { return m_spec.engine; }
    const ConnectionSpec &spec() const { return m_spec; }
    QSqlDatabase database() const;
    QString name() const { return m_name; }

    void beginTransaction();
    void commit();
    void rollback(); // never throws; harmless when no transaction is open
    bool inTransaction() const { return m_inTransaction; }
    // Runs work inside the caller's open transaction, or inside one of its own that is
    // committed at the end and rolled back when work throws.
    void withTransaction(const std::function<void()> &work);

    // Runs one statement without result rows; throws DbError on failure.
    void exec(const QString &sql);

    // A statement prepared once per text and kept for the next use: the windows run the same
    // few statements again and again, and preparing is a good part of a short look-up (a
    // parse in SQLite, round trips to a server). The result's column list is kept with it.
    struct PreparedStatement
    {
        QSqlQuery query;
        bool driverPrepared = false; // query prepared (see Preparation)
        FieldList fields;
        bool fieldsKnown = false;
        // PostgreSQL: the same statement prepared once more through libpq, so that a fetch
        // reads the rows without a QVariant per value. Set up by Query on first use; given
        // up (usable false) when a column's type is one the fetch leaves to Qt's driver.
        struct Direct
        {
            bool tried = false;
            bool usable = false;
            void *session = nullptr; // the PGconn it was prepared on
            QByteArray name;
            QStringList parameters; // bound names in order of appearance
            FieldList fields;
            ~Direct();
        } direct;
        // SQLite: the same statement prepared once more on the driver's own handle, used
        // once the columns are known. Qt's driver rebuilds its column list (a lower-cased
        // copy of every declared type) and converts the first row into QVariants on every
        // run: most of a one-row look-up.
        struct OwnSqlite
        {
            bool tried = false;
            void *statement = nullptr; // sqlite3_stmt
            QStringList parameters;    // the names of its parameters in order (":code")
            ~OwnSqlite();
        } sqlite;
    };
    // Driver: prepared by Qt's driver at once. Deferred: on PostgreSQL, left to a fetch of
    // its own (PostgresRows) and prepared by the driver only when the driver is to run it,
    // since every prepare is a round trip to the server.
    enum class Preparation { Driver, Deferred };
    // Throws DbError when the text does not prepare.
    PreparedStatement &prepared(const QString &sql, Preparation how = Preparation::Driver);
    // Prepares a deferred statement through Qt's driver, once. Throws DbError when the text
    // does not prepare.
    void prepareForDriver(PreparedStatement &statement, const QString &sql);
    // Drops a statement that failed, so that the next use prepares it afresh.
    void forgetPrepared(const QString &sql);

    // Columns of a table's primary key, asked of the engine's catalogue once per table. The
    // table name comes from the code, never from input.
    QStringList primaryKey(const QString &table);

private:
    void dropForgotten();
    static int onBusy(void *connection, int count);

    QString m_name;
    ConnectionSpec m_spec;
    bool m_inTransaction = false;
    DbFailure m_openFailure = DbFailure::Other;
    QHash<QString, std::shared_ptr<PreparedStatement>> m_prepared;
    QStringList m_preparedOrder; // least recently used first
    QStringList m_forgotten;     // failed inside a transaction, dropped when it ends
    QHash<QString, QStringList> m_primaryKeys;
    qint64 m_busySince = 0;   // when the current wait for a lock began (ms since epoch)
    bool m_busyShown = false; // the observer was told of the current wait
    // PostgreSQL: the thread that runs statements whose wait is shown, and what cancels them.
    std::unique_ptr<StatementThread> m_statementThread;
    void *m_cancel = nullptr;        // PGcancel of the session below
    void *m_cancelSession = nullptr; // the PGconn it was made for
    bool m_waiting = false;          // a statement runs on the thread
};

} // namespace vorn
