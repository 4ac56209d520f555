/*
 * Presents a DataSet's records as rows under the grid's columns, binding each column to a dataset
 * field index kept in m_fieldOf and renewed by rebind whenever the columns, the dataset or its
 * layout change. setDataSet forwards the dataset's row, data, reset and layout signals so that
 * views see them as this model's own; resets and layout changes rebuild the binding before they
 * end. Reads go through fieldOf, so a column with no matching field shows nothing. Writes go
 * through writeCell, which positions, edits, sets and posts, and cancels on a DbError and returns
 * its message.
 */
#include "GridColumnModel.h"

#include "DisplayFormat.h"
#include "GridColumn.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QDateTime>

namespace vorn {

namespace {

// Null is false, a string is true only for "true", "1", "y" or "t" after trimming and lowering (so
// " Y " is true and "yes" is false), and any other type is true when its number is nonzero.
bool isTruthy(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("y") ||
               s == QLatin1String("t");
    }
    default:
        return v.toDouble() != 0.0;
    }
}

// A value at exactly 00:00:00 shows only its date part, any other time adds hh:mm:ss, and an
// invalid value shows empty.
QString dateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

GridColumnModel::GridColumnModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridColumnModel::setDataSet(DataSet *dataSet)
{
    // Setting the same dataset again returns early, so no reset or reconnection happens.
    if (m_dataSet == dataSet)
        return;
    beginResetModel();
    // Every connection from the old dataset to this model is dropped, lambdas included, so later
    // signals from it cannot reach this model.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        // A reset of the dataset may change its fields, so the binding is renewed with it.
        connect(m_dataSet, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // While the dataset resets, rowCount reports 0 and its dataChanged is ignored, because
            // field and record indexes may be stale until modelReset rebinds.
            m_resetting = true;
            beginResetModel();
        });
        connect(m_dataSet, &QAbstractItemModel::modelReset, this, [this] {
            rebind();
            m_resetting = false;
            endResetModel();
        });
        connect(m_dataSet, &QAbstractItemModel::dataChanged, this,
                &GridColumnModel::onSourceDataChanged);
        // Row inserts and removals are forwarded with the same first and last under the root, as a
        // row of this model is the dataset's record number.
        connect(
            m_dataSet, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
        connect(m_dataSet, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(
            m_dataSet, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
        connect(m_dataSet, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        // A layout change is turned into a full reset, since rows may have moved and no
        // persistent-index mapping is kept here.
        connect(m_dataSet, &QAbstractItemModel::layoutAboutToBeChanged, this,
                [this] { beginResetModel(); });
        connect(m_dataSet, &QAbstractItemModel::layoutChanged, this, [this] {
            rebind();
            endResetModel();
        });
        // Every column is marked unbound, so reads return empty values after the dataset is gone.
        connect(m_dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_fieldOf.fill(-1);
            endResetModel();
        });
    }
    // The binding is computed for the new dataset (all -1 for none) before the reset ends, so
    // views query with the new field indexes.
    rebind();
    endResetModel();
}

void GridColumnModel::appendColumn(GridColumn *column)
{
    // The new column goes at the end, so model column i stays the grid's column i; its field slot
    // starts at -1 until rebind looks it up.
    const int c = int(m_columns.size());
    beginInsertColumns({}, c, c);
    m_columns.append(column);
    m_fieldOf.append(-1);
    rebind();
    endInsertColumns();
}

void GridColumnModel::columnChanged(GridColumn *column)
{
    // A column this model does not hold is ignored.
    const int c = int(m_columns.indexOf(column));
    if (c < 0)
        return;
    // The field name may have changed, so all bindings are looked up again before the header and
    // every cell of the column are reported changed.
    rebind();
    emit headerDataChanged(Qt::Horizontal, c, c);
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void GridColumnModel::headerChanged(GridColumn *column)
{
    const int c = int(m_columns.indexOf(column));
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

GridColumn *GridColumnModel::gridColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

void GridColumnModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Flags changed for every cell; views ask again when they next open an editor.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridColumnModel::rebind()
{
    // Resizing first keeps m_fieldOf exactly as long as m_columns; each slot is -1 when there is
    // no dataset or no field of that name.
    m_fieldOf.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldOf[c] = m_dataSet ? m_dataSet->fieldIndex(m_columns[c]->fieldName()) : -1;
}

int GridColumnModel::fieldOf(int column) const
{
    // A column out of range reads as unbound rather than failing.
    return column >= 0 && column < m_fieldOf.size() ? m_fieldOf[column] : -1;
}

void GridColumnModel::onSourceDataChanged(const QModelIndex &topLeft,
                                          const QModelIndex &bottomRight)
{
    // Changes during a dataset reset, or with no columns, are dropped: with 0 columns the index
    // below would be out of range.
    if (m_resetting || columnCount() == 0)
        return;
    // Only the columns showing a changed field need repainting, but the range is a row
    // range in practice; naming every column keeps group sums in the proxy simple.
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
}

QVariant GridColumnModel::rawValue(int row, int column) const
{
    const int f = fieldOf(column);
    // An unbound column, a row outside the dataset and a null field all give an invalid QVariant,
    // so callers cannot tell them apart.
    if (f < 0 || !m_dataSet || row < 0 || row >= m_dataSet->recordCount())
        return QVariant();
    if (m_dataSet->isNull(row, f))
        return QVariant();
    return m_dataSet->value(row, f);
}

QString GridColumnModel::displayText(int row, int column) const
{
    const int f = fieldOf(column);
    if (f < 0 || !m_dataSet || row < 0 || row >= m_dataSet->recordCount() ||
        m_dataSet->isNull(row, f))
        return QString();
    // The editor decides first: a check-box cell shows no text (its state comes through
    // CheckStateRole), and a Date editor shows only the date.
    const GridColumn *col = m_columns[column];
    const FieldType type = m_dataSet->fields()[f].type;
    switch (col->editor()) {
    case GridColumn::Editor::CheckBox:
        return QString();
    case GridColumn::Editor::Date: {
        const QVariant v = m_dataSet->value(row, f);
        // A text field is parsed as ISO 8601; text that does not parse is shown as stored.
        if (type == FieldType::String) {
            const QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
            if (dt.isValid())
                return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            return v.toString();
        }
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    }
    case GridColumn::Editor::DateTime: {
        const QVariant v = m_dataSet->value(row, f);
        if (type == FieldType::String)
            return v.toString();
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        break;
    }
    // A display format applies only when the value reads as a number; for a text field the trimmed
    // text is parsed, so "abc" falls through to the plain display.
    if (!col->displayFormat().isEmpty()) {
        bool ok = false;
        const double d = type == FieldType::String ? m_dataSet->text(row, f).trimmed().toDouble(&ok)
                                                   : m_dataSet->value(row, f).toDouble(&ok);
        if (ok)
            return formatFloat(col->displayFormat(), d);
    }
    // Without a format, numbers go through plainNumber, booleans show "True" or "False", and
    // date-times drop a midnight time through dateTimeText.
    switch (type) {
    case FieldType::String:
        return m_dataSet->text(row, f);
    case FieldType::Number:
        return plainNumber(m_dataSet->value(row, f).toDouble());
    case FieldType::Boolean:
        return m_dataSet->value(row, f).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return m_dataSet->value(row, f).toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldType::DateTime:
        return dateTimeText(m_dataSet->value(row, f).toDateTime());
    default:
        return m_dataSet->text(row, f);
    }
}

QString GridColumnModel::writeCell(int row, int column, const QVariant &value)
{
    const int f = fieldOf(column);
    // m_columns.value gives null past the end, so a bad column index yields the message with an
    // empty field name.
    if (!m_dataSet || f < 0)
        return QStringLiteral("Field '%1' not found")
            .arg(m_columns.value(column) ? m_columns[column]->fieldName() : QString());
    if (m_dataSet->isReadOnly())
        return QStringLiteral("The dataset is read-only");
    try {
        // The dataset is moved to the row first because edit and post act on its current record; a
        // dataset already editing is not put into edit again.
        if (m_dataSet->recNo() != row)
            m_dataSet->setRecNo(row);
        if (m_dataSet->state() == DataSet::State::Browse)
            m_dataSet->edit();
        m_dataSet->setValue(row, f, value);
        m_dataSet->post();
    } catch (const DbError &e) {
        // The failed edit is cancelled to leave the dataset out of its edit; an error from cancel
        // is swallowed so that the first message is the one returned.
        try {
            m_dataSet->cancel();
        } catch (const DbError &) {
        }
        return e.message();
    }
    return QString();
}

int GridColumnModel::rowCount(const QModelIndex &parent) const
{
    // Rows exist only under the root; during a reset the count is 0 so views read no stale
    // records.
    if (parent.isValid() || !m_dataSet || m_resetting)
        return 0;
    return m_dataSet->recordCount();
}

int GridColumnModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridColumnModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.row() >= rowCount() || idx.column() >= columnCount())
        return {};
    const GridColumn *col = m_columns[idx.column()];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(idx.row(), idx.column());
    case Qt::EditRole:
    case RawValueRole:
        return rawValue(idx.row(), idx.column());
    case Qt::CheckStateRole:
        if (col->editor() != GridColumn::Editor::CheckBox)
            return {};
        // Only check-box columns answer CheckStateRole, reading the raw value through isTruthy.
        return isTruthy(rawValue(idx.row(), idx.column())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        if (col->editor() == GridColumn::Editor::CheckBox)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        const int f = fieldOf(idx.column());
        // An unbound column aligns as text.
        const FieldType t = f >= 0 ? m_dataSet->fields()[f].type : FieldType::String;
        if (col->editor() == GridColumn::Editor::Currency || t == FieldType::Number ||
            t == FieldType::Integer)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

bool GridColumnModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    if (!idx.isValid() || !(flags(idx) & Qt::ItemIsEditable))
        return false;
    QVariant v = value;
    // A check toggle arrives as Qt::Checked or Unchecked and is stored as a boolean; any role
    // other than edit or check state is refused.
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // Only success or failure is reported here; the error text stays available through writeCell.
    return writeCell(idx.row(), idx.column(), v).isEmpty();
}

QVariant GridColumnModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section]->headerText();
    return {};
}

Qt::ItemFlags GridColumnModel::flags(const QModelIndex &idx) const
{
    return idx.isValid() ? columnFlags(idx.column()) : Qt::NoItemFlags;
}

Qt::ItemFlags GridColumnModel::columnFlags(int column) const
{
    if (column < 0 || column >= columnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const GridColumn *col = m_columns[column];
    // A cell is editable only when the model is editable, the column is neither read-only nor
    // unfocusable, it is bound to a field, and the dataset exists and is writable.
    if (m_editable && !col->isReadOnly() && col->isFocusable() && fieldOf(column) >= 0 &&
        m_dataSet && !m_dataSet->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace vorn
