/*
 * Query runs its SQL on a Connection and holds the fetched rows in a shared RowStore. open()
 * offers the statement first to the PostgreSQL reader, then to the SQLite runner, and last to
 * QSqlQuery through the driver; every path ends in finishOpen, which fills the calculated columns
 * and swaps the new store in inside one reset notification. The client-side filter keeps the
 * matching store row indexes in m_visible, and every row accessor maps a visible row through
 * storeRow. edit() keeps a one-row copy of the current row, setValue records which columns were
 * assigned, and post() writes only those columns, finding the row by the copy's key values.
 */
#include "Query.h"

#include "DbError.h"
#include "PostgresRows.h"
#include "SqliteRows.h"
#include "SqliteStatement.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace vorn {

namespace {

// SQLite reports most declared types as text; the declared type of the column says what
// the schema meant (DATE, DATETIME, DECIMAL(18,4), VARCHAR(40)).
FieldDef sqliteFieldDef(sqlite3_stmt *stmt, int col, const QSqlField &f)
{
    // The driver's own type is the starting point; a declared type, when SQLite has one, overrides
    // it, and only text columns get a size: "VARCHAR(40)" gives String of size 40, while
    // "DECIMAL(18,4)" gives Number with no size.
    FieldDef def;
    def.name = f.name().trimmed();
    def.type = fieldTypeFromMetaType(f.metaType().id());
    // Without a statement handle (another driver, or none yet) the driver's type stands as it is.
    const char *decl = stmt ? sqlite3_column_decltype(stmt, col) : nullptr;
    if (!decl)
        return def;
    // Upper-cased so that "decimal" and "DECIMAL" take the same branch below; DATETIME is tested
    // before the exact DATE match.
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
        // Anything not named above, such as TEXT or CHARACTER VARYING(10), is read as text; a size
        // in brackets is taken when there is one.
        def.type = FieldType::String;
        const auto m = sizeRe.match(d);
        if (m.hasMatch())
            def.size = m.captured(1).toInt();
    }
    return def;
}

sqlite3_stmt *sqliteStatement(const QSqlQuery &q)
{
    // Qt's SQLite result hands out its statement in a QVariant typed by name; any other driver's
    // handle, or a query without a result, gives null.
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    return nullptr;
}

// Qt's SQLite driver steps a statement onto its first row while executing it and keeps a
// copy of that row; after that, the statement still stands on that row.
bool sqliteOnFirstRow(sqlite3_stmt *stmt)
{
    // sqlite3_stmt_busy is true only for a statement stepped but not yet run to its end, so a
    // result without rows, already done, reads as not on a row.
    return stmt && sqlite3_stmt_busy(stmt);
}

QString normalisedParam(const QString &name)
{
    // Bindings are kept with their colon, so "Code" and ":Code" name the same parameter.
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

} // namespace

// The store starts with no columns and no rows, which is the state close() treats as nothing to
// clear.
Query::Query(Connection *connection, QObject *parent)
    : DataSet(parent), m_connection(connection), m_store(std::make_shared<RowStore>())
{
}

Query::~Query() = default;

void Query::setSql(const QString &sql)
{
    m_sql = sql;
    // A new text drops the old values; addSql keeps them, since it only extends the text.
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
        // Names match without regard to case; binding a name again replaces its value and keeps
        // its first spelling and place.
        if (b.first.compare(n, Qt::CaseInsensitive) == 0) {
            b.second = value;
            return;
        }
    }
    m_bindings.append({n, value});
}

QVariant Query::boundValue(const QString &name) const
{
    const QVariant *v = boundValueOf(m_bindings, normalisedParam(name));
    return v ? *v : QVariant();
}

void Query::addCalculatedField(const QString &name, FieldType type, Calculator calc)
{
    m_calculated.append({name, type, std::move(calc)});
}

