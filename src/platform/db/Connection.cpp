#include "Connection.h"

#include "DbError.h"
#include "StatementThread.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

namespace vorn {

namespace {
QAtomicInt g_connectionCounter;
BusyObserver *g_busyObserver = nullptr;
QString &rootCertificate()
{
    static QString path;
    return path;
}

Connection::OpenHook &openHook()
{
    static Connection::OpenHook hook;
    return hook;
}

Connection::StatementHook &statementHook()
{
    static Connection::StatementHook hook;
    return hook;
}

PGconn *postgresHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() &&
        (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn *const *>(h.constData());
    return nullptr;
}

bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

Connection::Connection()
    : m_name(QStringLiteral("vorn-connection-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
}

void Connection::setBusyObserver(BusyObserver *observer)
{
    g_busyObserver = observer;
}

BusyObserver *Connection::busyObserver()
{
    return g_busyObserver;
}

int Connection::onBusy(void *connection, int count)
{
    // SQLite calls this while another connection holds the lock: wait a little and try again,
    // until the timeout or until the user gives up.
    auto *self = static_cast<Connection *>(connection);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (count == 0)
        self->m_busySince = now;
    const qint64 waited = now - self->m_busySince;
    if (waited >= self->m_spec.busyTimeoutMs)
        return 0;
    if (g_busyObserver) {
        self->m_busyShown = true;
        if (!g_busyObserver->waiting(waited))
            return 0;
    }
    sqlite3_sleep(count < 4 ? 5 : 25);
    return 1;
}

void Connection::statementReturned()
{
    if (!m_busyShown)
        return;
    m_busyShown = false;
    if (g_busyObserver)
        g_busyObserver->waitEnded();
}

void Connection::refuseWhileWaiting() const
{
    if (m_waiting)
        throw DbError(QStringLiteral("A statement of this session is still waiting"),
                      DbFailure::Busy);
}

bool Connection::run(const std::function<bool()> &statement)
{
    refuseWhileWaiting();
    // A server waits for a lock on its side, inside the call: without a thread of its own the
    // window would freeze until the lock timeout, with no way out.
    PGconn *pg = nullptr;
    if (m_spec.engine == Engine::PostgreSQL && g_busyObserver && onApplicationThread())
        pg = postgresHandle(database());
    if (!pg) {
        const bool ok = statement();
        statementReturned();
        return ok;
    }
    if (m_cancelSession != pg) {
        PQfreeCancel(static_cast<PGcancel *>(m_cancel));
        // Made on the thread that uses the session; PQcancel may then be called on any.
        m_cancel = PQgetCancel(pg);
        m_cancelSession = pg;
    }
    if (!m_statementThread)
        m_statementThread = std::make_unique<StatementThread>();
    struct Returned
    {
        Connection *c;
        ~Returned()
        {
            c->m_waiting = false;
            c->statementReturned();
        }
    } returned{this};
    m_waiting = true;
    bool ok = false;
    bool cancelled = false;
    const auto waiting = [&](qint64 waited) {
        BusyObserver *observer = g_busyObserver;
        if (!observer)
            return;
        m_busyShown = true;
        if (!observer->waiting(waited) && !cancelled && m_cancel) {
            // The server ends the statement as cancelled, which fails it as busy.
            char why[256];
            PQcancel(static_cast<PGcancel *>(m_cancel), why, int(sizeof why));
            cancelled = true;
        }
    };
    m_statementThread->run([&] { ok = statement(); }, WaitShownAfterMs, waiting);
    return ok;
}

void Connection::setOpenHook(OpenHook hook)
{
    openHook() = std::move(hook);
}

void Connection::setStatementHook(StatementHook hook)
{
    statementHook() = std::move(hook);
}

void Connection::noteStatement(const QString &sql) const
{
    if (statementHook())
        statementHook()(m_spec.engine, sql);
}

void Connection::setRootCertificate(const QString &path)
{
    rootCertificate() = path;
}

bool Connection::open(const QString &oleDb, QString *error)
{
    close();
    m_openFailure = DbFailure::Other;
    m_spec = parseConnectionString(oleDb, rootCertificate());
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    if (m_spec.engine == Engine::None)
        return fail(m_spec.error);
    if (!m_spec.error.isEmpty())
        return fail(m_spec.error);
    if (!QSqlDatabase::isDriverAvailable(m_spec.driver))
        return fail(QStringLiteral("the database driver %1 is not installed").arg(m_spec.driver));
    QString databaseName = m_spec.databaseName;
    QString options = m_spec.connectOptions;
    if (m_spec.engine == Engine::SQLite) {
        const QFileInfo fi(m_spec.databaseName);
        QDir().mkpath(fi.absolutePath());
        // A file that cannot be written is opened for reading, so that it can be browsed.
        if (fi.exists() && !fi.isWritable())
            m_spec.readOnly = true;
        if (m_spec.readOnly) {
            options = QStringLiteral("QSQLITE_OPEN_READONLY");
            // Write-ahead logging wants its -shm file beside the database; in a folder that
            // cannot be written, and with no -shm there, the file is read as immutable.
            const bool shmThere = QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-shm"));
            if (!shmThere && !QFileInfo(fi.absolutePath()).isWritable()) {
                options += QStringLiteral(";QSQLITE_OPEN_URI");
                databaseName =
                    QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                    QStringLiteral("?immutable=1");
            }
        }
    }
    QString openError;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_spec.driver, m_name);
        db.setDatabaseName(databaseName);
        if (!m_spec.host.isEmpty() && m_spec.engine != Engine::SqlServer)
            db.setHostName(m_spec.host);
        if (m_spec.port > 0 && m_spec.engine != Engine::SqlServer)
            db.setPort(m_spec.port);
        if (m_spec.engine != Engine::SqlServer) {
            db.setUserName(m_spec.user);
            db.setPassword(m_spec.password);
        }
        db.setConnectOptions(options);
        if (!db.open()) {
            // The driver's text names the reason (no server, refused log-in), not the string.
            openError = db.lastError().text();
        } else if (m_spec.engine == Engine::SQLite) {
            QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                if (sqlite3 *h = *static_cast<sqlite3 **>(handle.data()))
                    sqlite3_busy_handler(h, &Connection::onBusy, this);
            }
        }
    }
    // The handle above is gone before the connection is removed, or Qt warns that it is
    // still in use.
    if (!openError.isEmpty())
        return fail(openError);
    try {
        if (openHook())
            openHook()(*this);
    } catch (const DbError &e) {
        m_openFailure = e.failure();
        return fail(e.message());
    }
    return true;
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    // An open transaction ends first: a server would refuse to free statements inside an
    // aborted one. Statements go before their connection.
    if (m_inTransaction)
        rollback();
    m_prepared.clear();
    m_preparedOrder.clear();
    m_forgotten.clear();
    m_primaryKeys.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_inTransaction = false;
    m_statementThread.reset();
    PQfreeCancel(static_cast<PGcancel *>(m_cancel));
    m_cancel = nullptr;
    m_cancelSession = nullptr;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void Connection::exec(const QString &sql)
{
    noteStatement(sql);
    QSqlQuery q(database());
    if (!run([&] { return q.exec(sql); }))
        throw DbError(q.lastError());
}

Connection::PreparedStatement &Connection::prepared(const QString &sql, Preparation how)
{
    constexpr int kKept = 64;
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end()) {
        m_preparedOrder.removeOne(sql);
        m_preparedOrder.append(sql);
        if (how == Preparation::Driver)
            prepareForDriver(**it, sql);
        return **it;
    }
    auto statement = std::make_shared<PreparedStatement>();
    statement->query = QSqlQuery(database());
    statement->query.setForwardOnly(true);
    statement->query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (how == Preparation::Driver || m_spec.engine != Engine::PostgreSQL)
        prepareForDriver(*statement, sql);
    if (m_preparedOrder.size() >= kKept)
        m_prepared.remove(m_preparedOrder.takeFirst());
    m_preparedOrder.append(sql);
    return **m_prepared.insert(sql, std::move(statement));
}

