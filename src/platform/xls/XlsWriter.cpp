/*
 * Turns rows of QVariant values into an .xls workbook. Each cell is encoded at once into the
 * current Worksheet, all texts share one SharedStringTable, and column widths are tracked as
 * values arrive. Every sheet opens with a caption row, and a full sheet makes beginRow start the
 * next one. The set* calls write into the row that the last beginRow or addRow opened. save
 * gathers globals, sheet frames and cell bytes as views and streams them through
 * CompoundFileWriter into a QSaveFile.
 */
#include "XlsWriter.h"

#include "BiffRecords.h"
#include "CompoundFileWriter.h"
#include "VariantCell.h"
#include "WorkbookGlobals.h"

#include <QSaveFile>

#include <cmath>

namespace vorn {

namespace {

constexpr quint8 ErrorNum = 0x24; // #NUM!
constexpr double MsecsPerDay = 86400000.0;

// Fractional values and those of 1e9 or more count 12; otherwise the result is digits plus the
// sign, so -4500 gives 5.
int numberWidth(double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e9 || magnitude != std::floor(magnitude))
        return 12;
    int digits = 1;
    for (double limit = 10; magnitude >= limit; limit *= 10)
        ++digits;
    return digits + (value < 0 ? 1 : 0);
}

// Cuts text to MaxLength units, dropping a trailing high surrogate so no pair is split. A
// 40000-unit text whose 32767th unit is a high surrogate keeps 32766.
QStringView clipped(QStringView text)
{
    if (text.size() <= SharedStringTable::MaxLength)
        return text;
    qsizetype n = SharedStringTable::MaxLength;
    if (QChar::isHighSurrogate(text[n - 1].unicode()))
        --n; // never leave half of a character behind
    return text.first(n);
}

} // namespace

XlsWriter::XlsWriter(QStringList captions) : m_captions(std::move(captions))
{
    // Captions past MaxColumns get no column here, and save then refuses the table.
    m_columns = std::min(int(m_captions.size()), MaxColumns);
    m_widths.resize(size_t(m_columns));
    for (int c = 0; c < m_columns; ++c)
        widen(c, std::min(255, int(m_captions[c].size()) * 2));
    startSheet();
}

void XlsWriter::startSheet()
{
    // Sheets are named Sheet1, Sheet2 and so on. Empty captions leave their cell empty, since the
    // string table takes no empty text.
    m_sheets.emplace_back(QStringLiteral("Sheet%1").arg(m_sheets.size() + 1));
    Worksheet &sheet = m_sheets.back();
    const quint16 row = sheet.nextRow();
    for (int c = 0; c < m_columns; ++c) {
        const QStringView caption = clipped(m_captions[c]);
        if (!caption.isEmpty())
            sheet.addString(row, quint16(c), biff::XfCaption, m_sst.add(caption));
    }
}

void XlsWriter::beginRow()
{
    // MaxSheetRows includes the caption row; m_rowCount counts data rows over all sheets.
    if (m_sheets.back().rowCount() == MaxSheetRows)
        startSheet();
    m_row = m_sheets.back().nextRow();
    ++m_rowCount;
}

void XlsWriter::addRow(const QVariantList &values)
{
    beginRow();
    // Values past the last column are dropped; missing trailing values leave their cells empty.
    const int n = std::min(int(values.size()), m_columns);
    for (int c = 0; c < n; ++c)
        setValue(c, values[c]);
}

void XlsWriter::setValue(int column, const QVariant &value)
{
    writeVariantCell(*this, column, value);
}

void XlsWriter::setNumber(int column, double value)
{
    if (!inRange(column))
        return;
    // Infinities and NaN become #NUM! error cells.
    if (!std::isfinite(value)) {
        m_sheets.back().addError(m_row, quint16(column), ErrorNum);
        return;
    }
    m_sheets.back().addNumber(m_row, quint16(column), biff::XfGeneral, value);
    // numberWidth never returns more than 12, so it is skipped once the column is that wide.
    if (m_widths[size_t(column)] < 12)
        widen(column, numberWidth(value));
}

void XlsWriter::setText(int column, QStringView text)
{
    if (!inRange(column) || text.isEmpty())
        return;
    const quint32 index = m_sst.add(clipped(text));
    m_sheets.back().addString(m_row, quint16(column), biff::XfGeneral, index);
    widen(column, m_sst.displayWidth(index));
}

