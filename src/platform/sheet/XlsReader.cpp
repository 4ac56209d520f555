#include "XlsReader.h"

#include <QFile>
#include <freexl.h>

namespace vorn {

XlsReader::XlsReader(const QString &path)
{
    const int opened = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    unsigned int count = 0;
    if (opened == FREEXL_OK &&
        freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK) {
        unsigned int password = 0;
        freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password);
        if (password == FREEXL_BIFF_OBFUSCATED) {
            setError(QStringLiteral("工作簿有密码保护，不能读取"));
        } else {
            for (unsigned int i = 0; i < count; ++i) {
                const char *name = nullptr;
                freexl_get_worksheet_name(m_handle, quint16(i), &name);
                m_names << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
            }
            return;
        }
    } else {
        setError(QStringLiteral("文件不是可以读取的 Excel 97-2003 工作簿（错误 %1）").arg(opened));
    }
    // FreeXL wants its handle closed also after a failed open.
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
}

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

QStringList XlsReader::sheetNames() const
{
    return m_names;
}

bool XlsReader::readRows(int sheet, const RowHandler &handler)
{
    // The handle is null after a failed constructor, so this check also stops a read from a reader
    // that never opened.
    if (!m_handle || sheet < 0 || sheet >= m_names.size() ||
        freexl_select_active_worksheet(m_handle, quint16(sheet)) != FREEXL_OK) {
        setError(QStringLiteral("工作表读取失败"));
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        setError(QStringLiteral("工作表读取失败"));
        return false;
    }
    QStringList cells;
    for (unsigned int r = 0; r < rows; ++r) {
        cells.clear();
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            QString text;
            if (freexl_get_cell_value(m_handle, r, c, &v) == FREEXL_OK) {
                switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = sheetNumberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    break;
                }
            }
            // A row counts only when some cell gave text; cell types that fall to the default
            // branch leave an empty string.
            any = any || !text.isEmpty();
            cells.append(text);
        }
        // Trailing empty cells are dropped so a row ends at its last filled cell; empty cells
        // before that keep their places.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        if (!any)
            continue;
        // FreeXL counts rows from 0, so row r is reported as r + 1, the number a spreadsheet
        // program shows.
        if (!handler(int(r) + 1, cells)) {
            setStopped(true);
            return false;
        }
    }
    return true;
}

} // namespace vorn
