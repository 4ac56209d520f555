/*
 * Reads one sheet row by row into a compact store and finds its header row. read() holds the first
 * rows until one names at least two product fields or the product number (CYNo), or until twenty
 * rows have passed without one. Rows below the header go through add() into one text buffer, each
 * cell ended by a unit separator, with m_starts marking where each row begins. cells() splits a
 * row back out, and defaultMapping() maps the header columns to product field indices.
 */
#include "ImportSheet.h"

#include "ProductImportFields.h"
#include "platform/sheet/SheetReader.h"

namespace vorn {

namespace {

constexpr QChar kCellEnd = QChar(0x1F); // a unit separator: no spreadsheet text holds one
// The header is looked for only among this many first rows; when they all pass without naming a
// field, the first of them becomes the header.
constexpr int kHeaderSearch = 20;

// How many product fields a row's cells name, and whether one is the product number.
int fieldsNamed(const QStringList &cells, bool *number)
{
    int n = 0;
    *number = false;
    for (const QString &c : cells) {
        const int f = ProductImportFields::match(c);
        if (f >= 0) {
            ++n;
            *number = *number || ProductImportFields::all()[f].field == u"CYNo";
        }
    }
    return n;
}

} // namespace

bool ImportSheet::read(SheetReader &reader, int sheet, QString *error,
                       const std::function<bool(int)> &keepGoing)
{
    // Cleared first, so that a reused ImportSheet holds only the new sheet.
    m_headerRow = 0;
    m_headers.clear();
    m_rowNumbers.clear();
    m_starts.clear();
    m_text.clear();
    // Rows above the header are held until it is found among the first rows.
    QList<QPair<int, QStringList>> early;
    int seen = 0;
    const bool ok = reader.readRows(sheet, [&](int number, const QStringList &cells) {
        ++seen;
        if (m_headerRow == 0) {
            bool hasNumber = false;
            if (fieldsNamed(cells, &hasNumber) >= 2 || hasNumber) {
                m_headerRow = number;
                m_headers = cells;
                // Rows held above the header, such as a title line, are dropped rather than kept
                // as data.
                early.clear();
                return true;
            }
            early.append({number, cells});
            if (early.size() < kHeaderSearch)
                return true;
            // No row names a field: the first row is the header, every column unmapped.
            m_headerRow = early.first().first;
            m_headers = early.first().second;
            for (qsizetype i = 1; i < early.size(); ++i)
                add(early[i].first, early[i].second);
            early.clear();
            return true;
        }
        add(number, cells);
        // keepGoing is asked once every 1000 rows with the count so far. That count includes the
        // header and the rows passed over. A false from it stops readRows.
        return !keepGoing || seen % 1000 != 0 || keepGoing(seen);
    });
    // A sheet of fewer than twenty rows whose header was never found ends here, so the same
    // fallback applies to the rows held. An empty sheet leaves m_headerRow at 0.
    if (m_headerRow == 0 && !early.isEmpty()) {
        m_headerRow = early.first().first;
        m_headers = early.first().second;
        for (qsizetype i = 1; i < early.size(); ++i)
            add(early[i].first, early[i].second);
    }
    for (QString &h : m_headers)
        h = h.trimmed();
    if (!ok && error)
        *error = reader.error();
    return ok;
}

void ImportSheet::add(int rowNumber, const QStringList &cells)
{
    m_rowNumbers.append(rowNumber);
    m_starts.append(m_text.size());
    for (const QString &c : cells) {
        // A cell holding the separator loses it; otherwise it would split into two cells when read
        // back.
        if (c.contains(kCellEnd))
            m_text += QString(c).remove(kCellEnd);
        else
            m_text += c;
        m_text += kCellEnd;
    }
}

QStringList ImportSheet::cells(int row) const
{
    const qsizetype start = m_starts[row];
    // The last row runs to the end of the buffer.
    const qsizetype end = row + 1 < m_starts.size() ? m_starts[row + 1] : m_text.size();
    QStringList out;
    qsizetype from = start;
    // Each separator ends one cell, so a row added with n cells yields n strings, empty cells
    // included.
    for (qsizetype i = start; i < end; ++i) {
        if (m_text[i] == kCellEnd) {
            out.append(m_text.mid(from, i - from));
            from = i + 1;
        }
    }
    return out;
}

QList<int> ImportSheet::defaultMapping() const
{
    QList<int> mapping;
    QList<bool> taken(ProductImportFields::all().size(), false);
    for (const QString &h : m_headers) {
        int f = ProductImportFields::match(h);
        // Example: headers "A" and "B" that both match field 3 map to 3 and -1.
        if (f >= 0 && taken[f])
            f = -1;
        if (f >= 0)
            taken[f] = true;
        mapping.append(f);
    }
    return mapping;
}

} // namespace vorn
