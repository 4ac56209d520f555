#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <memory>
#include <optional>

namespace vorn {

// The in-memory table every list and entry grid shows: the columns of a query result plus
// Sflag, Sindex, Ssel and SDefNote. Rows loaded from a query share that query's fetched
// values (only row numbers are copied); a row is copied into the dataset's own store the
// first time one of its values is edited, so rebuilding 100,000 rows costs no value copies.
class WorkingDataset : public DataSet
{
    Q_OBJECT
public:
    // defNoteSize: width of SDefNote (20; 100 in the item dictionary).
    explicit WorkingDataset(QObject *parent = nullptr, int defNoteSize = 20);
    ~WorkingDataset() override;

    // Column definitions afresh from a result's columns (sizes of 0 become 1), plus the four
    // extra columns. All rows are gone afterwards.
    void defineFrom(const FieldList &sourceFields);
    // Appends every row the query shows (its filter applied), numbering Sindex from 1.
    void appendRowsOf(const Query &query);

    // Client-side filter, as on a query.
    void setFilter(const QString &expression);
    QString filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // DataSet
    const FieldList &fields() const override { return m_fields; }
    int recordCount() const override;
    QVariant value(int row, int col) const override;
    bool isNull(int row, int col) const override;
    double number(int row, int col) const override;
    QString text(int row, int col) const override;
    QStringView textView(int row, int col, QString &scratch) const override;
    qint64 dateTimeMSecs(int row, int col) const override;
    void setValue(int row, int col, const QVariant &value) override;
    void append() override; // a row of NULLs at the end, made current
    void post() override;   // values are applied at once; post only ends the edit state
    void cancel() override; // an appended row not yet posted is removed
    void deleteRow() override;

    int sourceColumnCount() const { return m_sourceCols; }
    size_t memoryUsed() const;

    static const QString &SflagName();
    static const QString &SindexName();
    static const QString &SselName();
    static const QString &SDefNoteName();

private:
    struct Row
    {
        qint32 src;    // >= 0: row of m_base; < 0: row -(src + 1) of m_own
        qint32 sindex; // Sindex value
        qint32 id;     // stable identity for the sparse extra values
        quint8 bits;   // see the Bit enum
    };
    enum Bit : quint8 {
        SselTrue = 1,
        SflagNull = 2,
        SindexNull = 4,
        SselNull = 8,
    };
    enum Extra { ExtraSflag = 0, ExtraSindex, ExtraSsel, ExtraSDefNote };

    int rowIndex(int visibleRow) const
    {
        return m_visible ? m_visible->at(visibleRow) : visibleRow;
    }
    void detachRow(Row &row);
    void applyFilter();
    RowStore filterView() const;
    QVariant extraValue(const Row &row, int extra) const;
    bool extraIsNull(const Row &row, int extra) const;
    void setExtra(Row &row, int extra, const QVariant &value);

    FieldList m_fields;
    int m_sourceCols = 0;
    int m_defNoteSize;
    RowStorePtr m_base;
    RowStore m_own;
    QVector<Row> m_rows;
    qint32 m_nextId = 0;
    QHash<qint32, QString> m_sflagText;   // Sflag values other than "1"
    QHash<qint32, QString> m_defNoteText; // non-empty SDefNote values
    int m_appendedRow = -1;               // row appended and not yet posted
    QString m_filter;
    bool m_filtered = false;
    std::optional<QVector<int>> m_visible;
};

// Rebuild a working dataset from an open query: define its columns afresh, then copy the
// rows. Every window rebuilds this way after each fetch and each filter change.
void CreateWorkingDataset(const Query &query, WorkingDataset &cds);
void FillWorkingDataset(Query &query, WorkingDataset &cds);
// The item dictionary's twins (they leave the query's display alone).
void CreateWorkingDataset10(const Query &query, WorkingDataset &cds);
void FillWorkingDataset10(Query &query, WorkingDataset &cds);

} // namespace vorn
