#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vorn {

// Writes a table to an Excel 2007+ workbook (.xlsx) through libxlsxwriter: a caption row, then
// one row per beginRow(). Numbers stay numbers under their column's number format, dates and
// times are date cells, text keeps every character (up to Excel's 32,767 per cell). A sheet
// holds 1,048,576 rows; a longer table goes on in further sheets, each starting with the
// caption row again.
//
// Rows are streamed to a temporary file as they are finished (the library's constant-memory
// mode), so memory stays flat however many rows are written. The workbook is written under a
// temporary name beside `path` and renamed over it by save(), so a failed or abandoned export
// never leaves a half file under the chosen name.
class XlsxWriter
{
public:
    static constexpr qint64 MaxSheetRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;

    struct Column
    {
        QString caption;
        double width = 0;     // in characters; 0: as wide as its widest content
        QString numberFormat; // Excel's format code for the column's numbers; empty: General
        // Excel's format code for the column's dates and date-times; empty: yyyy-mm-dd for
        // dates, yyyy-mm-dd hh:mm:ss for date-times.
        QString dateFormat;
    };

    XlsxWriter(const QString &path, QList<Column> columns);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // False when the temporary file could not be made; error() says why.
    bool isOpen() const { return m_workbook != nullptr; }
    int columnCount() const { return int(m_columns.size()); }
    qint64 rowCount() const { return m_rowCount; }
    int sheetCount() const { return m_sheetCount; }

    void beginRow();
    void addRow(const QVariantList &values);
    // At most one value per column of the current row; a null value or empty text leaves the
    // cell empty.
    void setValue(int column, const QVariant &value);
    void setNumber(int column, double value);
    void setText(int column, QStringView text);
    void setDate(int column, QDate date);
    void setDateTime(int column, const QDateTime &dateTime);
    void setTime(int column, QTime time);
    void setBool(int column, bool value);

    // Finishes the workbook and puts it under the path given; false with error() when any
    // step failed, and then nothing is left behind.
    bool save(QString *error = nullptr);
    const QString &error() const { return m_error; }

    // Pixels of a grid column as Excel's character widths (a character cell is 7 pixels wide
    // with 5 of padding in the default font).
    static double widthFromPixels(int pixels);
    // A grid's number picture ("0.##", "#,0.0", "0") as Excel's format code.
    static QString numberFormatFrom(const QString &picture);
    // A grid's date picture ("yyyy-MM-dd hh:mm:ss") as Excel's format code.
    static QString dateFormatFrom(const QString &picture);

private:
    enum class Kind { Number, Date, DateTime, Time };
    void startSheet();
    bool inRange(int column) const
    {
        return m_sheet && m_row > 0 && column >= 0 && column < int(m_columns.size());
    }
    lxw_format *formatFor(int column, Kind kind);
    void fail(const QString &message);
    void widen(int column, int characters);
    void discard();

    QString m_path;
    QString m_partPath;
    QList<Column> m_columns;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_captionFormat = nullptr;
    QHash<QString, lxw_format *> m_formats;          // by format code
    std::vector<std::vector<lxw_format *>> m_byKind; // [kind][column], made when first used
    std::vector<int> m_widths;                       // widest content per column, characters
    std::vector<lxw_worksheet *> m_sheets;
    int m_sheetCount = 0;
    quint32 m_row = 0; // row of the current sheet; 0 is the caption row
    qint64 m_rowCount = 0;
    QString m_error;
    QByteArray m_scratch;
};

} // namespace vorn
