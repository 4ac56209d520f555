/*
 * Keeps a list of Row entries, each pointing either into a query's shared result store (m_base,
 * src >= 0) or into the dataset's own store (m_own, src = -(own + 1)). The four extra columns live
 * in each Row's bits and sindex, and in two sparse hashes keyed by the row's id. defineFrom sets
 * the columns and drops all rows, and appendRowsOf then adds rows. A write to a source column
 * first copies the row into m_own, so the shared store is never written. With a filter on,
 * m_visible lists the m_rows indexes that are shown, and every read and write maps its row through
 * rowIndex.
 */
#include "WorkingDataset.h"

#include "platform/db/DbError.h"

namespace vorn {

// Each name is built once in a static local, and callers get a reference to it.
const QString &WorkingDataset::SflagName()
{
    static const QString s = QStringLiteral("Sflag");
    return s;
}
const QString &WorkingDataset::SindexName()
{
    static const QString s = QStringLiteral("Sindex");
    return s;
}
const QString &WorkingDataset::SselName()
{
    static const QString s = QStringLiteral("Ssel");
    return s;
}
const QString &WorkingDataset::SDefNoteName()
{
    static const QString s = QStringLiteral("SDefNote");
    return s;
}

WorkingDataset::WorkingDataset(QObject *parent, int defNoteSize)
    : DataSet(parent), m_defNoteSize(defNoteSize)
{
    // Defining from no columns still adds the four extra columns, so even a fresh dataset has
    // them, with m_sourceCols at 0.
    defineFrom({});
}

WorkingDataset::~WorkingDataset() = default;

void WorkingDataset::defineFrom(const FieldList &sourceFields)
{
    // A text column must have a width.
    const auto widthOf = [](const FieldDef &f) {
        // A String of size 0 becomes width 1; every other column keeps its size, so an Integer of
        // size 0 stays 0.
        return f.type == FieldType::String && f.size == 0 ? 1 : f.size;
    };
    // The same statement run again (every search of a window) keeps the columns and the empty
    // store of its own rows: making 45 empty columns anew was a good part of a one-row look-up.
    bool same = m_own.rowCount() == 0 && m_fields.size() == sourceFields.size() + 4;
    // The layout is reused only while m_own is empty and the source column count plus four
    // matches. Each source column must then match in type, width and trimmed name.
    for (qsizetype c = 0; same && c < sourceFields.size(); ++c) {
        const FieldDef &f = sourceFields[c], &kept = m_fields[c];
        same = f.type == kept.type && widthOf(f) == kept.size &&
               QStringView(f.name).trimmed() == kept.name;
    }
    // Rows are cleared even when the columns are kept, and releasing m_base lets go of the
    // previous result's shared store.
    notifyReset([&] {
        if (!same) {
            m_fields.clear();
            for (FieldDef f : sourceFields) {
                f.name = f.name.trimmed();
                f.size = widthOf(f);
                m_fields.append(f);
            }
            // m_own is built before the extras are appended, so it holds only source columns. The
            // extras are never stored there.
            m_sourceCols = int(m_fields.size());
            m_own = RowStore(m_fields);
            m_fields.append({SflagName(), FieldType::String, 1});
            m_fields.append({SindexName(), FieldType::Integer, 0});
            m_fields.append({SselName(), FieldType::Boolean, 0});
            m_fields.append({SDefNoteName(), FieldType::String, m_defNoteSize});
        }
        releaseStore(m_base);
        m_rows.clear();
        m_sflagText.clear();
        m_defNoteText.clear();
        m_appendedRow = -1;
        m_visible.reset();
        resetCursorAfterReload();
    });
    setState(State::Browse);
}

void WorkingDataset::appendRowsOf(const Query &query)
{
    const int n = query.recordCount();
    if (n == 0)
        return;
    const RowStorePtr store = query.store();
    // Rows are shared only when no store is shared yet, or it is this very store, and the column
    // counts agree. Otherwise, for example a second query appended after the first, the values are
    // copied.
    const bool share = (!m_base || m_base == store) && store->columnCount() == m_sourceCols;
    notifyReset([&] {
        if (share)
            m_base = store;
        m_rows.reserve(m_rows.size() + n);
        for (int i = 0; i < n; ++i) {
            const int sr = query.storeRow(i);
            // Row fields are src, sindex, id and bits. Sindex counts from 1 within each call, and
            // bits 0 means no extra is null: Sflag reads "1" and Ssel reads False.
            Row row{0, i + 1, m_nextId++, 0};
            if (share) {
                row.src = sr;
            } else {
                // Another result than the one already shared: copy the values by position.
                const int own = m_own.appendRow();
                for (int c = 0; c < m_sourceCols && c < store->columnCount(); ++c)
                    m_own.setValue(own, c, store->value(sr, c));
                // Own row 0 is stored as src -1, and own row 5 as -6.
                row.src = -(own + 1);
            }
            m_rows.append(row);
        }
        // With a filter on, it is run again over all rows so the new ones are tested too.
        if (m_visible)
            applyFilter();
    });
}

int WorkingDataset::recordCount() const
{
    return m_visible ? int(m_visible->size()) : int(m_rows.size());
}

QVariant WorkingDataset::extraValue(const Row &row, int extra) const
{
    switch (extra) {
    case ExtraSflag:
        if (row.bits & SflagNull)
            return QVariant(QMetaType::fromType<QString>());
        // Only Sflag values other than "1" are kept in the hash. They are keyed by id rather than
        // index, because indexes shift when rows are deleted.
        return m_sflagText.value(row.id, QStringLiteral("1"));
    case ExtraSindex:
        if (row.bits & SindexNull)
            return QVariant(QMetaType::fromType<qlonglong>());
        return QVariant(qlonglong(row.sindex));
    case ExtraSsel:
        if (row.bits & SselNull)
            return QVariant(QMetaType::fromType<bool>());
        return QVariant(bool(row.bits & SselTrue));
    case ExtraSDefNote: {
        const auto it = m_defNoteText.constFind(row.id);
        // An absent entry reads as null, since setExtra removes empty strings rather than storing
        // them.
        if (it == m_defNoteText.constEnd())
            return QVariant(QMetaType::fromType<QString>());
        return it.value();
    }
    }
    return {};
}

bool WorkingDataset::extraIsNull(const Row &row, int extra) const
{
    switch (extra) {
    case ExtraSflag:
        return row.bits & SflagNull;
    case ExtraSindex:
        return row.bits & SindexNull;
    case ExtraSsel:
        return row.bits & SselNull;
    case ExtraSDefNote:
        return !m_defNoteText.contains(row.id);
    }
    return true;
}

void WorkingDataset::setExtra(Row &row, int extra, const QVariant &v)
{
    const bool null = !v.isValid() || v.isNull();
    switch (extra) {
    case ExtraSflag:
        if (null) {
            row.bits |= SflagNull;
        } else {
            row.bits &= quint8(~SflagNull);
            // Only the first character is kept. Writing "1" drops the hash entry because "1" is
            // what the getter returns by default.
            const QString s = v.toString().left(1);
            if (s == QLatin1String("1"))
                m_sflagText.remove(row.id);
            else
                m_sflagText.insert(row.id, s);
        }
        break;
    case ExtraSindex:
        if (null) {
            row.bits |= SindexNull;
        } else {
            bool ok = false;
            const int v2 = v.toInt(&ok);
            // Text that is not an integer throws, and the row keeps its old Sindex and null state.
            if (!ok)
                throw DbError(
                    QStringLiteral("'%1' 不是有效的整数（字段 Sindex）").arg(v.toString()));
            row.sindex = v2;
            row.bits &= quint8(~SindexNull);
        }
        break;
    case ExtraSsel:
        if (null) {
            row.bits |= SselNull;
            row.bits &= quint8(~SselTrue);
        } else {
            bool on = v.toBool();
            // For text, only "true" or "1" (trimmed, any case) turn the flag on, so "yes" gives
            // False. Other types follow QVariant::toBool.
            if (v.metaType().id() == QMetaType::QString) {
                const QString s = v.toString().trimmed().toLower();
                on = s == QLatin1String("true") || s == QLatin1String("1");
            }
            row.bits &= quint8(~(SselNull | SselTrue));
            if (on)
                row.bits |= SselTrue;
        }
        break;
    case ExtraSDefNote:
        // An empty string clears the value, and longer text is cut to m_defNoteSize characters,
        // e.g. 20.
        if (null || v.toString().isEmpty())
            m_defNoteText.remove(row.id);
        else
            m_defNoteText.insert(row.id, v.toString().left(m_defNoteSize));
        break;
    }
}

QVariant WorkingDataset::value(int row, int col) const
{
    const Row &r = m_rows[rowIndex(row)];
    // Extra columns follow the source columns. With 10 source columns, column 12 is extra 2, which
    // is Ssel.
    if (col >= m_sourceCols)
        return extraValue(r, col - m_sourceCols);
    return r.src >= 0 ? m_base->value(r.src, col) : m_own.value(-(r.src + 1), col);
}

bool WorkingDataset::isNull(int row, int col) const
{
    const Row &r = m_rows[rowIndex(row)];
    if (col >= m_sourceCols)
        return extraIsNull(r, col - m_sourceCols);
    return r.src >= 0 ? m_base->isNull(r.src, col) : m_own.isNull(-(r.src + 1), col);
}

QString WorkingDataset::text(int row, int col) const
{
    const Row &r = m_rows[rowIndex(row)];
    if (col >= m_sourceCols) {
        const QVariant v = extraValue(r, col - m_sourceCols);
        if (v.isNull())
            return QString();
        // Ssel reads as "True" or "False", and a null extra reads as an empty string.
        if (col - m_sourceCols == ExtraSsel)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
    return r.src >= 0 ? m_base->text(r.src, col) : m_own.text(-(r.src + 1), col);
}

QStringView WorkingDataset::textView(int row, int col, QString &scratch) const
{
    // The typed shortcut is taken only for a source column of the matching type. Extras and other
    // types go through DataSet's own implementation.
    if (col >= m_sourceCols || m_fields[col].type != FieldType::String)
        return DataSet::textView(row, col, scratch);
    const Row &r = m_rows[rowIndex(row)];
    return r.src >= 0 ? m_base->textView(r.src, col) : m_own.textView(-(r.src + 1), col);
}

double WorkingDataset::number(int row, int col) const
{
    if (col >= m_sourceCols ||
        (m_fields[col].type != FieldType::Number && m_fields[col].type != FieldType::Integer))
        return DataSet::number(row, col);
    const Row &r = m_rows[rowIndex(row)];
    return r.src >= 0 ? m_base->number(r.src, col) : m_own.number(-(r.src + 1), col);
}

qint64 WorkingDataset::dateTimeMSecs(int row, int col) const
{
    if (col >= m_sourceCols || m_fields[col].type != FieldType::DateTime)
        return DataSet::dateTimeMSecs(row, col);
    const Row &r = m_rows[rowIndex(row)];
    return r.src >= 0 ? m_base->dateTimeMSecs(r.src, col) : m_own.dateTimeMSecs(-(r.src + 1), col);
}

void WorkingDataset::detachRow(Row &row)
{
    // A row already in m_own is edited in place. A shared row is copied whole first, so a single
    // edit never touches m_base.
    if (row.src < 0)
        return;
    const int own = m_own.appendRow();
    m_own.copyRow(own, *m_base, row.src);
    row.src = -(own + 1);
}

void WorkingDataset::setValue(int row, int col, const QVariant &v)
{
    if (col < 0 || col >= m_fields.size())
        throw DbError(QStringLiteral("Column %1 does not exist").arg(col));
    Row &r = m_rows[rowIndex(row)];
    if (col >= m_sourceCols) {
        setExtra(r, col - m_sourceCols, v);
    } else {
        // Detaching comes before the write, so the value lands in m_own and the shared row stays
        // as loaded.
        detachRow(r);
        m_own.setValue(-(r.src + 1), col, v);
    }
    notifyRowChanged(row);
}

void WorkingDataset::append()
{
    // An earlier unposted appended row is posted first, so at most one appended row is ever
    // pending removal by cancel.
    if (state() == State::Insert)
        post();
    const int at = int(m_rows.size());
    const int visibleAt = recordCount();
    notifyRowsInserted(visibleAt, visibleAt, [&] {
        const int own = m_own.appendRow();
        // A new row has Sflag, Sindex and Ssel null, and SDefNote null by absence. It joins
        // m_visible even if the filter would reject it, so the user can see it.
        m_rows.append(Row{-(own + 1), 0, m_nextId++, quint8(SflagNull | SindexNull | SselNull)});
        if (m_visible)
            m_visible->append(at);
    });
    // m_appendedRow indexes m_rows, not the visible rows.
    m_appendedRow = at;
    setState(State::Insert);
    setRecNo(visibleAt);
}

void WorkingDataset::post()
{
    // Clearing it before the base post means a later cancel keeps the row instead of deleting it.
    m_appendedRow = -1;
    DataSet::post();
}

void WorkingDataset::cancel()
{
    // An unposted appended row is found among the visible rows, made current, taken out of the
    // edit state and then deleted. If the filter hides it, the plain cancel runs and the row
    // stays.
    if (state() == State::Insert && m_appendedRow >= 0) {
        const int visibleRow = m_visible ? int(m_visible->indexOf(m_appendedRow)) : m_appendedRow;
        if (visibleRow >= 0) {
            setRecNo(visibleRow);
            m_appendedRow = -1;
            DataSet::cancel();
            deleteRow();
            return;
        }
    }
    m_appendedRow = -1;
    DataSet::cancel();
}

void WorkingDataset::deleteRow()
{
    if (m_recNo < 0)
        throw DbError(QStringLiteral("No current row to delete"));
    const int visibleRow = m_recNo;
    const int idx = rowIndex(visibleRow);
    notifyRowsRemoved(visibleRow, visibleRow, [&] {
        // The sparse extras are dropped by id before the row goes, so a later row cannot pick them
        // up.
        m_sflagText.remove(m_rows[idx].id);
        m_defNoteText.remove(m_rows[idx].id);
        m_rows.remove(idx);
        if (m_visible) {
            m_visible->remove(visibleRow);
            // Entries above the removed index move down by one to follow the shift in m_rows.
            // Visible [0, 3, 5] minus row 3 becomes [0, 4].
            for (int &v : *m_visible)
                if (v > idx)
                    --v;
        }
    });
    // The pending appended index is cleared if it was this row, or shifted down if it lay after
    // it.
    if (m_appendedRow == idx)
        m_appendedRow = -1;
    else if (m_appendedRow > idx)
        --m_appendedRow;
    setState(State::Browse);
    clampCursor();
    emit cursorMoved(m_recNo);
}

RowStore WorkingDataset::filterView() const
{
    // Every value of every row, extras included, is copied into a store with all columns, so the
    // predicate can read any field. Its row order is that of m_rows, so the indexes it selects are
    // m_rows indexes.
    RowStore view(m_fields);
    view.reserve(int(m_rows.size()));
    for (const Row &r : m_rows) {
        const int vr = view.appendRow();
        for (int c = 0; c < m_sourceCols; ++c) {
            if (r.src >= 0)
                view.setValue(vr, c, m_base->value(r.src, c));
            else
                view.setValue(vr, c, m_own.value(-(r.src + 1), c));
        }
        for (int e = 0; e < 4; ++e)
            view.setValue(vr, m_sourceCols + e, extraValue(r, e));
    }
    return view;
}

void WorkingDataset::applyFilter()
{
    // With the filter off, or an expression that is only blanks, all rows show.
    if (!m_filtered || m_filter.trimmed().isEmpty()) {
        m_visible.reset();
        return;
    }
    const auto predicate = compileFilter(m_filter, m_fields);
    const RowStore view = filterView();
    QVector<int> rows;
    predicate->select(view, view.rowCount(), rows);
    m_visible = std::move(rows);
}

void WorkingDataset::setFilter(const QString &expression)
{
    m_filter = expression;
    // While filtering is off the expression is only stored, and it takes effect on
    // setFiltered(true).
    if (m_filtered) {
        notifyReset([&] {
            applyFilter();
            resetCursorAfterReload();
        });
    }
}

void WorkingDataset::setFiltered(bool on)
{
    // Setting the same state again does nothing, so there is no reset and the cursor does not
    // move.
    if (on == m_filtered)
        return;
    m_filtered = on;
    notifyReset([&] {
        applyFilter();
        resetCursorAfterReload();
    });
}

size_t WorkingDataset::memoryUsed() const
{
    // The shared base store is not counted, and each sparse hash entry is counted as 64 bytes.
    return sizeof(*this) + size_t(m_rows.capacity()) * sizeof(Row) + m_own.memoryUsed() +
           size_t(m_sflagText.size() + m_defNoteText.size()) * 64;
}

namespace {

void fill(Query &query, WorkingDataset &cds, bool suspendQuery)
{
    // An empty query leaves the dataset untouched and opens no update bracket on either side.
    if (query.isEmpty())
        return;
    if (suspendQuery)
        query.beginUpdate();
    cds.beginUpdate();
    try {
        query.first();
        // Turning the dataset's filter off makes every copied row visible.
        cds.setFiltered(false);
        cds.appendRowsOf(query);
        query.last();
        query.next(); // the copy leaves the query past its last row
        if (!cds.isEmpty())
            cds.first();
    } catch (...) {
        cds.first();
        cds.endUpdate();
        if (suspendQuery)
            query.endUpdate();
        throw;
    }
    cds.first();
    cds.endUpdate();
    if (suspendQuery)
        query.endUpdate();
}

void create(const Query &query, WorkingDataset &cds)
{
    // Only an open query has columns to define from, and defining empties the dataset.
    if (!query.isOpen())
        throw DbError(QStringLiteral("The query is not open"));
    cds.defineFrom(query.fields());
}

} // namespace

void CreateWorkingDataset(const Query &query, WorkingDataset &cds)
{
    create(query, cds);
}

void FillWorkingDataset(Query &query, WorkingDataset &cds)
{
    // Passing true brackets the copy with the query's beginUpdate and endUpdate; the 10 variant
    // passes false.
    fill(query, cds, true);
}

void CreateWorkingDataset10(const Query &query, WorkingDataset &cds)
{
    create(query, cds);
}

void FillWorkingDataset10(Query &query, WorkingDataset &cds)
{
    fill(query, cds, false);
}

} // namespace vorn