void Connection::prepareForDriver(PreparedStatement &statement, const QString &sql)
{
    if (statement.driverPrepared)
        return;
    // A server prepares under the table's locks: it may wait as a statement does.
    if (!run([&] { return statement.query.prepare(sql); }))
        throw DbError(statement.query.lastError());
    statement.driverPrepared = true;
}

Connection::PreparedStatement::Direct::~Direct()
{
    // Statements die with their session; one dropped while the session lives is deallocated
    // (in a failed transaction this fails, and the statement simply stays until the end).
    if (session && !name.isEmpty())
        PQclear(PQexec(static_cast<PGconn *>(session), "DEALLOCATE " + name));
}

Connection::PreparedStatement::OwnSqlite::~OwnSqlite()
{
    sqlite3_finalize(static_cast<sqlite3_stmt *>(statement));
}

void Connection::forgetPrepared(const QString &sql)
{
    // A server frees a statement with a statement of its own, which an aborted transaction
    // refuses: inside a transaction the statement is dropped when the transaction ends.
    if (m_inTransaction && m_spec.engine != Engine::SQLite) {
        if (!m_forgotten.contains(sql))
            m_forgotten.append(sql);
        return;
    }
    m_prepared.remove(sql);
    m_preparedOrder.removeOne(sql);
}

