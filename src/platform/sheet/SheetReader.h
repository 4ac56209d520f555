#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vorn {

// Reads the sheets of a spreadsheet file row by row, every cell as text: what a person sees in
// the cell, numbers in their shortest exact form ("150", "30.5"), dates as "yyyy-MM-dd" (with
// " HH:mm:ss" when they hold a time), booleans as "TRUE"/"FALSE". Rows come in order with the
// number a spreadsheet program shows beside them (from 1); rows without any cell are skipped.
// Memory holds the file's shared texts and one row, never the whole sheet.
class SheetReader
{
public:
    // Answers false to stop reading.
    using RowHandler = std::function<bool(int rowNumber, const QStringList &cells)>;

    virtual ~SheetReader() = default;
    virtual QStringList sheetNames() const = 0;
    // False when the sheet could not be read to its end (error() says why) or the handler
    // stopped it (stopped() is then true).
    virtual bool readRows(int sheet, const RowHandler &handler) = 0;
    const QString &error() const { return m_error; }
    bool stopped() const { return m_stopped; }

    // A reader for the file by what it holds: an Excel 2007+ workbook (.xlsx, a zip), an
    // Excel 97-2003 workbook (.xls) or text of comma- or semicolon-separated values (.csv,
    // .txt) in UTF-8 or GBK. Null, with the reason in Chinese, for anything else.
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error);

protected:
    void setError(const QString &error) { m_error = error; }
    void setStopped(bool stopped) { m_stopped = stopped; }

private:
    QString m_error;
    bool m_stopped = false;
};

// A number as a spreadsheet cell shows it with the General format: up to 15 significant
// digits, no trailing zeros ("150", "30.5", "0.3" for 0.30000000000000004).
QString sheetNumberText(double value);
// Excel's serial day number (1900 date system, or 1904 when `from1904`) as a date text.
QString sheetDateText(double serial, bool from1904 = false);

} // namespace vorn
