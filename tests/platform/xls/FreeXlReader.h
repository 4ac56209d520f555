#pragma once

#include <QString>
#include <QVariant>

namespace vorn {

// FreeXL, a C library that reads .xls files, opened in process: a third reader besides
// xlrd and LibreOffice, quick enough to look at every cell of a large workbook.
class FreeXlReader
{
public:
    enum Kind { Null, Integer, Double, Text, Date, DateTime, Time };
    struct Cell
    {
        Kind kind = Null;
        QVariant value; // int, double, or the text FreeXL gives (dates as "yyyy-mm-dd ...")
    };

    explicit FreeXlReader(const QString &path);
    ~FreeXlReader();
    FreeXlReader(const FreeXlReader &) = delete;
    FreeXlReader &operator=(const FreeXlReader &) = delete;

    // FreeXL's error code for the last call, 0 when it succeeded.
    int error() const { return m_error; }

    int sheetCount();
    QString sheetName(int sheet);
    // Selects sheet and returns its rows and columns.
    QPair<int, int> selectSheet(int sheet);
    Cell cell(int row, int column);

private:
    const void *m_handle = nullptr;
    int m_error = 0;
};

} // namespace vorn
