#include "Query.h"

#include "DbError.h"
#include "SqliteRows.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVarLengthArray>
#include <charconv>
#include <exception>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

namespace vorn {

namespace {

// SQLite reports most declared types as text; the declared type of the column says what
// the schema meant (DATE, DATETIME, DECIMAL(18,4), VARCHAR(40)).
FieldDef sqliteFieldDef(sqlite3_stmt *stmt, int col, const QSqlField &f)
{
    FieldDef def;
    def.name = f.name().trimmed();
    def.type = fieldTypeFromMetaType(f.metaType().id());
    const char *decl = stmt ? sqlite3_column_decltype(stmt, col) : nullptr;
    if (!decl)
        return def;
    const QString d = QString::fromUtf8(decl).trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)"));
    if (d.startsWith(QLatin1String("DATETIME")) || d.startsWith(QLatin1String("TIMESTAMP")))
        def.type = FieldType::DateTime;
    else if (d == QLatin1String("DATE"))
        def.type = FieldType::Date;
    else if (d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("NUMERIC")) ||
             d.startsWith(QLatin1String("REAL")) || d.startsWith(QLatin1String("DOUBLE")) ||
             d.startsWith(QLatin1String("FLOAT")))
        def.type = FieldType::Number;
    else if (d.startsWith(QLatin1String("INT")) || d.startsWith(QLatin1String("BIGINT")) ||
             d.startsWith(QLatin1String("SMALLINT")))
        def.type = FieldType::Integer;
    else if (d.startsWith(QLatin1String("BOOL")) || d == QLatin1String("BIT"))
        def.type = FieldType::Boolean;
    else if (d.startsWith(QLatin1String("BLOB")) || d.startsWith(QLatin1String("BYTEA")) ||
             d.startsWith(QLatin1String("VARBINARY")) || d.startsWith(QLatin1String("IMAGE")))
        def.type = FieldType::Bytes;
    else {
        def.type = FieldType::String;
        const auto m = sizeRe.match(d);
        if (m.hasMatch())
            def.size = m.captured(1).toInt();
    }
    return def;
}

sqlite3_stmt *sqliteStatement(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    return nullptr;
}

// Qt's SQLite driver steps a statement onto its first row while executing it and keeps a
// copy of that row; after that, the statement still stands on that row.
bool sqliteOnFirstRow(sqlite3_stmt *stmt)
{
    return stmt && sqlite3_stmt_busy(stmt);
}

