#include "Worksheet.h"

#include "BiffRecords.h"

#include <cmath>
#include <cstring>

namespace vorn {

namespace {

// Cell records are fixed-size and written straight into reserved space: four header bytes,
// then row, column and format.
char *cellRecord(BiffBuffer &out, quint16 type, quint16 dataSize, quint16 row, quint16 column,
                 quint16 xf)
{
    char *p = out.grow(4 + dataSize);
    qToLittleEndian(type, p);
    qToLittleEndian(dataSize, p + 2);
    qToLittleEndian(row, p + 4);
    qToLittleEndian(column, p + 6);
    qToLittleEndian(xf, p + 8);
    return p + 10;
}

} // namespace

bool Worksheet::toRk(double value, quint32 *rk)
{
    constexpr double minInt = -536870912.0; // 30-bit signed range
    constexpr double maxInt = 536870911.0;
    if (value >= minInt && value <= maxInt) {
        const qint32 i = qint32(value);
        if (double(i) == value && !(value == 0 && std::signbit(value))) {
            *rk = (quint32(i) << 2) | 2;
            return true;
        }
    }
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x3FFFFFFFFull) == 0) { // the low 34 bits are not stored
        *rk = quint32(bits >> 32);
        return true;
    }
    // Prices and quantities with two decimals: the value times 100 as an integer, as long
    // as a reader dividing by 100 gets back exactly this double.
    const double hundred = value * 100;
    if (hundred >= minInt && hundred <= maxInt) {
        const qint32 i = qint32(std::nearbyint(hundred));
        if (double(i) / 100 == value) {
            *rk = (quint32(i) << 2) | 3;
            return true;
        }
    }
    return false;
}

void Worksheet::extendRun(quint16 xf, quint32 rk)
{
    // RK is rw, col, xf, rk; MULRK is rw, colFirst, (xf, rk)..., colLast. A lone RK is thus
    // a MULRK of one without its last column.
    if (m_runFirst != m_runLast)
        m_cells.shrink(2);
    char *p = m_cells.grow(8);
    qToLittleEndian(xf, p);
    qToLittleEndian(rk, p + 2);
    qToLittleEndian(++m_runLast, p + 6);
    const quint16 count = m_runLast - m_runFirst + 1;
    m_cells.patchU16(m_runStart, biff::MulRk);
    m_cells.patchU16(m_runStart + 2, quint16(6 + 6 * count));
}

void Worksheet::addNumber(quint16 row, quint16 column, quint16 xf, double value)
{
    quint32 rk;
    if (toRk(value, &rk)) {
        // Only the record last written can grow.
        if (m_runEnd == m_cells.size() && row == m_runRow && column == m_runLast + 1) {
            extendRun(xf, rk);
        } else {
            m_runStart = m_cells.size();
            m_runRow = row;
            m_runFirst = m_runLast = column;
            qToLittleEndian(rk, cellRecord(m_cells, biff::Rk, 10, row, column, xf));
        }
        m_runEnd = m_cells.size();
    } else {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, cellRecord(m_cells, biff::Number, 14, row, column, xf));
    }
}

void Worksheet::addString(quint16 row, quint16 column, quint16 xf, quint32 sstIndex)
{
    qToLittleEndian(sstIndex, cellRecord(m_cells, biff::LabelSst, 10, row, column, xf));
}

void Worksheet::addBoolean(quint16 row, quint16 column, bool value)
{
    char *p = cellRecord(m_cells, biff::BoolErr, 8, row, column, biff::XfGeneral);
    p[0] = value ? 1 : 0;
    p[1] = 0;
}

void Worksheet::addError(quint16 row, quint16 column, quint8 code)
{
    char *p = cellRecord(m_cells, biff::BoolErr, 8, row, column, biff::XfGeneral);
    p[0] = char(code);
    p[1] = 1;
}

BiffBuffer Worksheet::head(const std::vector<quint16> &columnWidths) const
{
    BiffBuffer out;
    qsizetype r = out.beginRecord(biff::Bof);
    out.putU16(0x0600); // BIFF8
    out.putU16(0x0010); // worksheet
    out.putU16(0x0DBB);
    out.putU16(0x07CC);
    out.putU32(0);
    out.putU32(6);
    out.endRecord(r);

    out.putRecord16(biff::CalcMode, 1); // automatic
    out.putRecord16(biff::CalcCount, 100);
    out.putRecord16(biff::RefMode, 1); // A1
    out.putRecord16(biff::Iteration, 0);
    r = out.beginRecord(biff::Delta);
    out.putF64(0.001);
    out.endRecord(r);
    out.putRecord16(biff::SaveRecalc, 1);
    out.putRecord16(biff::DefColWidth, 8);

    const quint16 columns = quint16(columnWidths.size());
    for (quint16 c = 0; c < columns; ++c) {
        r = out.beginRecord(biff::ColInfo);
        out.putU16(c);
        out.putU16(c);
        out.putU16(columnWidths[c]);
        out.putU16(biff::XfGeneral);
        out.putU16(0);
        out.putU16(0);
        out.endRecord(r);
    }

    r = out.beginRecord(biff::Dimensions);
    out.putU32(0);
    out.putU32(columns > 0 ? quint32(m_rows) : 0); // a sheet without columns has no cells
    out.putU16(0);
    out.putU16(columns);
    out.putU16(0);
    out.endRecord(r);
    return out;
}

BiffBuffer Worksheet::tail(bool selected) const
{
    BiffBuffer out;
    qsizetype r = out.beginRecord(biff::Window2);
    // Grid lines, headers, zeros, default header colour, outline symbols; the selected
    // sheet is also the one shown in page view.
    out.putU16(selected ? 0x06B6 : 0x00B6);
    out.putU16(0); // top row
    out.putU16(0); // left column
    out.putU32(0x40);
    out.putU16(0);
    out.putU16(0);
    out.putU32(0);
    out.endRecord(r);
    r = out.beginRecord(biff::Eof);
    out.endRecord(r);
    return out;
}

} // namespace vorn
