/*
 * Implements DataSet's cursor, edit state and Qt item model on top of the rows and fields a
 * subclass supplies through fields(), recordCount(), value(), isNull(), text() and setValue(). The
 * cursor (m_recNo with the eof and bof flags) moves through setRecNo and the navigation calls, and
 * each move is reported by cursorMoved. The by-name field accessors read the row at that cursor.
 * Subclasses change their rows through the notify helpers, which wrap the change in Qt's begin/end
 * model signals unless a beginUpdate/endUpdate batch is open; in that case the outermost endUpdate
 * gives views one reset and one cursorMoved.
 */
#include "DataSet.h"

#include "DbError.h"

namespace vorn {

DataSet::DataSet(QObject *parent) : QAbstractTableModel(parent) {}

// A failed lookup becomes a DbError, so every by-name accessor below fails loudly instead of
// indexing with -1.
int DataSet::requireField(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name.toString()));
    return i;
}

// Any row is clamped into range, so with three rows setRecNo(-5) goes to 0 and setRecNo(9) goes to
// 2. An empty set parks the cursor at -1 with both eof and bof set. The call also clears any eof
// or bof left by next() or prior(), and it always emits cursorMoved, even when the row is
// unchanged.
void DataSet::setRecNo(int row)
{
    const int n = recordCount();
    if (n == 0) {
        m_recNo = -1;
        m_eof = m_bof = true;
    } else {
        m_recNo = qBound(0, row, n - 1);
        m_eof = m_bof = false;
    }
    emit cursorMoved(m_recNo);
}

void DataSet::first()
{
    setRecNo(0);
}

void DataSet::last()
{
    // On an empty set recordCount() - 1 is -1, which setRecNo treats as the empty case.
    setRecNo(recordCount() - 1);
}

void DataSet::next()
{
    const int n = recordCount();
    // Stepping past the last row leaves the cursor on it and only raises eof, so a loop of "while
    // (!eof()) { ...; next(); }" visits the last row once; no cursorMoved is sent.
    if (n == 0 || m_recNo >= n - 1) {
        m_eof = true;
        return;
    }
    setRecNo(m_recNo + 1);
}

void DataSet::prior()
{
    if (recordCount() == 0 || m_recNo <= 0) {
        m_bof = true;
        return;
    }
    setRecNo(m_recNo - 1);
}