sqlite3 *sqliteSession(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

// Prepares the statement once more on the session's handle. Null when it cannot be run
// directly: a parameter without a name ("?") is left to the driver, which binds by position.
sqlite3_stmt *ownSqliteStatement(sqlite3 *db, const QString &sql,
                                 Connection::PreparedStatement::OwnSqlite &own)
{
    if (own.tried)
        return static_cast<sqlite3_stmt *>(own.statement);
    own.tried = true;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK ||
        !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    QStringList names;
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        if (!name || name[0] != ':') {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        names << QString::fromUtf8(name);
    }
    own.statement = stmt;
    own.parameters = names;
    return stmt;
}

// Binds the values as Qt's driver binds them (a null text as NULL, a flag as a whole number,
// text as UTF-16 without NUL characters). False for a missing value or any other kind, which
// is left to the driver.
bool bindSqlite(sqlite3_stmt *stmt, const QStringList &names,
                const QVector<QPair<QString, QVariant>> &bindings)
{
    for (int i = 0; i < names.size(); ++i) {
        const QVariant *v = nullptr;
        for (const auto &b : bindings) {
            if (b.first.compare(names[i], Qt::CaseInsensitive) == 0) {
                v = &b.second;
                break;
            }
        }
        if (!v)
            return false;
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (!v->isValid() || v->isNull()) {
            rc = sqlite3_bind_null(stmt, at);
        } else {
            switch (v->metaType().id()) {
            case QMetaType::QString: {
                const QString &text = *static_cast<const QString *>(v->constData());
                if (text.isNull()) {
                    rc = sqlite3_bind_null(stmt, at);
                } else if (text.contains(QChar(0))) {
                    const QString clean = QString(text).remove(QChar(0));
                    rc = sqlite3_bind_text16(stmt, at, clean.utf16(), int(clean.size() * 2),
                                             SQLITE_TRANSIENT);
                } else {
                    rc = sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * 2),
                                             SQLITE_TRANSIENT);
                }
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, at, v->toInt());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, at, v->toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, at, v->toDouble());
                break;
            default:
                return false;
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// A NUL character never reaches a statement: PostgreSQL refuses it in text and SQLite would
// keep a text that ends early for every reader. It cannot be typed on purpose.
QVariant boundForm(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return value;
    const QString &text = *static_cast<const QString *>(value.constData());
    if (!text.contains(QChar(0)))
        return value;
    return QString(text).remove(QChar(0));
}

PGconn *postgresSession(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle's type by the structure's own name.
    if (h.isValid() &&
        (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn *const *>(h.constData());
    return nullptr;
}

// The statement with its named parameters made positional ($1, $2, … in order of appearance,
// a name used twice taking two), as Qt's driver makes them; quoted text, quoted names and
// "::" casts are left as they are.
QByteArray positionalSql(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql[i];
        if (ch == u'\'' || ch == u'"') {
            const qsizetype end = sql.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? n - 1 : end;
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (ch == u':' && i + 1 < n && sql[i + 1] == u':') {
            out += QLatin1String("::");
            ++i;
        } else if (ch == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            names << sql.mid(i, j - i);
            out += QLatin1Char('$') + QString::number(names.size());
            i = j - 1;
        } else {
            out += ch;
        }
    }
    return out.toUtf8();
}

// The column types a direct fetch reads itself, as the types Qt's driver gives them (numeric
// as a double: the connections ask for low-precision numbers). Others leave the statement to
// the driver.
std::optional<FieldType> postgresFieldType(Oid type)
{
    switch (type) {
    case 16: // bool
        return FieldType::Boolean;
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return FieldType::Integer;
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return FieldType::Number;
    case 1082: // date
        return FieldType::Date;
    case 1184: // timestamptz, read with its zone
        return FieldType::DateTime;
    case 18:   // char
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return FieldType::String;
    default:
        return std::nullopt;
    }
}

// Prepares the statement through libpq and reads the types of its columns. False when it
// cannot be read directly (the statement is then left to Qt's driver).
bool prepareDirect(PGconn *pg, const QString &sql, Connection::PreparedStatement::Direct &d)
{
    static QAtomicInt counter;
    d.tried = true;
    QStringList names;
    const QByteArray text = positionalSql(sql, names);
    const QByteArray name = "vorn_fetch_" + QByteArray::number(counter.fetchAndAddRelaxed(1) + 1);
    PGresult *r = PQprepare(pg, name.constData(), text.constData(), int(names.size()), nullptr);
    const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!prepared)
        return false;
    d.session = pg;
    d.name = name;
    d.parameters = names;
    r = PQdescribePrepared(pg, name.constData());
    const bool described = PQresultStatus(r) == PGRES_COMMAND_OK;
    FieldList fields;
    for (int c = 0; described && c < PQnfields(r); ++c) {
        const auto type = postgresFieldType(PQftype(r, c));
        if (!type) {
            PQclear(r);
            return false;
        }
        FieldDef def{QString::fromUtf8(PQfname(r, c)).trimmed(), *type, 0};
        // A declared length, as the driver reports it: varchar(n) and char(n) carry n + 4.
        const int modifier = PQfmod(r, c);
        if (def.type == FieldType::String && PQfsize(r, c) == -1 && modifier > 4)
            def.size = modifier - 4;
        fields.append(def);
    }
    PQclear(r);
    d.fields = fields;
    d.usable = described;
    return d.usable;
}

// The bound values as text for libpq: NULL, text, whole numbers. False for any other kind,
// which is left to the driver's own formatting.
bool directValues(const QStringList &names, const QVector<QPair<QString, QVariant>> &bindings,
                  QList<QByteArray> &texts, QVector<const char *> &values)
{
    for (const QString &name : names) {
        QVariant v;
        for (const auto &b : bindings) {
            if (b.first.compare(name, Qt::CaseInsensitive) == 0) {
                v = b.second;
                break;
            }
        }
        if (!v.isValid() || v.isNull()) {
            texts.append(QByteArray());
            continue;
        }
        switch (v.metaType().id()) {
        case QMetaType::QString:
            // libpq reads a value up to its first NUL: the NUL characters go as everywhere.
            texts.append(boundForm(v).toString().toUtf8());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            texts.append(v.toString().toLatin1());
            break;
        default:
            return false;
        }
    }
    values.resize(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        values[i] = texts[i].isNull() ? nullptr : texts[i].constData();
    return true;
}

// Reads a whole PostgreSQL result into the store. Through QSqlQuery each value became a
// QVariant (a QString for every text and number) only to be copied into the store and freed;
// here text is decoded from the result's UTF-8 straight into the column's arena and numbers
// are read from their text in place.
struct PostgresColumns
{
    explicit PostgresColumns(const PGresult *result) : zones(PQnfields(result))
    {
        for (int c = 0; c < zones.size(); ++c)
            zones[c] = PQftype(result, c) == 1184 ? ZoneInText::Required : ZoneInText::Refused;
    }
    QVarLengthArray<ZoneInText, 64> zones;
    LocalTimes localTimes;
};

void fetchPostgresRows(PGresult *result, RowStore &store, PostgresColumns &columns)
{
    const int rows = PQntuples(result);
    const int cols = PQnfields(result);
    const FieldList &fields = store.fields();
    auto &zones = columns.zones;
    auto &localTimes = columns.localTimes;
    for (int row = 0; row < rows; ++row) {
        const int r = store.appendRow();
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(result, row, c))
                continue;
            const char *p = PQgetvalue(result, row, c);
            const int len = PQgetlength(result, row, c);
            switch (fields[c].type) {
            case FieldType::String:
                store.setNewUtf8Text(r, c, QByteArrayView(p, len));
                break;
            case FieldType::Integer: {
                qint64 v = 0;
                const auto [end, ec] = std::from_chars(p, p + len, v);
                if (ec == std::errc() && end == p + len)
                    store.setInteger(r, c, v);
                else
                    store.setValue(r, c, QVariant(QString::fromUtf8(p, len)));
                break;
            }
            case FieldType::Number: {
                double v = 0;
                const auto [end, ec] = std::from_chars(p, p + len, v);
                if (ec == std::errc() && end == p + len)
                    store.setReal(r, c, v);
                else
                    store.setValue(r, c, QVariant(QByteArray(p, len).toDouble()));
                break;
            }
            case FieldType::Date:
            case FieldType::DateTime:
                store.setDateTimeUtf8(r, c, QByteArrayView(p, len), localTimes, zones[c]);
                break;
            default: // Boolean
                store.setValue(r, c, QVariant(len > 0 && p[0] == 't'));
            }
        }
    }
}

QString normalisedParam(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

} // namespace

Query::Query(Connection *connection, QObject *parent)
    : DataSet(parent), m_connection(connection), m_store(std::make_shared<RowStore>())
{
}

Query::~Query() = default;

void Query::setSql(const QString &sql)
{
    m_sql = sql;
    m_bindings.clear();
}

void Query::addSql(const QString &line)
{
    if (!m_sql.isEmpty())
        m_sql += QLatin1Char('\n');
    m_sql += line;
}

void Query::clearSql()
{
    m_sql.clear();
    m_bindings.clear();
}

void Query::bindValue(const QString &name, const QVariant &value)
{
    const QString n = normalisedParam(name);
    for (auto &b : m_bindings) {
        if (b.first.compare(n, Qt::CaseInsensitive) == 0) {
            b.second = value;
            return;
        }
    }
    m_bindings.append({n, value});
}

QVariant Query::boundValue(const QString &name) const
{
    const QString n = normalisedParam(name);
    for (const auto &b : m_bindings) {
        if (b.first.compare(n, Qt::CaseInsensitive) == 0)
            return b.second;
    }
    return {};
}

void Query::addCalculatedField(const QString &name, FieldType type, Calculator calc)
{
    m_calculated.append({name, type, std::move(calc)});
}

void Query::open()
{
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("The database connection is not open"), DbFailure::Connection);
    m_connection->refuseWhileWaiting();
    close();
    Connection::PreparedStatement &ps = m_connection->prepared(m_sql);
    if (m_connection->engine() == Engine::PostgreSQL && openPostgres(ps))
        return;
    if (m_connection->engine() == Engine::SQLite && ps.fieldsKnown && openSqlite(ps))
        return;
    QSqlQuery &q = ps.query;
    for (const auto &b : m_bindings)
        q.bindValue(b.first, boundForm(b.second));
    const bool executed = q.exec();
    m_connection->statementReturned();
    if (!executed) {
        const QSqlError why = q.lastError();
        m_connection->forgetPrepared(m_sql);
        throw DbError(why);
    }
    // Whatever happens below, the statement is reset for its next use and holds no lock.
    struct Finish
    {
        QSqlQuery &q;
        ~Finish() { q.finish(); }
    } finish{q};

    // The driver copies its column list, a QSqlField per column, on every record() call: a
    // good part of a one-row look-up. The statement's columns are known after its first use.
    const int cols = ps.fieldsKnown ? int(ps.fields.size()) : q.record().count();
    sqlite3_stmt *stmt = m_connection->engine() == Engine::SQLite ? sqliteStatement(q) : nullptr;
    if (!ps.fieldsKnown) {
        const QSqlRecord rec = q.record();
        ps.fields.clear();
        for (int c = 0; c < cols; ++c) {
            if (m_connection->engine() == Engine::SQLite) {
                ps.fields.append(sqliteFieldDef(stmt, c, rec.field(c)));
            } else {
                const QSqlField f = rec.field(c);
                FieldDef def{f.name().trimmed(), fieldTypeFromMetaType(f.metaType().id()), 0};
                if (def.type == FieldType::String && f.length() > 0)
                    def.size = f.length();
                ps.fields.append(def);
            }
        }
        ps.fieldsKnown = true;
    }
    auto store = std::make_shared<RowStore>(fieldsWithCalculated(ps.fields));
    const int size = q.size();
    if (size > 0)
        store->reserve(size);
    if (sqliteOnFirstRow(stmt)) {
        fetchSqliteRows(stmt, SQLITE_ROW, cols, *store);
    } else {
        while (q.next()) {
            const int r = store->appendRow();
            // setValue leaves a NULL as the new row already has it.
            for (int c = 0; c < cols; ++c)
                store->setValue(r, c, q.value(c));
        }
        if (q.lastError().isValid())
            throw DbError(q.lastError());
    }
    finishOpen(std::move(store), cols);
}

FieldList Query::fieldsWithCalculated(const FieldList &resultFields) const
{
    FieldList fields = resultFields;
    for (const Calculated &calc : m_calculated)
        fields.append({calc.name, calc.type, 0});
    return fields;
}

bool Query::openSqlite(Connection::PreparedStatement &ps)
{
    sqlite3 *db = sqliteSession(m_connection->database());
    sqlite3_stmt *stmt = db ? ownSqliteStatement(db, m_sql, ps.sqlite) : nullptr;
    // A statement prepared again after a change of the schema may have other columns.
    const int cols = int(ps.fields.size());
    if (!stmt || sqlite3_column_count(stmt) != cols)
        return false;
    if (!bindSqlite(stmt, ps.sqlite.parameters, m_bindings)) {
        sqlite3_clear_bindings(stmt);
        return false;
    }
    auto store = std::make_shared<RowStore>(fieldsWithCalculated(ps.fields));
    try {
        fetchSqliteRows(stmt, sqlite3_step(stmt), cols, *store);
    } catch (...) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        m_connection->statementReturned();
        m_connection->forgetPrepared(m_sql);
        throw;
    }
    sqlite3_clear_bindings(stmt);
    m_connection->statementReturned();
    finishOpen(std::move(store), cols);
    return true;
}

