#pragma once

#include "BiffBuffer.h"

#include <QString>

#include <vector>

namespace vorn {

// One sheet of the workbook: its cell records, encoded as the cells arrive, and the few
// records that frame them. Cells go in row by row, left to right. Rows are added top to bottom and
// cells left to right, which is the order BIFF wants them in, so nothing is sorted or held back.
class Worksheet
{
public:
    explicit Worksheet(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    // Rows in use, the caption row included.
    int rowCount() const { return m_rows; }
    // Starts the next row and returns its index.
    quint16 nextRow() { return quint16(m_rows++); }

    void addNumber(quint16 row, quint16 column, quint16 xf, double value);
    void addString(quint16 row, quint16 column, quint16 xf, quint32 sstIndex);
    void addBoolean(quint16 row, quint16 column, bool value);
    void addError(quint16 row, quint16 column, quint8 code);

    // The records before the cells (columnWidths in 1/256 of a character, one per column)
    // and after them. Only one sheet of a workbook is the selected one.
    BiffBuffer head(const std::vector<quint16> &columnWidths) const;
    BiffBuffer tail(bool selected) const;
    QByteArrayView cells() const { return m_cells.view(); }

    // Excel's compact number form (RK) for value, if it holds value exactly.
    static bool toRk(double value, quint32 *rk);

private:
    void extendRun(quint16 xf, quint32 rk);

    QString m_name;
    BiffBuffer m_cells;
    int m_rows = 0;
    // The last compact number written, as an RK record or as a MULRK record of neighbouring
    // cells, which it turns into when the next column's number is compact too. The buffer
    // holds a finished record at every step.
    qsizetype m_runStart = -1;
    qsizetype m_runEnd = -1;
    quint16 m_runRow = 0;
    quint16 m_runFirst = 0;
    quint16 m_runLast = 0;
};

} // namespace vorn