bool DataSet::locate(QStringView field, const QVariant &value)
{
    const int col = requireField(field);
    // The match is made on text: the wanted value and each non-NULL cell are compared in their
    // string forms, so 5 matches a cell reading "5" but not "5.0". NULL cells never match, and the
    // first matching row wins.
    const QString wanted = value.toString();
    for (int r = 0, n = recordCount(); r < n; ++r) {
        if (!isNull(r, col) && text(r, col) == wanted) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

QVariant DataSet::fieldValue(QStringView name) const
{
    const int col = requireField(name);
    // With no current row the result is a null QVariant of the field's type, so callers can still
    // see the field's type.
    if (m_recNo < 0)
        return QVariant(metaTypeOf(fields()[col].type));
    return value(m_recNo, col);
}

QString DataSet::fieldText(QStringView name) const
{
    const int col = requireField(name);
    if (m_recNo < 0)
        return QString();
    return text(m_recNo, col);
}

double DataSet::fieldNumber(QStringView name) const
{
    const QVariant v = fieldValue(name);
    // The number is read through the trimmed text, so NULL, no current row and text that is not a
    // number all give 0.0.
    return v.isNull() ? 0.0 : v.toString().trimmed().toDouble();
}

bool DataSet::fieldIsNull(QStringView name) const
{
    const int col = requireField(name);
    return m_recNo < 0 || isNull(m_recNo, col);
}

void DataSet::setFieldValue(QStringView name, const QVariant &v)
{
    const int col = requireField(name);
    if (m_recNo < 0)
        throw DbError(QStringLiteral("No current row"));
    // Writing a field while browsing enters Edit first, so the state reflects the change.
    if (m_state == State::Browse)
        edit();
    setValue(m_recNo, col, v);
}

void DataSet::append()
{
    // The base class refuses to append or delete rows; a subclass that can do either overrides
    // these.
    throw DbError(QStringLiteral("This data set cannot append rows"));
}

void DataSet::edit()
{
    if (m_recNo < 0)
        throw DbError(QStringLiteral("No current row to edit"));
    m_state = State::Edit;
}

void DataSet::post()
{
    m_state = State::Browse;
}

void DataSet::cancel()
{
    m_state = State::Browse;
}

void DataSet::deleteRow()
{
    throw DbError(QStringLiteral("This data set cannot delete rows"));
}

void DataSet::beginUpdate()
{
    // Only the outermost call opens a model reset. Nested calls only count, so views see one reset
    // however deep the batch goes.
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void DataSet::endUpdate()
{
    // An unmatched endUpdate is ignored, which keeps the depth from going negative.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0) {
        // cursorMoved is held back during a batch and sent once here, after views have been given
        // the new rows.
        endResetModel();
        emit cursorMoved(m_recNo);
    }
}

void DataSet::resetCursorAfterReload()
{
    if (recordCount() > 0) {
        m_recNo = 0;
        m_eof = m_bof = false;
    } else {
        m_recNo = -1;
        m_eof = m_bof = true;
    }
    // Inside a batch this signal is left to endUpdate, which sends it once.
    if (!updating())
        emit cursorMoved(m_recNo);
}

// The current row is kept where possible and only pulled back into range: with 10 rows left and
// recNo at 12, it becomes 9. No signal is emitted.
void DataSet::clampCursor()
{
    const int n = recordCount();
    if (n == 0) {
        m_recNo = -1;
        m_eof = m_bof = true;
    } else if (m_recNo >= n) {
        m_recNo = n - 1;
    } else if (m_recNo < 0) {
        m_recNo = 0;
        m_eof = m_bof = false;
    }
}

void DataSet::notifyRowChanged(int row)
{
    // Inside a batch the coming reset already covers this row, so no dataChanged is sent.
    if (!updating())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSet::notifyRowsInserted(int first, int last, const std::function<void()> &doInsert)
{
    // Inside a batch the rows change without insert signals, because endUpdate resets the whole
    // model. Outside a batch the change sits between beginInsertRows and endInsertRows, as Qt's
    // models require.
    if (updating()) {
        doInsert();
        return;
    }
    beginInsertRows({}, first, last);
    doInsert();
    endInsertRows();
}

void DataSet::notifyRowsRemoved(int first, int last, const std::function<void()> &doRemove)
{
    if (updating()) {
        doRemove();
        return;
    }
    beginRemoveRows({}, first, last);
    doRemove();
    endRemoveRows();
}

void DataSet::notifyReset(const std::function<void()> &doReset)
{
    if (updating()) {
        doReset();
        return;
    }
    beginResetModel();
    doReset();
    endResetModel();
}

int DataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

QVariant DataSet::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.row() >= recordCount() || idx.column() >= fieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const FieldType t = fields()[idx.column()].type;
        // For display, a NULL cell is empty whatever its type, and for editing the same holds for
        // strings. Other types hand an editor whatever value() returns, even for NULL.
        if (t == FieldType::String || role == Qt::DisplayRole)
            return isNull(idx.row(), idx.column()) ? QVariant() : value(idx.row(), idx.column());
        return value(idx.row(), idx.column());
    }
    default:
        return {};
    }
}

bool DataSet::setData(const QModelIndex &idx, const QVariant &v, int role)
{
    // An edit from a view goes through setValue, and a DbError becomes a refused edit instead of
    // escaping into the view.
    if (!idx.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    try {
        setValue(idx.row(), idx.column(), v);
    } catch (const DbError &) {
        return false;
    }
    return true;
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < fieldCount())
        return fields()[section].name;
    if (role == Qt::DisplayRole && orientation == Qt::Vertical)
        return section + 1;
    return {};
}

Qt::ItemFlags DataSet::flags(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace vorn