bool Query::openPostgres(Connection::PreparedStatement &ps)
{
    PGconn *pg = postgresSession(m_connection->database());
    if (!pg)
        return false;
    auto &direct = ps.direct;
    if (!direct.tried && !prepareDirect(pg, m_sql, direct))
        return false;
    if (!direct.usable)
        return false;
    QList<QByteArray> texts;
    QVector<const char *> values;
    if (!directValues(direct.parameters, m_bindings, texts, values))
        return false;
    // Qt's driver reads a forward-only statement in single-row mode and may leave the end of
    // its result unread until its next statement; it is discarded here as the driver (and
    // libpq's own synchronous calls) would.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        while (PGresult *pending = PQgetResult(pg))
            PQclear(pending);
    }
    if (!PQsendQueryPrepared(pg, direct.name.constData(), int(values.size()), values.data(),
                             nullptr, nullptr, 0)) {
        m_connection->forgetPrepared(m_sql);
        throw DbError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    }
    // The rows come one result at a time: a whole result of 100,000 products held beside the
    // rows already stored took some 70 MB more, and glibc kept most of it after the result
    // was freed.
    PQsetSingleRowMode(pg);
    struct Clear
    {
        PGresult *r;
        ~Clear() { PQclear(r); }
    };
    auto store = std::make_shared<RowStore>(fieldsWithCalculated(direct.fields));
    std::optional<PostgresColumns> columns;
    QString why;
    std::exception_ptr failure;
    // A server often sends nothing until it has sorted every row, then the rows stream in for
    // a while: what has arrived is shown in portions while the rest is still coming.
    const bool inPortions = m_portionHandler && m_calculated.isEmpty();
    constexpr int kFirstPortionRows = 200;
    constexpr qint64 kPortionMs = 250;
    bool portionShown = false;
    QElapsedTimer sincePortion;
    // Every result is read to the end, also after a failure: the session takes no other
    // statement before.
    while (PGresult *result = PQgetResult(pg)) {
        const Clear clear{result};
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            if (why.isEmpty() && !failure) {
                why = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
                if (why.isEmpty())
                    why = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
                if (why.isEmpty())
                    why = QString::fromUtf8(PQresStatus(status));
            }
            continue;
        }
        if (failure || !why.isEmpty() || PQntuples(result) == 0)
            continue;
        try {
            if (!columns)
                columns.emplace(result);
            fetchPostgresRows(result, *store, *columns);
            if (inPortions && (portionShown ? sincePortion.hasExpired(kPortionMs)
                                            : store->rowCount() >= kFirstPortionRows)) {
                portionShown = true;
                showPortion(store, int(direct.fields.size()));
                sincePortion.start();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (portionShown && (failure || !why.isEmpty()))
        close(); // no part of a failed fetch stays shown
    if (failure)
        std::rethrow_exception(failure);
    if (!why.isEmpty()) {
        m_connection->forgetPrepared(m_sql);
        throw DbError(why);
    }
    finishOpen(std::move(store), int(direct.fields.size()));
    return true;
}

void Query::showPortion(const RowStorePtr &store, int cols)
{
    finishOpen(store, cols);
    m_portionHandler(store->rowCount());
}

void Query::finishOpen(RowStorePtr store, int cols)
{
    for (int i = 0; i < m_calculated.size(); ++i) {
        const int col = cols + i;
        for (int r = 0; r < store->rowCount(); ++r)
            store->setValue(r, col, m_calculated[i].calc(*store, r));
    }
    notifyReset([&] {
        releaseStore(m_store);
        m_store = std::move(store);
        m_open = true;
        m_visible.reset();
        if (m_filtered && !m_filter.trimmed().isEmpty())
            applyFilter();
        resetCursorAfterReload();
    });
    setState(State::Browse);
}

void Query::execSql()
{
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("The database connection is not open"), DbFailure::Connection);
    close();
    if (m_bindings.isEmpty()) {
        // Without values to bind the text runs as it is: data definition included, which a
        // server will not prepare.
        QSqlQuery q(m_connection->database());
        if (!m_connection->run([&] { return q.exec(m_sql); }))
            throw DbError(q.lastError());
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    QSqlQuery &q = m_connection->prepared(m_sql).query;
    for (const auto &b : m_bindings)
        q.bindValue(b.first, boundForm(b.second));
    const bool executed = m_connection->run([&] { return q.exec(); });
    if (!executed) {
        const QSqlError why = q.lastError();
        m_connection->forgetPrepared(m_sql);
        throw DbError(why);
    }
    m_rowsAffected = q.numRowsAffected();
    q.finish();
}

void Query::close()
{
    if (!m_open && m_store->rowCount() == 0 && m_store->columnCount() == 0)
        return;
    notifyReset([&] {
        m_open = false;
        releaseStore(m_store);
        m_store = std::make_shared<RowStore>();
        m_visible.reset();
        m_editRow = -1;
        m_assigned.clear();
        resetCursorAfterReload();
    });
    setState(State::Browse);
}

void Query::requireOpen() const
{
    if (!m_open)
        throw DbError(QStringLiteral("The query is not open"));
}

void Query::setFilter(const QString &expression)
{
    m_filter = expression;
    if (m_filtered && m_open) {
        notifyReset([&] {
            applyFilter();
            resetCursorAfterReload();
        });
    }
}

void Query::setFiltered(bool on)
{
    m_filtered = on;
    if (!m_open)
        return;
    notifyReset([&] {
        applyFilter();
        resetCursorAfterReload();
    });
}

void Query::applyFilter()
{
    if (!m_filtered || m_filter.trimmed().isEmpty()) {
        m_visible.reset();
        return;
    }
    const auto predicate = compileFilter(m_filter, m_store->fields());
    QVector<int> rows;
    predicate->select(*m_store, m_store->rowCount(), rows);
    m_visible = std::move(rows);
}

const FieldList &Query::fields() const
{
    return m_store->fields();
}

int Query::recordCount() const
{
    return m_visible ? int(m_visible->size()) : m_store->rowCount();
}

int Query::storeRow(int visibleRow) const
{
    return m_visible ? m_visible->at(visibleRow) : visibleRow;
}

QVariant Query::value(int row, int col) const
{
    return m_store->value(storeRow(row), col);
}

bool Query::isNull(int row, int col) const
{
    return m_store->isNull(storeRow(row), col);
}

QString Query::text(int row, int col) const
{
    return m_store->text(storeRow(row), col);
}

QStringView Query::textView(int row, int col, QString &scratch) const
{
    if (fields()[col].type == FieldType::String)
        return m_store->textView(storeRow(row), col);
    return DataSet::textView(row, col, scratch);
}

qint64 Query::dateTimeMSecs(int row, int col) const
{
    if (fields()[col].type == FieldType::DateTime)
        return m_store->dateTimeMSecs(storeRow(row), col);
    return DataSet::dateTimeMSecs(row, col);
}

void Query::detachStore()
{
    // Working datasets built from this query may still read the fetched rows.
    if (m_store.use_count() > 1)
        m_store = std::make_shared<RowStore>(*m_store);
}

void Query::setValue(int row, int col, const QVariant &v)
{
    if (state() == State::Browse || row != m_recNo)
        throw DbError(QStringLiteral("The query is not in edit or insert state"));
    detachStore();
    if (m_store->fields()[col].type == FieldType::DateTime &&
        v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
            // The wall times are compared first: that needs no zone, and a different one is
            // another instant; the same one may still be the other of a repeated hour.
            if (!(m_lastDateTime.isValid() && dt.date() == m_lastDateTime.date() &&
                  dt.time() == m_lastDateTime.time() && dt == m_lastDateTime)) {
                m_lastDateTime = dt;
                m_lastDateTimeMSecs = dt.toMSecsSinceEpoch();
            }
            m_store->setDateTimeMSecs(storeRow(row), col, m_lastDateTimeMSecs);
            m_assigned.insert(col);
            notifyRowChanged(row);
            return;
        }
    }
    m_store->setValue(storeRow(row), col, v);
    m_assigned.insert(col);
    notifyRowChanged(row);
}

