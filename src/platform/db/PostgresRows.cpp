#include "PostgresRows.h"

#include "DbError.h"
#include "DriverHandle.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QVarLengthArray>
#include <charconv>
#include <exception>
#include <libpq-fe.h>
#include <optional>
#include <tuple>

Q_DECLARE_OPAQUE_POINTER(PGconn *)

namespace vorn {

namespace {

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

// Sends the prepare of the statement and the describe of its columns in one pipeline, so
// that both cost one round trip; without pipeline mode (a connection that is not idle) one
// after the other. Answers the prepare's and the describe's results (the describe's null when
// the prepare failed).
std::pair<PGresult *, PGresult *> prepareAndDescribe(PGconn *pg, const QByteArray &name,
                                                     const QByteArray &text, int parameters)
{
    if (PQenterPipelineMode(pg) == 1) {
        QVarLengthArray<PGresult *, 2> results;
        if (PQsendPrepare(pg, name.constData(), text.constData(), parameters, nullptr) &&
            PQsendDescribePrepared(pg, name.constData()) && PQpipelineSync(pg)) {
            // Each command's results end with a null; the sync ends the pipeline. Two nulls
            // in a row: nothing more is coming (a lost connection).
            int nulls = 0;
            while (nulls < 2) {
                PGresult *r = PQgetResult(pg);
                if (!r) {
                    ++nulls;
                    continue;
                }
                nulls = 0;
                if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                    PQclear(r);
                    break;
                }
                if (results.size() < 2)
                    results.append(r);
                else
                    PQclear(r);
            }
        }
        PQexitPipelineMode(pg);
        PGresult *prepared = results.size() > 0 ? results[0] : nullptr;
        PGresult *described = results.size() > 1 ? results[1] : nullptr;
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            PQclear(described);
            described = nullptr;
        }
        return {prepared, described};
    }
    PGresult *prepared = PQprepare(pg, name.constData(), text.constData(), parameters, nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
        return {prepared, nullptr};
    return {prepared, PQdescribePrepared(pg, name.constData())};
}

// Prepares the statement through libpq and reads the types of its columns. False when it
// cannot be read directly (the statement is then left to Qt's driver). A prepare that failed
// inside a transaction has ended it: its own reason is thrown, which the driver could no
// longer give.
bool prepareDirect(Connection &connection, PGconn *pg, const QString &sql,
                   Connection::PreparedStatement::Direct &d)
{
    static QAtomicInt counter;
    d.tried = true;
    QStringList names;
    const QByteArray text = positionalSql(sql, names);
    const QByteArray name = "vorn_fetch_" + QByteArray::number(counter.fetchAndAddRelaxed(1) + 1);
    struct Clear
    {
        PGresult *r = nullptr;
        ~Clear() { PQclear(r); }
    } prepared, described;
    // A server prepares under the table's locks: it may wait as a statement does.
    connection.run([&] {
        std::tie(prepared.r, described.r) = prepareAndDescribe(pg, name, text, int(names.size()));
        return true;
    });
    if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK) {
        if (PQtransactionStatus(pg) != PQTRANS_INERROR)
            return false;
        const QString why =
            QString::fromUtf8(prepared.r ? PQresultErrorMessage(prepared.r) : PQerrorMessage(pg))
                .trimmed();
        const char *state = prepared.r ? PQresultErrorField(prepared.r, PG_DIAG_SQLSTATE) : nullptr;
        throw DbError(QSqlError(QString(), why, QSqlError::StatementError,
                                QString::fromLatin1(state ? state : "")));
    }
    d.session = pg;
    d.name = name;
    d.parameters = names;
    const PGresult *r = described.r;
    const bool describedOk = PQresultStatus(r) == PGRES_COMMAND_OK;
    FieldList fields;
    for (int c = 0; describedOk && c < PQnfields(r); ++c) {
        const auto type = postgresFieldType(PQftype(r, c));
        if (!type)
            return false;
        FieldDef def{QString::fromUtf8(PQfname(r, c)).trimmed(), *type, 0};
        // A declared length, as the driver reports it: varchar(n) and char(n) carry n + 4.
        const int modifier = PQfmod(r, c);
        if (def.type == FieldType::String && PQfsize(r, c) == -1 && modifier > 4)
            def.size = modifier - 4;
        fields.append(def);
    }
    d.fields = fields;
    d.usable = describedOk;
    return d.usable;
}

// The bound values as text for libpq: NULL, text, whole numbers. False for any other kind,
// which is left to the driver's own formatting.
bool directValues(const QStringList &names, const Bindings &bindings, QList<QByteArray> &texts,
                  QVector<const char *> &values)
{
    for (const QString &name : names) {
        const QVariant *found = boundValueOf(bindings, name);
        const QVariant v = found ? *found : QVariant();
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

void storeResult(PGresult *result, RowStore &store, PostgresColumns &columns)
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

} // namespace

RowStorePtr fetchPostgresRows(Connection &connection, Connection::PreparedStatement &ps,
                              const QString &sql, const Bindings &bindings,
                              const FieldList &calculated, const RowsSoFar &portion)
{
    PGconn *pg = connection.engine() == Engine::PostgreSQL
                     ? driverHandle<PGconn *>(connection.database())
                     : nullptr;
    if (!pg)
        return nullptr;
    // Qt's driver reads a forward-only statement in single-row mode and may leave the end of
    // its result unread until its next statement; it is discarded here as the driver (and
    // libpq's own synchronous calls) would.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        while (PGresult *pending = PQgetResult(pg))
            PQclear(pending);
    }
    auto &direct = ps.direct;
    if (!direct.tried && !prepareDirect(connection, pg, sql, direct))
        return nullptr;
    if (!direct.usable)
        return nullptr;
    QList<QByteArray> texts;
    QVector<const char *> values;
    if (!directValues(direct.parameters, bindings, texts, values))
        return nullptr;
    if (!PQsendQueryPrepared(pg, direct.name.constData(), int(values.size()), values.data(),
                             nullptr, nullptr, 0)) {
        connection.forgetPrepared(sql);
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
    auto store = std::make_shared<RowStore>(direct.fields + calculated);
    std::optional<PostgresColumns> columns;
    QString why;
    std::exception_ptr failure;
    // A server often sends nothing until it has sorted every row, then the rows stream in for
    // a while: what has arrived is shown in portions while the rest is still coming.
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
            storeResult(result, *store, *columns);
            if (portion && (portionShown ? sincePortion.hasExpired(kPortionMs)
                                         : store->rowCount() >= kFirstPortionRows)) {
                portionShown = true;
                portion(store);
                sincePortion.start();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!why.isEmpty()) {
        connection.forgetPrepared(sql);
        throw DbError(why);
    }
    return store;
}

} // namespace vorn
