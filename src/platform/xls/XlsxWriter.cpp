/*
 * Streams a table into an .xlsx workbook through libxlsxwriter's constant-memory mode, under a
 * hidden part name beside the target that save() renames over it. The constructor makes the
 * workbook, a bold caption format and the first sheet. beginRow() moves to the next row and starts
 * a new sheet, with the captions again, when the current one is full. Each set call writes one
 * cell of the current row, with a format kept per column and kind, and raises the column's
 * recorded width; calls made before the first beginRow() are ignored. Any failure keeps the first
 * message and removes the part file.
 */
#include "XlsxWriter.h"

#include "VariantCell.h"
#include "XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vorn {

namespace {

// The part of a day as a serial fraction: 18:00 is 64,800,000 ms, so 0.75.
constexpr double MsecsPerDay = 86400000.0;

QString defaultDateFormat(bool withTime)
{
    return withTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd");
}

// Characters a number takes when shown without a format, for the column's width.
int numberWidth(double value)
{
    // Fifteen significant digits: 1234.5 gives "1234.5", six characters.
    return int(QString::number(value, 'g', 15).size());
}

} // namespace

XlsxWriter::XlsxWriter(const QString &path, QList<Column> columns)
    : m_path(path), m_columns(std::move(columns))
{
    // m_workbook stays null, so every later call returns early and save() fails with this message.
    if (m_columns.size() > MaxColumns) {
        fail(QStringLiteral("An .xlsx sheet holds at most %1 columns; this table has %2.")
                 .arg(MaxColumns)
                 .arg(m_columns.size()));
        return;
    }
    const QFileInfo target(path);
    // A name of our own beside the target: renamed over it when the workbook is complete.
    m_partPath = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part")
            .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    // The bytes stay alive across workbook_new_opt, which reads options.tmpdir through this
    // pointer.
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmp.constData());
    // Zip64 lets the archive pass the 4 GB limit of plain zip.
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(m_partPath).constData(), &options);
    if (!m_workbook) {
        fail(QStringLiteral("Cannot create the workbook beside %1").arg(path));
        return;
    }
    m_captionFormat = workbook_add_format(m_workbook);
    format_set_bold(m_captionFormat);
    // One slot per Kind and column, null until formatFor() first needs it.
    m_byKind.assign(4, std::vector<lxw_format *>(size_t(m_columns.size()), nullptr));
    m_widths.assign(size_t(m_columns.size()), 0);
    // A caption "Qty" starts its column at 5 characters.
    for (int c = 0; c < m_columns.size(); ++c)
        widen(c, int(m_columns[c].caption.size()) + 2);
    startSheet();
}

XlsxWriter::~XlsxWriter()
{
    discard();
}

void XlsxWriter::discard()
{
    // Pointers are nulled below, so the destructor after a failed save() does nothing twice.
    if (!m_workbook)
        return;
    // Closing is the only way to free the library's workbook; what it wrote is removed.
    workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    QFile::remove(m_partPath);
}

void XlsxWriter::fail(const QString &message)
{
    // Later failures often follow from the first, so only the first message is kept.
    if (m_error.isEmpty())
        m_error = message;
}

void XlsxWriter::widen(int column, int characters)
{
    int &w = m_widths[size_t(column)];
    w = std::max(w, characters);
}

void XlsxWriter::startSheet()
{
    ++m_sheetCount;
    const QByteArray name = QStringLiteral("Sheet%1").arg(m_sheetCount).toUtf8();
    m_sheet = workbook_add_worksheet(m_workbook, name.constData());
    m_sheets.push_back(m_sheet);
    for (int c = 0; c < m_columns.size(); ++c) {
        m_scratch = m_columns[c].caption.toUtf8();
        worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_scratch.constData(), m_captionFormat);
    }
    m_row = 0;
}

void XlsxWriter::beginRow()
{
    if (!m_workbook)
        return;
    // With the 1,048,576-row limit, a sheet holds the caption row and 1,048,575 data rows; m_row
    // then restarts at 1 on the new sheet.
    if (m_row + 1 >= MaxSheetRows)
        startSheet();
    ++m_row;
    ++m_rowCount;
}

void XlsxWriter::addRow(const QVariantList &values)
{
    beginRow();
    // Fewer values than columns leave the remaining cells empty.
    const int n = std::min(int(values.size()), int(m_columns.size()));
    for (int c = 0; c < n; ++c)
        setValue(c, values[c]);
}

lxw_format *XlsxWriter::formatFor(int column, Kind kind)
{
    // A reference into m_byKind, so the format found below is stored for the next call.
    lxw_format *&slot = m_byKind[size_t(kind)][size_t(column)];
    if (slot)
        return slot;
    const Column &col = m_columns[column];
    QString code;
    switch (kind) {
    case Kind::Number:
        code = col.numberFormat;
        break;
    case Kind::Date:
        code = col.dateFormat.isEmpty() ? defaultDateFormat(false) : col.dateFormat;
        break;
    case Kind::DateTime:
        code = col.dateFormat.isEmpty() ? defaultDateFormat(true) : col.dateFormat;
        break;
    case Kind::Time:
        code = QStringLiteral("hh:mm:ss");
        break;
    }
    // Only a number column without a numberFormat reaches here; null means the General format.
    if (code.isEmpty())
        return nullptr; // General
    // Columns with the same code share one format, e.g. two "0.00" columns.
    lxw_format *&format = m_formats[code];
    if (!format) {
        format = workbook_add_format(m_workbook);
        format_set_num_format(format, code.toUtf8().constData());
    }
    slot = format;
    return slot;
}