void Query::append()
{
    requireOpen();
    if (state() != State::Browse)
        post();
    detachStore();
    const int visibleRow = recordCount();
    notifyRowsInserted(visibleRow, visibleRow, [&] {
        const int r = m_store->appendRow();
        if (m_visible)
            m_visible->append(r);
    });
    m_editRow = visibleRow;
    m_assigned.clear();
    setState(State::Insert);
    setRecNo(visibleRow);
}

void Query::edit()
{
    requireOpen();
    if (state() != State::Browse)
        return;
    if (m_recNo < 0)
        throw DbError(QStringLiteral("No current row to edit"));
    m_original = RowStore(m_store->fields());
    m_original.appendRow();
    m_original.copyRow(0, *m_store, storeRow(m_recNo));
    m_editRow = m_recNo;
    m_assigned.clear();
    setState(State::Edit);
}

QString Query::updateTable() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(m_sql);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("The query names no table to write to"));
    return m.captured(1);
}

QStringList Query::keyFields(const QString &table) const
{
    const QStringList keys = m_connection->primaryKey(table);
    if (keys.isEmpty())
        throw DbError(QStringLiteral("Table %1 has no primary key").arg(table));
    return keys;
}

// A cell's value as it is written back. The local date-time assigned last stands for its
// instant as it is (the same local date-time the store would make of it, without asking the
// zone again).
QVariant Query::postedValue(int storeRow, int col) const
{
    if (m_store->fields()[col].type == FieldType::DateTime && m_lastDateTime.isValid() &&
        !m_store->isNull(storeRow, col) &&
        m_store->dateTimeMSecs(storeRow, col) == m_lastDateTimeMSecs)
        return m_lastDateTime;
    return boundForm(m_store->value(storeRow, col));
}