void Connection::dropForgotten()
{
    const QStringList forgotten = std::exchange(m_forgotten, {});
    for (const QString &sql : forgotten)
        forgetPrepared(sql);
}

QStringList Connection::primaryKey(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_primaryKeys.constFind(key);
    if (it != m_primaryKeys.constEnd())
        return *it;
    QStringList columns;
    QSqlQuery q(database());
    switch (m_spec.engine) {
    case Engine::SQLite: {
        // pk holds the column's position in the key, 0 for other columns.
        if (!q.exec(QStringLiteral("pragma table_info(\"%1\")").arg(table)))
            throw DbError(q.lastError());
        QMap<int, QString> byPosition;
        while (q.next())
            if (q.value(5).toInt() > 0)
                byPosition.insert(q.value(5).toInt(), q.value(1).toString());
        columns = byPosition.values();
        break;
    }
    case Engine::PostgreSQL:
        // Unquoted names are folded to lower case by PostgreSQL.
        q.prepare(QStringLiteral(
            "select a.attname from pg_index i"
            " join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)"
            " where i.indisprimary and i.indrelid = to_regclass(?)"
            " order by array_position(i.indkey, a.attnum)"));
        q.addBindValue(table.toLower());
        if (!q.exec())
            throw DbError(q.lastError());
        while (q.next())
            columns << q.value(0).toString();
        break;
    default: {
        const QSqlIndex idx = database().primaryIndex(table);
        for (int i = 0; i < idx.count(); ++i)
            columns << idx.fieldName(i);
    }
    }
    m_primaryKeys.insert(key, columns);
    return columns;
}

void Connection::beginTransaction()
{
    if (!isOpen())
        throw DbError(QStringLiteral("The database connection is not open"), DbFailure::Connection);
    if (m_inTransaction)
        throw DbError(QStringLiteral("A transaction is already open"));
    refuseWhileWaiting();
    if (m_spec.engine == Engine::SQLite) {
        // Take the write lock at once, so two writers queue instead of deadlocking when
        // both try to upgrade a read lock.
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!database().transaction()) {
        throw DbError(database().lastError());
    }
    m_inTransaction = true;
}

void Connection::withTransaction(const std::function<void()> &work)
{
    const bool own = !m_inTransaction;
    if (own)
        beginTransaction();
    try {
        work();
        if (own)
            commit();
    } catch (...) {
        if (own)
            rollback();
        throw;
    }
}

void Connection::commit()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is open"));
    refuseWhileWaiting();
    if (m_spec.engine == Engine::SQLite) {
        exec(QStringLiteral("COMMIT"));
    } else if (!database().commit()) {
        throw DbError(database().lastError());
    }
    m_inTransaction = false;
    dropForgotten();
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (m_spec.engine == Engine::SQLite) {
        QSqlQuery q(database());
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        database().rollback();
    }
    dropForgotten();
}

} // namespace vorn
