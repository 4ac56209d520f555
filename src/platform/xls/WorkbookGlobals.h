#pragma once

#include "BiffBuffer.h"

#include <QStringList>

#include <vector>

namespace vorn {

class SharedStringTable;

// The workbook globals substream: version, fonts, number formats, cell formats, the sheet
// directory and the shared strings. Sheet positions are known only once the globals are
// written, so they are filled in afterwards with setSheetPosition.
class WorkbookGlobals
{
public:
    explicit WorkbookGlobals(QStringList sheetNames) : m_sheetNames(std::move(sheetNames)) {}

    void write(BiffBuffer &out, const SharedStringTable &sst);
    // Records where sheet's BOF record starts in the workbook stream.
    void setSheetPosition(BiffBuffer &out, int sheet, quint32 position) const;

private:
    QStringList m_sheetNames;
    std::vector<qsizetype> m_positionFields;
};

} // namespace vorn