void Query::post()
{
    if (state() == State::Browse)
        return;
    const QString table = updateTable();
    const int storeR = storeRow(m_editRow);
    QList<int> cols = m_assigned.values();
    std::sort(cols.begin(), cols.end());
    // Calculated fields are not table columns.
    const int tableCols = m_store->columnCount() - int(m_calculated.size());
    cols.erase(std::remove_if(cols.begin(), cols.end(), [&](int c) { return c >= tableCols; }),
               cols.end());
    QString sql;
    QVariantList values;
    if (state() == State::Insert) {
        if (cols.isEmpty())
            throw DbError(QStringLiteral("Nothing to insert into %1").arg(table));
        QStringList names, marks;
        for (int c : cols) {
            names << m_store->fields()[c].name;
            marks << QStringLiteral("?");
            values << postedValue(storeR, c);
        }
        sql = QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        if (cols.isEmpty()) {
            setState(State::Browse);
            m_editRow = -1;
            return;
        }
        const QStringList keys = keyFields(table);
        QStringList sets, where;
        for (int c : cols) {
            sets << m_store->fields()[c].name + QStringLiteral("=?");
            values << postedValue(storeR, c);
        }
        for (const QString &k : keys) {
            where << k + QStringLiteral("=?");
            const int kc = m_original.indexOf(k);
            if (kc < 0)
                throw DbError(QStringLiteral("The query does not hold the key field %1").arg(k));
            values << boundForm(m_original.value(0, kc));
        }
        sql = QStringLiteral("update %1 set %2 where %3")
                  .arg(table, sets.join(QLatin1Char(',')), where.join(QStringLiteral(" and ")));
    }
    // The statement is kept prepared on the connection: rows posted one after another (a
    // document's lines) write the same columns, and preparing it afresh for every row was
    // most of the time a row took. A server prepares under the table's locks: a prepare that
    // waited in vain fails with its reason, not later as a statement without text.
    QSqlQuery &q = m_connection->prepared(sql).query;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    const bool executed = m_connection->run([&] { return q.exec(); });
    if (!executed) {
        const QSqlError why = q.lastError();
        m_connection->forgetPrepared(sql);
        throw DbError(why);
    }
    q.finish();
    m_assigned.clear();
    m_editRow = -1;
    setState(State::Browse);
}

