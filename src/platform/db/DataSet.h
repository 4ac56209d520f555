#pragma once

#include "FieldDef.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QVariant>
#include <functional>

namespace vorn {

// What grids, trees and the shared routines see of a table of rows: its fields, its rows,
// a current row (the cursor), edit and post, and batched display updates. Both the query
// and the working dataset are one.
class DataSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    explicit DataSet(QObject *parent = nullptr);

    // Shape
    virtual const FieldList &fields() const = 0;
    int fieldCount() const { return int(fields().size()); }
    int fieldIndex(QStringView name) const { return indexOfField(fields(), name); }
    int requireField(QStringView name) const; // throws DbError when missing
    bool hasField(QStringView name) const { return fieldIndex(name) >= 0; }

    // Rows (the visible ones, in order)
    virtual int recordCount() const = 0;
    bool isEmpty() const { return recordCount() == 0; }
    virtual QVariant value(int row, int col) const = 0;
    virtual bool isNull(int row, int col) const = 0;
    virtual QString text(int row, int col) const = 0;
    // The text of a cell without copying it where the set keeps text in place; `scratch`
    // holds it otherwise. Valid until the set changes.
    virtual QStringView textView(int row, int col, QString &scratch) const
    {
        scratch = text(row, col);
        return scratch;
    }
    // A cell as value(row, col).toDouble() gives it, without the QVariant where the set can.
    virtual double number(int row, int col) const { return value(row, col).toDouble(); }
    // A non-NULL date-time cell as milliseconds since the epoch.
    virtual qint64 dateTimeMSecs(int row, int col) const
    {
        return value(row, col).toDateTime().toMSecsSinceEpoch();
    }
    virtual void setValue(int row, int col, const QVariant &value) = 0;

    // Cursor. recNo() is -1 when the set is empty.
    int recNo() const { return m_recNo; }
    void setRecNo(int row);
    void first();
    void last();
    void next();  // past the last row sets eof()
    void prior(); // before the first sets bof()
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool locate(QStringView field, const QVariant &value); // exact match; cursor moves on success

    // Field access at the cursor, names matched without regard to case.
    QVariant fieldValue(QStringView name) const;
    QString fieldText(QStringView name) const; // "" for NULL
    double fieldNumber(QStringView name) const;
    bool fieldIsNull(QStringView name) const;
    void setFieldValue(QStringView name, const QVariant &value);

    // Edit states. Working datasets apply values at once; a query buffers them until post().
    State state() const { return m_state; }
    virtual void append();
    virtual void edit();
    virtual void post();
    virtual void cancel();
    virtual void deleteRow();

    // Display updates: between the outermost beginUpdate() and endUpdate() views see one reset.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateDepth > 0; }

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

signals:
    void cursorMoved(int row);

protected:
    void setState(State s) { m_state = s; }
    // Called by subclasses after rows appeared, vanished or were all replaced.
    void resetCursorAfterReload();
    void clampCursor();
    void notifyRowChanged(int row);
    void notifyRowsInserted(int first, int last, const std::function<void()> &doInsert);
    void notifyRowsRemoved(int first, int last, const std::function<void()> &doRemove);
    void notifyReset(const std::function<void()> &doReset);

    int m_recNo = -1;
    bool m_eof = true;
    bool m_bof = true;

private:
    State m_state = State::Browse;
    int m_updateDepth = 0;
    bool m_readOnly = false;
};

// Suspends a dataset's display for its lifetime: the views see one reset when it ends, however
// the scope is left (a fetch that fails leaves no grid frozen).
class DisplaySuspension
{
public:
    explicit DisplaySuspension(DataSet &set) : m_set(set) { m_set.beginUpdate(); }
    ~DisplaySuspension() { m_set.endUpdate(); }
    DisplaySuspension(const DisplaySuspension &) = delete;
    DisplaySuspension &operator=(const DisplaySuspension &) = delete;

private:
    DataSet &m_set;
};

} // namespace vorn