void XlsWriter::setDate(int column, QDate date)
{
    if (!inRange(column) || !date.isValid())
        return;
    const double serial = dateSerial(date);
    // Dates outside 1900-01-01 to 9999-12-31 have no serial and go in as ISO text.
    if (serial < 0) {
        setText(column, date.toString(Qt::ISODate));
        return;
    }
    m_sheets.back().addNumber(m_row, quint16(column), biff::XfDate, serial);
    widen(column, 10);
}

void XlsWriter::setDateTime(int column, const QDateTime &dateTime)
{
    if (!inRange(column) || !dateTime.isValid())
        return;
    const double serial = dateSerial(dateTime.date());
    if (serial < 0) {
        setText(column, dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return;
    }
    // The time adds a fraction of a day: 18:00 on serial 45000 gives 45000.75.
    const double value = serial + dateTime.time().msecsSinceStartOfDay() / MsecsPerDay;
    m_sheets.back().addNumber(m_row, quint16(column), biff::XfDateTime, value);
    widen(column, 19);
}

void XlsWriter::setTime(int column, QTime time)
{
    if (!inRange(column) || !time.isValid())
        return;
    m_sheets.back().addNumber(m_row, quint16(column), biff::XfTime,
                              time.msecsSinceStartOfDay() / MsecsPerDay);
    widen(column, 8);
}

void XlsWriter::setBool(int column, bool value)
{
    if (!inRange(column))
        return;
    m_sheets.back().addBoolean(m_row, quint16(column), value);
    widen(column, 5);
}

// 1900-01-01 is 2 days after the epoch minus 1, giving serial 1; 1900-03-01 is 61 with no
// subtraction.
double XlsWriter::dateSerial(QDate date)
{
    static const QDate first(1900, 1, 1);
    static const QDate last(9999, 12, 31);
    static const QDate epoch(1899, 12, 30);
    static const QDate march1900(1900, 3, 1);
    if (!date.isValid() || date < first || date > last)
        return -1;
    // Excel keeps Lotus 1-2-3's 29 February 1900, so earlier days are one lower.
    return double(epoch.daysTo(date) - (date < march1900 ? 1 : 0));
}

bool XlsWriter::save(const QString &path, QString *error) const
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (m_captions.size() > MaxColumns)
        return fail(QStringLiteral("An .xls sheet holds at most %1 columns; this table has %2.")
                        .arg(MaxColumns)
                        .arg(m_captions.size()));

    QStringList names;
    for (const Worksheet &sheet : m_sheets)
        names << sheet.name();
    WorkbookGlobals globalsWriter(names);
    BiffBuffer globals;
    // The globals come first, so their size is the first sheet's offset. Patching BOUNDSHEET
    // positions later leaves that size unchanged.
    globalsWriter.write(globals, m_sst);

    std::vector<quint16> widths;
    // Widths are clamped to 6..60 characters plus 2 of margin, in 1/256 of a character: 10 gives
    // 12 * 256 = 3072.
    for (quint8 w : m_widths)
        widths.push_back(quint16((std::clamp(int(w), 6, 60) + 2) * 256));

    std::vector<BiffBuffer> frames;
    frames.reserve(m_sheets.size() * 2);
    qint64 position = globals.size();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (position > 0xFFFFFFFFll)
            return fail(QStringLiteral("The workbook is larger than 4 GB."));
        globalsWriter.setSheetPosition(globals, int(i), quint32(position));
        frames.push_back(m_sheets[i].head(widths));
        // Only the first sheet is written as selected.
        frames.push_back(m_sheets[i].tail(i == 0));
        position += frames[2 * i].size() + m_sheets[i].cells().size() + frames[2 * i + 1].size();
    }

    QList<QByteArrayView> parts{globals.view()};
    for (size_t i = 0; i < m_sheets.size(); ++i)
        parts << frames[2 * i].view() << m_sheets[i].cells() << frames[2 * i + 1].view();

    // QSaveFile writes to a temporary file. cancelWriting on failure leaves any file already at
    // path in place, and commit replaces it only after every byte is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QString writeError;
    if (!CompoundFileWriter::write(file, u"Workbook", parts, &writeError)) {
        file.cancelWriting();
        return fail(writeError);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace vorn
