#pragma once

#include "SharedStringTable.h"
#include "Worksheet.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariantList>

#include <vector>

namespace vorn {

// Writes a table to an Excel 97-2003 workbook (.xls): a caption row, then one row per
// addRow. Numbers stay numbers, dates and times are date cells, text keeps every
// character. Past the 65,536 rows a BIFF8 sheet can hold, the table goes on in further
// sheets (Sheet1, Sheet2, ...), each starting with the caption row again.
//
// Cells are encoded as they arrive, so memory holds the finished records and each distinct
// text once, never a value per cell. save() writes the whole file at once, replacing any
// file of that name only when everything has been written.
class XlsWriter
{
public:
    static constexpr int MaxSheetRows = 65536;
    static constexpr int MaxColumns = 256;

    explicit XlsWriter(QStringList captions);
    // A writer may hold tens of megabytes of records: moved, never copied.
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;
    XlsWriter(XlsWriter &&) = default;
    XlsWriter &operator=(XlsWriter &&) = default;

    int columnCount() const { return int(m_captions.size()); }
    qint64 rowCount() const { return m_rowCount; }
    int sheetCount() const { return int(m_sheets.size()); }

    // One row; value i goes under caption i, values past the last caption are ignored.
    // A null QVariant or empty text leaves its cell empty.
    void addRow(const QVariantList &values);

    // The same without a QVariant per cell: beginRow(), then at most one value per column,
    // columns in ascending order.
    void beginRow();
    void setValue(int column, const QVariant &value);
    void setNumber(int column, double value);
    void setText(int column, QStringView text);
    void setDate(int column, QDate date);
    void setDateTime(int column, const QDateTime &dateTime);
    void setTime(int column, QTime time);
    void setBool(int column, bool value);

    bool save(const QString &path, QString *error) const;

    // Excel's serial day number of date in the 1900 date system, which counts the
    // non-existent 1900-02-29; -1 outside 1900-01-01 .. 9999-12-31.
    static double dateSerial(QDate date);

private:
    void startSheet();
    // Row 0 is the caption row: until beginRow() there is no row to write to.
    bool inRange(int column) const { return m_row != 0 && column >= 0 && column < m_columns; }
    void widen(int column, int width)
    {
        if (width > m_widths[size_t(column)])
            m_widths[size_t(column)] = quint8(width);
    }

    QStringList m_captions;
    int m_columns = 0; // columns that are written, at most MaxColumns
    SharedStringTable m_sst;
    std::vector<Worksheet> m_sheets;
    std::vector<quint8> m_widths; // widest content per column, in character cells
    quint16 m_row = 0;
    qint64 m_rowCount = 0;
};

} // namespace vorn
