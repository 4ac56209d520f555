#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace vorn {

class SheetReader;

// One sheet of a spreadsheet as the import reads it: the header row and every row below it,
// each cell's text kept in one shared buffer (a row costs its characters, not an object per
// cell). The header row is the first of the sheet's first rows that names two product fields
// or the product number, so a title line above the table (often a merged cell) is passed over.
class ImportSheet
{
public:
    // False with the reader's reason when the sheet cannot be read to its end, or with
    // `stopped` when `keepGoing` gave up.
    bool read(SheetReader &reader, int sheet, QString *error,
              const std::function<bool(int rowsRead)> &keepGoing = {});

    int headerRowNumber() const { return m_headerRow; } // 0 when the sheet is empty
    const QStringList &headers() const { return m_headers; }
    int rowCount() const { return int(m_rowNumbers.size()); }
    int rowNumber(int row) const { return m_rowNumbers[row]; } // as a spreadsheet shows it
    QStringList cells(int row) const;

    // For each column of the header, the index of the product field it names
    // (ProductImportFields), or -1. A field named by two columns is taken from the first.
    QList<int> defaultMapping() const;

private:
    void add(int rowNumber, const QStringList &cells);

    int m_headerRow = 0;
    QStringList m_headers;
    QVector<int> m_rowNumbers;
    QVector<qsizetype> m_starts; // where each row's text starts in m_text
    QString m_text;              // the cells of every row, each ended by a unit separator
};

} // namespace vorn