void Query::open()
{
    // The text is noted before the open check, so a refused open still records what was asked.
    if (m_connection)
        m_connection->noteStatement(m_sql);
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("The database connection is not open"), DbFailure::Connection);
    m_connection->refuseWhileWaiting();
    // Earlier rows are dropped before the statement runs, so a failed open leaves the query
    // closed.
    close();
    Connection::PreparedStatement &ps =
        m_connection->prepared(m_sql, Connection::Preparation::Deferred);
    // The engines' own paths first; each says when it takes a statement.
    if (openPostgres(ps))
        return;
    m_connection->prepareForDriver(ps, m_sql);
    // A store from this path holds the statement's columns followed by the calculated ones, so its
    // calculated columns start at ps.fields.size().
    if (RowStorePtr rows = runSqliteStatement(*m_connection, ps, m_sql, m_bindings,
                                              fieldsWithCalculated(ps.fields))) {
        const int cols = int(ps.fields.size());
        finishOpen(std::move(rows), cols);
        return;
    }
    QSqlQuery &q = ps.query;
    for (const auto &b : m_bindings)
        q.bindValue(b.first, boundForm(b.second));
    const bool executed = q.exec();
    m_connection->statementReturned();
    if (!executed) {
        // The error is copied first, since q belongs to the statement that forgetPrepared drops;
        // the next open then prepares the text afresh.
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
    // The raw statement is looked for only on SQLite; on other engines stmt stays null and
    // sqliteOnFirstRow is false.
    sqlite3_stmt *stmt = m_connection->engine() == Engine::SQLite ? sqliteStatement(q) : nullptr;
    if (!ps.fieldsKnown) {
        const QSqlRecord rec = q.record();
        ps.fields.clear();
        for (int c = 0; c < cols; ++c) {
            if (m_connection->engine() == Engine::SQLite) {
                ps.fields.append(sqliteFieldDef(stmt, c, rec.field(c)));
            } else {
                const QSqlField f = rec.field(c);
                // Outside SQLite a size is kept only for text columns whose driver reports a
                // positive length.
                FieldDef def{f.name().trimmed(), fieldTypeFromMetaType(f.metaType().id()), 0};
                if (def.type == FieldType::String && f.length() > 0)
                    def.size = f.length();
                ps.fields.append(def);
            }
        }
        ps.fieldsKnown = true;
    }
    auto store = std::make_shared<RowStore>(fieldsWithCalculated(ps.fields));
    // QSqlQuery::size() is -1 when the driver cannot tell, so room is reserved only for a known
    // count.
    const int size = q.size();
    if (size > 0)
        store->reserve(size);
    if (sqliteOnFirstRow(stmt)) {
        // SQLITE_ROW tells the reader a row is already in hand, so the driver's first row is not
        // stepped past or read twice.
        fetchSqliteRows(stmt, SQLITE_ROW, cols, *store);
    } else {
        while (q.next()) {
            const int r = store->appendRow();
            // setValue leaves a NULL as the new row already has it.
            for (int c = 0; c < cols; ++c)
                store->setValue(r, c, q.value(c));
        }
        // The loop ends both at the last row and on a failed step; only the error tells them
        // apart.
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

bool Query::openPostgres(Connection::PreparedStatement &ps)
{
    // What has arrived is shown in portions while the rest is still coming; no part of a
    // failed fetch stays shown.
    bool portionShown = false;
    RowsSoFar portion;
    // Portions are shown only without calculated columns, so the rows shown so far never lack
    // their calculated values.
    if (m_portionHandler && m_calculated.isEmpty()) {
        // The lambda captures locals by reference; it is called only while fetchPostgresRows runs.
        portion = [&](const RowStorePtr &rows) {
            portionShown = true;
            showPortion(rows, rows->columnCount());
        };
    }
    RowStorePtr store;
    try {
        store = fetchPostgresRows(*m_connection, ps, m_sql, m_bindings, fieldsWithCalculated({}),
                                  portion);
    } catch (...) {
        // A failure after a portion was shown closes the query, so the partial rows do not stay on
        // view; the error is then passed on unchanged.
        if (portionShown)
            close();
        throw;
    }
    if (!store)
        return false;
    // The store holds the statement's columns then the calculated ones: 5 columns and 2 calculated
    // give 7, so cols is 5.
    const int cols = store->columnCount() - int(m_calculated.size());
    finishOpen(std::move(store), cols);
    return true;
}

void Query::showPortion(const RowStorePtr &store, int cols)
{
    // The query is open on the rows so far before the handler hears their count, so the handler
    // may read them.
    finishOpen(store, cols);
    m_portionHandler(store->rowCount());
}

void Query::finishOpen(RowStorePtr store, int cols)
{
    // Calculated columns are filled one column at a time over all rows, so calculator i may read
    // any earlier calculated column of the same row.
    for (int i = 0; i < m_calculated.size(); ++i) {
        const int col = cols + i;
        for (int r = 0; r < store->rowCount(); ++r)
            store->setValue(r, col, m_calculated[i].calc(*store, r));
    }
    // Old store released, new one set, filter reapplied and cursor reset all inside one reset, so
    // views never see a store without its filter.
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
    if (m_connection)
        m_connection->noteStatement(m_sql);
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("The database connection is not open"), DbFailure::Connection);
    close();
    // Without bindings the text runs unprepared through a fresh QSqlQuery.
    if (m_bindings.isEmpty()) {
        // Without values to bind the text runs as it is: data definition included, which a
        // server will not prepare.
        QSqlQuery q(m_connection->database());
        if (!m_connection->run([&] { return q.exec(m_sql); }))
            throw DbError(q.lastError());
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    // With bindings the statement cached on the connection for this text is reused; a failure
    // drops it so the next run prepares again.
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
    // Nothing to clear, so no reset is announced.
    if (!m_open && m_store->rowCount() == 0 && m_store->columnCount() == 0)
        return;
    notifyReset([&] {
        m_open = false;
        releaseStore(m_store);
        m_store = std::make_shared<RowStore>();
        m_visible.reset();
        // Closing also ends any edit or insert: the row and its assigned columns are forgotten.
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
    // A new expression refilters only while filtering is on and rows are open; otherwise it waits
    // for the next open or setFiltered.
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
        // Turning filtering off goes through applyFilter too, which clears the selection so that
        // all rows show again.
        applyFilter();
        resetCursorAfterReload();
    });
}

void Query::applyFilter()
{
    // An expression of only spaces counts as no filter: m_visible is left empty and every store
    // row is visible.
    if (!m_filtered || m_filter.trimmed().isEmpty()) {
        m_visible.reset();
        return;
    }
    const auto predicate = compileFilter(m_filter, m_store->fields());
    QVector<int> rows;
    // select adds the store indexes of the matching rows, in store order.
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
    // With no filter a visible row is its store row; with one, visibleRow must lie within
    // recordCount().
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
    // Text columns are read as a view into the store with no copy; other types go to DataSet's
    // form using scratch.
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
    // Values can be set only on the current row and only while editing or inserting.
    if (state() == State::Browse || row != m_recNo)
        throw DbError(QStringLiteral("The query is not in edit or insert state"));
    detachStore();
    m_store->setValue(storeRow(row), col, v);
    // Assigned columns are what post() writes; unassigned ones are left to the table's defaults or
    // current values.
    m_assigned.insert(col);
    notifyRowChanged(row);
}

void Query::append()
{
    requireOpen();
    // A pending edit or insert is posted first; if that throws, no row is appended.
    if (state() != State::Browse)
        post();
    detachStore();
    const int visibleRow = recordCount();
    notifyRowsInserted(visibleRow, visibleRow, [&] {
        const int r = m_store->appendRow();
        // The new row is added to a filtered selection as well, whether or not it matches the
        // filter, so it can be seen while being filled.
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
    // The one-row copy lets cancel() restore the row and gives post() the key values the row had
    // before it was edited.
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
    // Example: "select * from Items i where ..." writes to Items; only the first word after the
    // first FROM is taken.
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

void Query::post()
{
    if (state() == State::Browse)
        return;
    const QString table = updateTable();
    const int storeR = storeRow(m_editRow);
    QList<int> cols = m_assigned.values();
    // Sorted, so the same set of columns always gives the same text and the prepared statement
    // kept on the connection is reused.
    std::sort(cols.begin(), cols.end());
    // Calculated fields are not table columns.
    const int tableCols = m_store->columnCount() - int(m_calculated.size());
    cols.erase(std::remove_if(cols.begin(), cols.end(), [&](int c) { return c >= tableCols; }),
               cols.end());
    QString sql;
    QVariantList values;
    // Example for an insert: columns 2 and 0 assigned, named Price and Code, give "insert into
    // Items (Code,Price) values (?,?)".
    if (state() == State::Insert) {
        if (cols.isEmpty())
            throw DbError(QStringLiteral("Nothing to insert into %1").arg(table));
        QStringList names, marks;
        for (int c : cols) {
            names << m_store->fields()[c].name;
            marks << QStringLiteral("?");
            values << boundForm(m_store->value(storeR, c));
        }
        sql = QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        // An edit with nothing assigned just returns to browsing; no statement runs.
        if (cols.isEmpty()) {
            setState(State::Browse);
            m_editRow = -1;
            return;
        }
        const QStringList keys = keyFields(table);
        QStringList sets, where;
        for (int c : cols) {
            sets << m_store->fields()[c].name + QStringLiteral("=?");
            values << boundForm(m_store->value(storeR, c));
        }
        for (const QString &k : keys) {
            where << k + QStringLiteral("=?");
            const int kc = m_original.indexOf(k);
            if (kc < 0)
                throw DbError(QStringLiteral("The query does not hold the key field %1").arg(k));
            // Key values come from the copy taken by edit(), so a row whose key was changed is
            // still found by its old key.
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
        // On failure the state stays Insert or Edit with the values in place, so the caller may
        // correct them, post again or cancel.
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
            // The inserted row was appended last, so it is also the last entry of a filtered
            // selection.
            m_store->removeRow(sr);
            if (m_visible)
                m_visible->removeLast();
        });
        clampCursor();
    } else if (state() == State::Edit) {
        // The row is copied back from the snapshot taken by edit().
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
    // Key values are read from the current row as it stands now, through requireField.
    for (const QString &k : keys)
        q.addBindValue(boundForm(value(m_recNo, requireField(k))));
    const bool executed = m_connection->run([&] { return q.exec(); });
    if (!executed)
        throw DbError(q.lastError());
    // The row leaves the store only after the server has deleted it.
    detachStore();
    const int row = m_recNo;
    notifyRowsRemoved(row, row, [&] {
        const int sr = storeRow(row);
        m_store->removeRow(sr);
        if (m_visible) {
            // Store indexes above the removed row drop by one: selection [1,4,7] after deleting
            // visible row 1 (store row 4) becomes [1,6].
            m_visible->remove(row);
            for (int &v : *m_visible)
                if (v > sr)
                    --v;
        }
    });
    clampCursor();
}

} // namespace vorn
