/*
 * Turns a report template's data band into a list of export columns, then writes a report source's
 * rows into .xls or .xlsx workbooks. reportColumns reads only the template. It gathers the field
 * references of the data band's text items, orders them by horizontal position and gives each a
 * caption from the page-header text above it. Both writers share writeRows, which looks up each
 * column's field in the source once and then feeds every row cell by cell. A column whose field
 * the source lacks stays empty in every row.
 */
#include "ReportRowsXls.h"

#include "ReportSource.h"
#include "ReportTemplate.h"
#include "platform/xls/XlsWriter.h"
#include "platform/xls/XlsxWriter.h"

#include <algorithm>

namespace vorn {

// Each field appears once, at the position of the first data-band text item that refers to it.
// References to line, page and pages are left out, in any case.
ReportColumns reportColumns(const ReportTemplate &tmpl)
{
    // The extent of the item that first named the field: x orders the columns, and x to right is
    // matched against header texts for the caption.
    struct Col
    {
        double x, right;
        QString field;
    };
    QList<Col> cols;
    for (const ReportItem &it : tmpl.band(ReportBand::Data).items) {
        if (it.kind != ReportItem::Kind::Text)
            continue;
        for (const ReportText::Piece &p : it.text.pieces) {
            if (!p.ref)
                continue;
            const QString lower = p.text.toLower();
            if (lower == u"line" || lower == u"page" || lower == u"pages")
                continue;
            // Duplicates are compared without case, so [Name] and [NAME] make one column under the
            // spelling met first.
            const bool seen = std::any_of(cols.begin(), cols.end(), [&](const Col &c) {
                return c.field.compare(p.text, Qt::CaseInsensitive) == 0;
            });
            if (!seen)
                cols.append({it.rect.x(), it.rect.right(), p.text});
        }
    }
    // stable_sort keeps columns at the same x in the order they were met: band order, then piece
    // order within an item.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const Col &a, const Col &b) { return a.x < b.x; });
    ReportColumns out;
    const auto &header = tmpl.band(ReportBand::Header).items;
    for (const Col &c : cols) {
        QString caption = c.field;
        // The lowest plain text of the page header that stands over the column is its title.
        double best = -1;
        for (const ReportItem &h : header) {
            if (h.kind != ReportItem::Kind::Text || !h.text.isLiteral())
                continue;
            // A header text counts as over the column when the horizontal overlap exceeds 0.5 mm.
            // For example, header 10..40 against column 35..60 overlaps by 5 and counts, while
            // against 39.8..60 it overlaps by 0.2 and is ignored.
            const double overlap = std::min(h.rect.right(), c.right) - std::max(h.rect.x(), c.x);
            // Of several overlapping plain texts, the one with the greatest y (lowest in the band)
            // wins, and the strict > keeps the earlier one on a tie. Starting best at -1 lets a
            // text at y 0 win.
            if (overlap > 0.5 && h.rect.y() > best && !h.text.literal().trimmed().isEmpty()) {
                best = h.rect.y();
                caption = h.text.literal().trimmed();
            }
        }
        out.fields << c.field;
        out.captions << caption;
    }
    return out;
}

namespace {

template <class Writer>
void writeRows(Writer &writer, const ReportColumns &columns, const ReportSource &source)
{
    // Indexes are resolved once per column; -1 marks a field the source does not have, and its
    // cells are never set.
    QList<int> index;
    for (const QString &f : columns.fields)
        index << source.fieldIndex(f);
    for (int row = 0; row < source.rowCount(); ++row) {
        // beginRow runs for every source row even if no column resolves, so the sheet always has
        // one row per source row.
        writer.beginRow();
        for (int c = 0; c < index.size(); ++c)
            if (index[c] >= 0)
                writer.setValue(c, source.value(row, index[c]));
    }
}

} // namespace

bool writeReportRowsXls(const QString &path, const ReportColumns &columns,
                        const ReportSource &source, QString *error)
{
    XlsWriter writer(columns.captions);
    writeRows(writer, columns, source);
    return writer.save(path, error);
}

bool writeReportRowsXlsx(const QString &path, const ReportColumns &columns,
                         const ReportSource &source, QString *error)
{
    QList<XlsxWriter::Column> sheetColumns;
    for (const QString &caption : columns.captions)
        sheetColumns.append({caption, 0, {}, {}});
    XlsxWriter writer(path, sheetColumns);
    writeRows(writer, columns, source);
    return writer.save(error);
}

} // namespace vorn
