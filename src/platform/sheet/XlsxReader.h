#pragma once

#include "SheetReader.h"

#include <QHash>
#include <QList>
#include <memory>

namespace vorn {

// Excel 2007+ workbooks (.xlsx): the zip opened with minizip (the zip library libxlsxwriter,
// our .xlsx writer, uses too: QuaZip carries a copy of it whose functions take other
// arguments, and the two cannot live in one process), its XML parts read with
// QXmlStreamReader as they are unpacked. Shared and inline strings, numbers, booleans,
// errors, and dates told by their cell's number format (built-in or the workbook's own).
class XlsxReader : public SheetReader
{
public:
    explicit XlsxReader(const QString &path);
    ~XlsxReader() override;
    bool isOpen() const { return m_open; }
    QStringList sheetNames() const override;
    bool readRows(int sheet, const RowHandler &handler) override;

private:
    bool readWorkbook();
    bool readSharedStrings();
    bool readStyles();
    QString partText(const QString &name, bool *found = nullptr);

    void *m_zip = nullptr; // unzFile
    bool m_open = false;
    bool m_1904 = false;
    QStringList m_names;
    QStringList m_parts;      // the XML part of each sheet, by the sheet's place
    QStringList m_shared;     // shared strings
    QList<bool> m_dateStyles; // by cell style index: whether its number format is a date
};

} // namespace vorn