void XlsxWriter::setValue(int column, const QVariant &value)
{
    writeVariantCell(*this, column, value);
}

void XlsxWriter::setNumber(int column, double value)
{
    if (!inRange(column))
        return;
    if (!std::isfinite(value)) {
        // Excel has no infinity: the cell says what the value was.
        setText(column, std::isnan(value) ? u"NaN" : (value > 0 ? u"INF" : u"-INF"));
        return;
    }
    worksheet_write_number(m_sheet, m_row, lxw_col_t(column), value,
                           formatFor(column, Kind::Number));
    // Formatting the number just to measure it is skipped once the column is 12 wide.
    if (m_widths[size_t(column)] < 12)
        widen(column, numberWidth(value));
}

void XlsxWriter::setText(int column, QStringView text)
{
    if (!inRange(column) || text.isEmpty())
        return;
    QStringView kept = text;
    // Cut to Excel's limit in UTF-16 units; a pair split by the cut loses its high half, giving
    // 32,766 units.
    if (kept.size() > MaxTextLength) {
        kept = kept.left(MaxTextLength);
        if (kept.back().isHighSurrogate())
            kept.chop(1);
    }
    m_scratch = kept.toUtf8();
    worksheet_write_string(m_sheet, m_row, lxw_col_t(column), m_scratch.constData(), nullptr);
    // Capped at 60, the same cap save() applies.
    widen(column, std::min(int(kept.size()), 60));
}

void XlsxWriter::setDate(int column, QDate date)
{
    if (!inRange(column) || !date.isValid())
        return;
    const double serial = XlsWriter::dateSerial(date);
    // Dates outside 1900-01-01 .. 9999-12-31 become ISO text, e.g. "1899-12-31".
    if (serial < 0) {
        setText(column, date.toString(Qt::ISODate));
        return;
    }
    worksheet_write_number(m_sheet, m_row, lxw_col_t(column), serial,
                           formatFor(column, Kind::Date));
    widen(column, 10);
}

void XlsxWriter::setDateTime(int column, const QDateTime &dateTime)
{
    if (!inRange(column) || !dateTime.isValid())
        return;
    const double serial = XlsWriter::dateSerial(dateTime.date());
    if (serial < 0) {
        setText(column, dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return;
    }
    // Serial 45000 at 18:00 gives 45000.75.
    const double value = serial + dateTime.time().msecsSinceStartOfDay() / MsecsPerDay;
    worksheet_write_number(m_sheet, m_row, lxw_col_t(column), value,
                           formatFor(column, Kind::DateTime));
    widen(column, 19);
}

void XlsxWriter::setTime(int column, QTime time)
{
    if (!inRange(column) || !time.isValid())
        return;
    // A time alone is just the day fraction, 06:00 as 0.25.
    worksheet_write_number(m_sheet, m_row, lxw_col_t(column),
                           time.msecsSinceStartOfDay() / MsecsPerDay,
                           formatFor(column, Kind::Time));
    widen(column, 8);
}

void XlsxWriter::setBool(int column, bool value)
{
    if (!inRange(column))
        return;
    worksheet_write_boolean(m_sheet, m_row, lxw_col_t(column), value ? 1 : 0, nullptr);
    // Five characters, the length of "FALSE".
    widen(column, 5);
}

bool XlsxWriter::save(QString *error)
{
    // Removes anything written so far and hands back the kept message.
    auto failed = [&] {
        discard();
        if (error)
            *error = m_error;
        return false;
    };
    if (!m_workbook || !m_error.isEmpty())
        return failed();
    for (lxw_worksheet *sheet : m_sheets) {
        for (int c = 0; c < m_columns.size(); ++c) {
            // An explicit width wins; otherwise the recorded width clamped to 6..60 plus 2: 3
            // gives 8, 75 gives 62.
            const double width = m_columns[c].width > 0
                                     ? m_columns[c].width
                                     : double(std::clamp(m_widths[size_t(c)], 6, 60) + 2);
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        }
        // The caption row stays in view while the rows scroll.
        worksheet_freeze_panes(sheet, 1, 0);
    }
    // The whole file is written here; the pointers are nulled so discard() cannot close it again.
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (closed != LXW_NO_ERROR) {
        // failed() calls discard(), which now returns at once, so the part file is removed here.
        QFile::remove(m_partPath);
        fail(QString::fromUtf8(lxw_strerror(closed)));
        return failed();
    }
    // The chosen name is replaced only now that the whole workbook is on the disk, in one step.
    std::error_code renamed;
    // Rename replaces an existing target; UTF-16 paths keep non-ASCII names intact.
    std::filesystem::rename(std::filesystem::path(m_partPath.toStdU16String()),
                            std::filesystem::path(m_path.toStdU16String()), renamed);
    if (renamed) {
        QFile::remove(m_partPath);
        fail(QStringLiteral("Cannot write %1: %2")
                 .arg(m_path, QString::fromLocal8Bit(renamed.message())));
        return failed();
    }
    return true;
}

double XlsxWriter::widthFromPixels(int pixels)
{
    // 75 pixels give 10 characters; anything up to 12 pixels gives 1.
    return std::max(1.0, (pixels - 5) / 7.0);
}

QString XlsxWriter::numberFormatFrom(const QString &picture)
{
    QString code = picture;
    // "#,0" is the grids' way of asking for thousands separators; Excel writes "#,##0".
    code.replace(QStringLiteral("#,0"), QStringLiteral("#,##0"));
    return code;
}

QString XlsxWriter::dateFormatFrom(const QString &picture)
{
    // Excel tells months from minutes by their place; its codes are written in lower case.
    return picture.toLower();
}

} // namespace vorn