void Query::cancel()
{
    if (state() == State::Insert) {
        const int row = m_editRow;
        notifyRowsRemoved(row, row, [&] {
            const int sr = storeRow(row);
            m_store->removeRow(sr);
            if (m_visible)
                m_visible->removeLast();
        });
        clampCursor();
    } else if (state() == State::Edit) {
        m_store->copyRow(storeRow(m_editRow), m_original, 0);
        notifyRowChanged(m_editRow);
    }
    m_assigned.clear();
    m_editRow = -1;
    setState(State::Browse);
}

void Query::deleteRow()
{
    requireOpen();
    if (m_recNo < 0)
        throw DbError(QStringLiteral("No current row to delete"));
    const QString table = updateTable();
    const QStringList keys = keyFields(table);
    QStringList where;
    for (const QString &k : keys)
        where << k + QStringLiteral("=?");
    QSqlQuery q(m_connection->database());
    if (!q.prepare(QStringLiteral("delete from %1 where %2")
                       .arg(table, where.join(QStringLiteral(" and ")))))
        throw DbError(q.lastError());
    for (const QString &k : keys)
        q.addBindValue(boundForm(value(m_recNo, requireField(k))));
    const bool executed = m_connection->run([&] { return q.exec(); });
    if (!executed)
        throw DbError(q.lastError());
    detachStore();
    const int row = m_recNo;
    notifyRowsRemoved(row, row, [&] {
        const int sr = storeRow(row);
        m_store->removeRow(sr);
        if (m_visible) {
            m_visible->remove(row);
            for (int &v : *m_visible)
                if (v > sr)
                    --v;
        }
    });
    clampCursor();
}

} // namespace vorn
