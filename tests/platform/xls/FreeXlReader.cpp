/*
 * Wraps one FreeXL handle: the constructor opens the workbook and the destructor closes it. Every
 * call stores FreeXL's return code in m_error, so a caller checks error() right after the call it
 * cares about. cell() reads from whichever sheet selectSheet last made active, so selectSheet must
 * come first.
 */
#include "FreeXlReader.h"

#include <QFile>

#include <freexl.h>

namespace vorn {

FreeXlReader::FreeXlReader(const QString &path)
{
    m_error = freexl_open(QFile::encodeName(path).constData(), &m_handle);
}

FreeXlReader::~FreeXlReader()
{
    freexl_close(m_handle); // FreeXL wants this even after a failed open
}

int FreeXlReader::sheetCount()
{
    unsigned int count = 0;
    m_error = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    return int(count);
}

QString FreeXlReader::sheetName(int sheet)
{
    const char *name = nullptr;
    // The sheet index is narrowed to 16 bits for FreeXL. On failure an empty name is returned and
    // the code stays in error().
    m_error = freexl_get_worksheet_name(m_handle, quint16(sheet), &name);
    return m_error == FREEXL_OK ? QString::fromUtf8(name) : QString();
}

QPair<int, int> FreeXlReader::selectSheet(int sheet)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    m_error = freexl_select_active_worksheet(m_handle, quint16(sheet));
    // Dimensions are queried only after a successful selection; otherwise {0, 0} comes back with
    // the selection error kept.
    if (m_error == FREEXL_OK)
        m_error = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    return {int(rows), int(columns)};
}

FreeXlReader::Cell FreeXlReader::cell(int row, int column)
{
    FreeXL_CellValue v;
    m_error = freexl_get_cell_value(m_handle, unsigned(row), quint16(column), &v);
    // A failed read and a cell type not listed below both give a Null cell; only error() tells
    // them apart. Dates and times keep FreeXL's text form rather than being parsed.
    if (m_error != FREEXL_OK)
        return {};
    switch (v.type) {
    case FREEXL_CELL_INT:
        return {Integer, v.value.int_value};
    case FREEXL_CELL_DOUBLE:
        return {Double, v.value.double_value};
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return {Text, QString::fromUtf8(v.value.text_value)};
    case FREEXL_CELL_DATE:
        return {Date, QString::fromUtf8(v.value.text_value)};
    case FREEXL_CELL_DATETIME:
        return {DateTime, QString::fromUtf8(v.value.text_value)};
    case FREEXL_CELL_TIME:
        return {Time, QString::fromUtf8(v.value.text_value)};
    default:
        return {};
    }
}

} // namespace vorn
