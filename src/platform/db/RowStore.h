#pragma once

#include "DateTimeText.h"
#include "FieldDef.h"
#include "PodArray.h"
#include "TextArena.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

namespace vorn {

// Column-wise table of values. Text lives in one UTF-16 arena per column, numbers in plain
// arrays, so 100,000 rows of a 45-column product result cost a fraction of a
// QVariant-per-cell table and a filter can scan a column as QStringViews without copying.
class RowStore
{
public:
    explicit RowStore(FieldList fields = {});

    const FieldList &fields() const { return m_fields; }
    int columnCount() const { return int(m_fields.size()); }
    int rowCount() const { return m_rows; }
    int indexOf(QStringView name) const { return indexOfField(m_fields, name); }

    void reserve(int rows);
    int appendRow(); // a row of NULLs; returns its index
    void setValue(int row, int col, const QVariant &value);
    void setNull(int row, int col);
    void setText(int row, int col, QStringView text);
    // A date-time column's instant, in milliseconds since the epoch.
    void setDateTimeMSecs(int row, int col, qint64 msecs);
    // The fetch's fast paths, for a value the engine hands over in its own form: a number
    // into a column of its kind is stored as it is (another column converts it as setValue
    // does), UTF-8 text is decoded straight into a text column's arena.
    void setReal(int row, int col, double value);
    void setInteger(int row, int col, qint64 value);
    // UTF-8 text into a text column's cell that is still NULL, as every cell of a row a fetch
    // has just appended (unchecked: a fetch writes millions of cells).
    void setNewUtf8Text(int row, int col, QByteArrayView utf8);
    // Date or date-time text into a column of its kind, read in place; other forms and other
    // columns go through setValue.
    void setDateTimeUtf8(int row, int col, QByteArrayView text, LocalTimes &localTimes,
                         ZoneInText zone = ZoneInText::Refused);
    void removeRow(int row);
    void copyRow(int destRow, const RowStore &src, int srcRow); // same column layout

    bool isNull(int row, int col) const
    {
        const Column &c = m_cols[col];
        return c.text ? c.start[row] == kNoText : c.nulls[row] != 0;
    }
    QVariant value(int row, int col) const;
    // Text columns only: a view into the arena, valid until the store changes.
    QStringView textView(int row, int col) const;
    // Calls f(row, text) for every non-NULL cell of a text column among the first `rows`.
    template <typename F> void forEachText(int col, int rows, F &&f) const
    {
        const Column &c = m_cols[col];
        if (!c.text)
            return;
        const quint32 *start = c.start.data();
        for (int r = 0; r < rows; ++r) {
            if (start[r] != kNoText)
                f(r, c.arena.value(start[r]));
        }
    }
    // The rows among the first `rows` whose text holds `needle` (code unit for code unit),
    // in order, appended to `out`; a text column only.
    void selectContaining(int col, int rows, QStringView needle, QVector<int> &out) const;
    // Any column as the text a user would type or see ("" for NULL).
    QString text(int row, int col) const;
    double number(int row, int col) const; // 0 for NULL or text that is not a number
    // A date-time cell as milliseconds since the epoch, without building a local QDateTime
    // (which asks the time zone database every time).
    qint64 dateTimeMSecs(int row, int col) const { return m_cols[col].ints[row]; }

    size_t memoryUsed() const;

private:
    struct Column
    {
        // Plain arrays: a fetch writes millions of cells, and every write through a shared
        // Qt container first checks whether it must detach.
        bool text = false;       // a String column: NULL where no value starts, no flags
        PodArray<quint8> nulls;  // other columns
        PodArray<qint64> ints;   // Integer, Boolean, Date (julian day), DateTime (ms since epoch)
        PodArray<double> reals;  // Number
        TextArena arena;         // String
        PodArray<quint32> start; // String: where the value starts in the arena
        std::vector<QByteArray> bytes;
    };
    // A text cell that holds no value.
    static constexpr quint32 kNoText = 0xFFFFFFFF;

    FieldList m_fields;
    std::vector<Column> m_cols;
    int m_rows = 0;
    qsizetype m_slots = 0;    // rows the arrays hold, the ones past the last row NULL
    qsizetype m_reserved = 0; // rows reserve() made room for
};

using RowStorePtr = std::shared_ptr<RowStore>;

// Lets go of a store. The last owner of a large one frees it on the module's threads: giving
// 100,000 products' memory back to the system takes milliseconds that a search which replaces
// them should not wait for.
void releaseStore(RowStorePtr &store);

} // namespace vorn
