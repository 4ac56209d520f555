/*
 * Saves workbooks with XlsWriter and reads them back through three separate readers: xlrd in the
 * XlsWriterTest fixture, FreeXL when the build found it, and LibreOffice converting to CSV.
 * saveAndRead writes into a per-test temporary folder and fails on any xlrd warning, a misplaced
 * string index entry, an oversized record or a date mode other than 0, then returns xlrd's JSON
 * for the cell checks. The cases cover numbers, variant kinds, dates, text limits, shared strings
 * across record boundaries, sheet splitting, small files and failed saves.
 */
#include "CsvTable.h"
#ifdef VORN_HAVE_FREEXL
#include "FreeXlReader.h"
#endif
#include "LibreOfficeConverter.h"
#include "XlrdReader.h"

#include "platform/xls/XlsWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

// Lets gtest print QString values as quoted UTF-8 in failure messages. It sits in Qt's namespace
// so that argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vorn {
namespace {

// xlrd's cell types.
enum CellType { Empty = 0, Text = 1, Number = 2, Date = 3, Boolean = 4, Error = 5 };

// An index past the end gives an empty object, so later lookups read as defaults and the checks
// fail instead of crashing.
QJsonObject sheetOf(const QJsonObject &book, int index)
{
    const QJsonArray sheets = book[u"sheets"].toArray();
    return index < sheets.size() ? sheets.at(index).toObject() : QJsonObject();
}

// Rows are keyed by their number as a string, as the script writes them. A row that was not
// requested, or a column past the row's end, gives an empty object whose type reads as 0, the same
// as Empty.
QJsonObject cellOf(const QJsonObject &sheet, int row, int column)
{
    const QJsonArray cells = sheet[u"rows"].toObject()[QString::number(row)].toArray();
    return column < cells.size() ? cells.at(column).toObject() : QJsonObject();
}

// xlrd's tuple is year, month, day, hour, minute, second. A cell without one, either not a date or
// one xlrd declined to convert, gives an empty list.
QList<int> dateTuple(const QJsonObject &cell)
{
    QList<int> tuple;
    for (const QJsonValue &v : cell[u"d"].toArray())
        tuple << v.toInt();
    return tuple;
}

// A long product export: ten columns of every kind, enough rows for a second sheet.
QStringList longExportCaptions()
{
    return {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("品名"),
            QStringLiteral("单价"), QStringLiteral("日期"), QStringLiteral("时间"),
            QStringLiteral("数量"), QStringLiteral("停用"), QStringLiteral("说明"),
            QStringLiteral("金额")};
}

// Row i depends only on i, so a test can rebuild the value it expects for any row. For example,
// row 5 holds 5, YP000005, the second name, 0.05, 6 January 2020, 05:05:00 on that day, 7.5,
// false, a note with quotes and a comma, and 5000018.5.
QVariantList longExportRow(int i)
{
    static const QStringList names = {QStringLiteral("全棉府绸"), QStringLiteral("涤棉弹力布"),
                                      QStringLiteral("长绒棉"), QStringLiteral("真丝双绉")};
    static const QDate firstDay(2020, 1, 1);
    return QVariantList{i,
                        QStringLiteral("YP%1").arg(i, 6, 10, QLatin1Char('0')),
                        names[i % names.size()],
                        i * 0.01,
                        firstDay.addDays(i % 1000),
                        QDateTime(firstDay.addDays(i % 365), QTime(i % 24, i % 60, 0)),
                        i * 1.5,
                        i % 2 == 0,
                        QStringLiteral("\"%1\", 第%1匹").arg(i),
                        i * 1000003.7};
}

class XlsWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Skipping here skips every test of the fixture; the FreeXL and LibreOffice tests stand
        // outside it and skip on their own conditions.
        if (!XlrdReader::available())
            GTEST_SKIP() << "python3-xlrd is not installed: /usr/bin/python3 cannot import xlrd";
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // Saves and reads back with xlrd. Anything xlrd warns about, a record over the BIFF8
    // size limit or an EXTSST index that points beside its strings fails the test.
    QJsonObject saveAndRead(const XlsWriter &writer, const char *name, const QList<int> &rows = {})
    {
        QString error;
        const QString file = path(name);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed save still goes on to the read, and both failures are reported.
        EXPECT_TRUE(writer.save(file, &error)) << error.toStdString();
        const QJsonObject book = XlrdReader::read(file, rows, &error);
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
        EXPECT_EQ(book[u"log"].toString(), QString());
        EXPECT_TRUE(book[u"extsst"][u"ok"].toBool())
            << book[u"extsst"][u"detail"].toString().toStdString();
        EXPECT_LE(book[u"maxRecord"].toInt(), 8224);
        // Date mode 0 is the 1900 date system, the one the serials in DatesAndTimesAreDateCells
        // are counted in.
        EXPECT_EQ(book[u"datemode"].toInt(), 0);
        return book;
    }

    // Removed with the fixture, so each test starts in an empty folder.
    QTemporaryDir m_dir;
};

TEST_F(XlsWriterTest, NumbersReadBackExactly)
{
    // Integers, two-decimal values and doubles on both sides of the compact RK forms' limits,
    // and values only a full NUMBER record holds.
    const double values[] = {0,
                             1,
                             -1,
                             42,
                             536870911,
                             536870912,
                             -536870912,
                             -536870913,
                             0.5,
                             -0.5,
                             1.25,
                             12.34,
                             -99.99,
                             5368709.11,
                             5368709.12,
                             21474836.47,
                             0.1 + 0.2,
                             3.141592653589793,
                             1e15,
                             9007199254740992.0,
                             -9007199254740992.0,
                             1e300,
                             -1e-300,
                             123456789.123,
                             -0.0};
    // One caption, then one value per row in column 0.
    XlsWriter writer({QStringLiteral("数值")});
    for (double v : values) {
        writer.beginRow();
        writer.setNumber(0, v);
    }
    const QJsonObject sheet = sheetOf(saveAndRead(writer, "numbers.xls"), 0);

    // One row more than the values, for the caption row, so value i sits in sheet row i + 1.
    ASSERT_EQ(sheet[u"nrows"].toInt(), int(std::size(values)) + 1);
    for (size_t i = 0; i < std::size(values); ++i) {
        const QJsonObject cell = cellOf(sheet, int(i) + 1, 0);
        EXPECT_EQ(cell[u"t"].toInt(), Number) << "row " << i;
        // Compared exactly, so any rounding by a compact encoding would show.
        EXPECT_EQ(cell[u"v"].toDouble(), values[i]) << "row " << i;
        EXPECT_EQ(cell[u"f"].toString(), QStringLiteral("General")) << "row " << i;
    }

    // Side by side, compact numbers share one record per run of neighbours: the mix above
    // across a row, a run over all 256 columns, and numbers with gaps between them.
    const int n = XlsWriter::MaxColumns;
    QStringList captions;
    for (int c = 0; c < n; ++c)
        captions << QString::number(c);
    XlsWriter wide(captions);
    // Row 1 cycles through the 25 values, so column 30 gets values[5] = 536870912. Row 2 holds the
    // column number. Row 3 holds half the index in even columns and leaves odd columns empty.
    auto wanted = [&](int row, int c) -> std::optional<double> {
        switch (row) {
        case 1:
            return values[size_t(c) % std::size(values)];
        case 2:
            return c;
        default:
            return c % 2 == 0 ? std::optional<double>(c * 0.5) : std::nullopt;
        }
    };
    for (int row = 1; row <= 3; ++row) {
        wide.beginRow();
        for (int c = 0; c < n; ++c) {
            if (const auto v = wanted(row, c))
                wide.setNumber(c, *v);
        }
    }
    const QJsonObject wideSheet = sheetOf(saveAndRead(wide, "wide.xls"), 0);
    // Rows 1 and 2 fill every column, so the width must reach the last one.
    ASSERT_EQ(wideSheet[u"ncols"].toInt(), n);
    for (int row = 1; row <= 3; ++row) {
        for (int c = 0; c < n; ++c) {
            const QJsonObject cell = cellOf(wideSheet, row, c);
            const auto v = wanted(row, c);
            // Gaps must read back as Empty: a shared run must not fill the columns between written
            // numbers.
            EXPECT_EQ(cell[u"t"].toInt(), v ? Number : Empty) << "row " << row << " col " << c;
            if (v) {
                EXPECT_EQ(cell[u"v"].toDouble(), *v) << "row " << row << " col " << c;
            }
        }
    }
}

TEST_F(XlsWriterTest, VariantsBecomeTheMatchingCellKind)
{
    struct Case
    {
        QVariant value;
        CellType type;
        QJsonValue expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Wide integers become numbers, booleans become boolean cells with 1 or 0, and a byte array
    // becomes text decoded as UTF-8. A null variant, a typed null, a null string and an empty
    // string all become empty cells. NaN and negative infinity become error cells.
    const Case cases[] = {
        {QVariant(7), Number, 7},
        {QVariant(qlonglong(1234567890123)), Number, 1234567890123.0},
        {QVariant(uint(4000000000u)), Number, 4000000000.0},
        {QVariant(1.5f), Number, 1.5},
        {QVariant(short(-3)), Number, -3},
        {QVariant(true), Boolean, 1},
        {QVariant(false), Boolean, 0},
        {QVariant(QStringLiteral("x")), Text, QStringLiteral("x")},
        {QVariant(QByteArray("布料")), Text, QStringLiteral("布料")},
        {QVariant(), Empty, QString()},
        {QVariant(QMetaType::fromType<double>()), Empty, QString()}, // a database NULL
        {QVariant(QString()), Empty, QString()},
        {QVariant(QStringLiteral("")), Empty, QString()},
        {QVariant(nan), Error, 0x24}, // #NUM!
        {QVariant(-inf), Error, 0x24},
    };
    XlsWriter writer({QStringLiteral("序号"), QStringLiteral("值")});
    int row = 0;
    for (const Case &c : cases)
        writer.addRow({++row, c.value, QStringLiteral("beyond the captions")});
    const QJsonObject sheet = sheetOf(saveAndRead(writer, "variants.xls"), 0);

    // Two columns, not three: the value beyond the captions is not written.
    EXPECT_EQ(sheet[u"ncols"].toInt(), 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QJsonObject cell = cellOf(sheet, int(i) + 1, 1);
        EXPECT_EQ(cell[u"t"].toInt(), cases[i].type) << "case " << i;
        // Compares the JSON values directly, so numbers compare as doubles and text as strings;
        // the empty cases expect an empty string.
        EXPECT_EQ(cell[u"v"], cases[i].expected) << "case " << i;
    }
}

TEST_F(XlsWriterTest, DatesAndTimesAreDateCells)
{
    struct Case
    {
        QVariant value;
        double serial; // Excel's number, or -1 when only the date tuple is checked
        QList<int> tuple;
        QString format;
    };
    const QString date = QStringLiteral("yyyy-mm-dd");
    const QString dateTime = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    // Serial 61 for 1 March 1900 but 59 for 28 February shows the counted 29 February between
    // them. The date-times and the time carry -1, since their serials have a fractional part; only
    // their tuples are checked.
    const Case cases[] = {
        {QDate(2024, 2, 29), 45351, {2024, 2, 29, 0, 0, 0}, date},
        {QDate(1900, 3, 1), 61, {1900, 3, 1, 0, 0, 0}, date},
        // Excel counts a 29 February 1900, so earlier days are one lower (xlrd declines to
        // turn them into dates, being ambiguous).
        {QDate(1900, 2, 28), 59, {}, date},
        {QDate(1900, 1, 1), 1, {}, date},
        {QDate(9999, 12, 31), 2958465, {9999, 12, 31, 0, 0, 0}, date},
        {QDateTime(QDate(2024, 1, 5), QTime(13, 45, 30)), -1, {2024, 1, 5, 13, 45, 30}, dateTime},
        {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)),
         -1,
         {2023, 12, 31, 23, 59, 59},
         dateTime},
        {QTime(8, 30, 15), -1, {0, 0, 0, 8, 30, 15}, QStringLiteral("hh:mm:ss")},
    };
    XlsWriter writer({QStringLiteral("日期")});
    for (const Case &c : cases)
        writer.addRow({c.value});
    // Days Excel cannot show as dates are written as text rather than lost.
    writer.addRow({QDate(1899, 12, 31)});
    writer.addRow({QDateTime(QDate(1800, 5, 1), QTime(10, 0))});
    // An invalid date gives an empty cell. The "end" row after it places that row inside nrows, so
    // the check that it is Empty reads a row that was written.
    writer.addRow({QDate()});
    writer.addRow({QStringLiteral("end")});
    const QJsonObject sheet = sheetOf(saveAndRead(writer, "dates.xls"), 0);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const QJsonObject cell = cellOf(sheet, int(i) + 1, 0);
        EXPECT_EQ(cell[u"t"].toInt(), Date) << "case " << i;
        EXPECT_EQ(cell[u"f"].toString(), cases[i].format) << "case " << i;
        if (cases[i].serial >= 0) {
            EXPECT_EQ(cell[u"v"].toDouble(), cases[i].serial) << "case " << i;
        }
        if (!cases[i].tuple.isEmpty()) {
            EXPECT_EQ(dateTuple(cell), cases[i].tuple) << "case " << i;
        }
    }
    const int n = int(std::size(cases));
    EXPECT_EQ(cellOf(sheet, n + 1, 0)[u"v"].toString(), QStringLiteral("1899-12-31"));
    EXPECT_EQ(cellOf(sheet, n + 2, 0)[u"v"].toString(), QStringLiteral("1800-05-01 10:00:00"));
    // A caption row, n case rows and four extra rows.
    EXPECT_EQ(sheet[u"nrows"].toInt(), n + 5);
    EXPECT_EQ(cellOf(sheet, n + 3, 0)[u"t"].toInt(), Empty);
}

TEST_F(XlsWriterTest, TextKeepsEveryCharacter)
{
    // 40,000 characters, cut to 32,767 on save.
    const QString tooLong(40000, QChar(0x68C9)); // 棉
    // 32,766 letters, then a surrogate pair in UTF-16 units 32,766 and 32,767. A cut at 32,767
    // units would split the pair, so the expected text stops before it.
    QString pairAtLimit(32766, u'a');
    pairAtLimit += QStringLiteral("😀b");
    const QString texts[] = {
        QStringLiteral("全棉布 CP-001"),
        QStringLiteral("他说\"好\""),
        QStringLiteral("O'Neil's"),
        QStringLiteral("a,b,,c"),
        QStringLiteral("第一行\n第二行"),
        QStringLiteral("tab\there\r\nCRLF"),
        QStringLiteral("café ÿ"),    // one byte per character
        QStringLiteral("€ 100"),     // just outside that range
        QStringLiteral("表情😀符号"), // a surrogate pair
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("全棉布 CP-001"), // repeated: shares the first one's string
        tooLong,
        pairAtLimit,
    };
    XlsWriter writer({QStringLiteral("名称"), QStringLiteral("备注")});
    for (const QString &t : texts)
        writer.addRow({t, QStringLiteral("x")});
    const QJsonObject sheet = sheetOf(saveAndRead(writer, "text.xls"), 0);

    ASSERT_EQ(sheet[u"nrows"].toInt(), int(std::size(texts)) + 1);
    const int n = int(std::size(texts));
    // All but the two long texts, which are checked below.
    for (int i = 0; i < n - 2; ++i) {
        const QJsonObject cell = cellOf(sheet, i + 1, 0);
        EXPECT_EQ(cell[u"t"].toInt(), Text) << "row " << i;
        EXPECT_EQ(cell[u"v"].toString(), texts[i]) << "row " << i;
    }
    // Excel's limit is 32,767 characters a cell, and a character is never cut in half.
    EXPECT_EQ(cellOf(sheet, n - 1, 0)[u"v"].toString(), tooLong.left(32767));
    EXPECT_EQ(cellOf(sheet, n, 0)[u"v"].toString(), pairAtLimit.left(32766));

    // Only the caption row is bold; a data cell in the same column is not.
    const QJsonObject caption = cellOf(sheet, 0, 1);
    EXPECT_EQ(caption[u"v"].toString(), QStringLiteral("备注"));
    EXPECT_TRUE(caption[u"b"].toBool());
    EXPECT_FALSE(cellOf(sheet, 1, 1)[u"b"].toBool());
    // The text column is sized for its content, the short one is not.
    const QJsonArray widths = sheet[u"widths"].toArray();
    EXPECT_GT(widths[0].toInt(), widths[1].toInt());
}

TEST_F(XlsWriterTest, SharedStringsSpanContinueRecords)
{
    // The first SST record holds 8 bytes of counts and 8,216 of strings. The two captions
    // take 7 bytes each and 40 one-byte strings of 202 characters 205 each, which leaves
    // 2 bytes: too few for the next string's header, which must move to a CONTINUE record.
    XlsWriter writer({QStringLiteral("编号"), QStringLiteral("名称")});
    // Row i holds i in column 0 and texts[i] in column 1, so a mismatch can be traced back to its
    // string.
    QStringList texts;
    for (int i = 0; i < 40; ++i)
        texts << QStringLiteral("%1").arg(i, 202, 10, QLatin1Char('0'));
    // Long strings split across records in both encodings, at odd and even offsets, then
    // thousands of short ones for a multi-portion EXTSST.
    texts << QString(9000, u'A') + QStringLiteral("end") << QString(20000, QChar(0x68C9)) + u'尾'
          << QString(12001, QChar(0xE9)) << QStringLiteral("x") + QString(8300, QChar(0x5E03));
    // 3,000 short strings, each ending in its own number, so none repeat and the string index
    // needs many portions.
    for (int i = 0; i < 3000; ++i) {
        switch (i % 3) {
        case 0:
            texts << QStringLiteral("YP%1").arg(i, 6, 10, QLatin1Char('0'));
            break;
        case 1:
            texts << QStringLiteral("涤棉弹力布-%1").arg(i);
            break;
        default:
            texts << QString(i % 50 + 1, u'x') + QString::number(i);
        }
    }
    for (int i = 0; i < texts.size(); ++i)
        writer.addRow({i, texts[i]});
    const QJsonObject sheet = sheetOf(saveAndRead(writer, "sst.xls"), 0);

    ASSERT_EQ(sheet[u"nrows"].toInt(), texts.size() + 1);
    int mismatches = 0;
    for (int i = 0; i < texts.size(); ++i) {
        const QString got = cellOf(sheet, i + 1, 1)[u"v"].toString();
        // Only the first four mismatches are printed, but the count covers every row.
        if (got != texts[i] && ++mismatches < 5)
            ADD_FAILURE() << "row " << i << ": " << got.left(40).toStdString() << " (" << got.size()
                          << " characters)";
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(XlsWriterTest, LongExportGoesOnInFurtherSheets)
{
    // 70,000 rows of ten columns: a second sheet, and a workbook stream past the 109 FAT
    // sectors the file header can list (about 7 MB), so the FAT is found through DIFAT.
    const QStringList captions = longExportCaptions();
    const int rows = 70000;
    // The same row builder the checks below use to rebuild expected values.
    const auto rowAt = longExportRow;
    XlsWriter writer(captions);
    for (int i = 0; i < rows; ++i)
        writer.addRow(rowAt(i));
    EXPECT_EQ(writer.sheetCount(), 2);
    EXPECT_EQ(writer.rowCount(), rows);
    // Reads only the caption row, the first data row and, through the script's modulo, each
    // sheet's last row; the column sums still cover every row.
    const QJsonObject book = saveAndRead(writer, "long.xls", {0, 1, -1});
    // 109 × 128 × 512 = 7,143,424 bytes, since each 512-byte FAT sector lists 128 sectors.
    EXPECT_GT(QFileInfo(path("long.xls")).size(), 109 * 128 * 512);

    const QJsonArray sheets = book[u"sheets"].toArray();
    ASSERT_EQ(sheets.size(), 2);
    // One row of each sheet holds the captions.
    const int perSheet = XlsWriter::MaxSheetRows - 1;
    for (int s = 0; s < 2; ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        // Sheet s holds export rows first through last, where last is capped by the total row
        // count for the final sheet.
        const int first = s * perSheet;
        const int last = std::min(rows, first + perSheet) - 1;
        EXPECT_EQ(sheet[u"name"].toString(), QStringLiteral("Sheet%1").arg(s + 1));
        // The data rows plus the caption row.
        EXPECT_EQ(sheet[u"nrows"].toInt(), last - first + 2);
        EXPECT_EQ(sheet[u"ncols"].toInt(), captions.size());
        const int lastRow = last - first + 1;
        for (int c = 0; c < captions.size(); ++c) {
            EXPECT_EQ(cellOf(sheet, 0, c)[u"v"].toString(), captions[c]);
            // Sheet row 1 is export row first, and lastRow is export row last: the rows that were
            // read.
            for (const auto &[row, index] : {std::pair{1, first}, std::pair{lastRow, last}}) {
                const QJsonObject cell = cellOf(sheet, row, c);
                const QVariant want = rowAt(index)[c];
                SCOPED_TRACE(testing::Message() << "sheet " << s << " row " << row << " col " << c);
                switch (want.typeId()) {
                case QMetaType::QString:
                    EXPECT_EQ(cell[u"v"].toString(), want.toString());
                    break;
                case QMetaType::QDate:
                    EXPECT_EQ(dateTuple(cell),
                              (QList<int>{want.toDate().year(), want.toDate().month(),
                                          want.toDate().day(), 0, 0, 0}));
                    break;
                case QMetaType::QDateTime: {
                    const QDateTime dt = want.toDateTime();
                    EXPECT_EQ(dateTuple(cell),
                              (QList<int>{dt.date().year(), dt.date().month(), dt.date().day(),
                                          dt.time().hour(), dt.time().minute(), 0}));
                    break;
                }
                case QMetaType::Bool:
                    EXPECT_EQ(cell[u"t"].toInt(), Boolean);
                    EXPECT_EQ(cell[u"v"].toInt(), want.toBool() ? 1 : 0);
                    break;
                // The int and double columns.
                default:
                    EXPECT_EQ(cell[u"t"].toInt(), Number);
                    EXPECT_EQ(cell[u"v"].toDouble(), want.toDouble());
                }
            }
        }
        // Every row arrived: the sums of the number columns over the sheet.
        const QJsonArray sums = sheet[u"sums"].toArray();
        // Recomputed over the same export indexes as the sheet.
        double count = 0, price = 0, quantity = 0;
        for (int i = first; i <= last; ++i) {
            count += i;
            price += i * 0.01;
            quantity += i * 1.5;
        }
        // Exact for the counts and quantities, whose sums stay exact in doubles at this size.
        // Price uses a tolerance, since sums of i * 0.01 round.
        EXPECT_EQ(sums[0].toDouble(), count);
        EXPECT_NEAR(sums[3].toDouble(), price, 1e-6);
        EXPECT_EQ(sums[6].toDouble(), quantity);
    }
}

TEST_F(XlsWriterTest, SheetStartsAfterExactly65535DataRows)
{
    struct Case
    {
        int rows;
        QList<int> sheetRows;
    };
    // 65,535 data rows fill one sheet of 65,536 rows with its caption. One more row starts a
    // second sheet holding a caption and that row.
    const Case cases[] = {{65535, {65536}}, {65536, {65536, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        XlsWriter writer({QStringLiteral("n")});
        for (int i = 1; i <= c.rows; ++i) {
            writer.beginRow();
            writer.setNumber(0, i);
        }
        const QJsonObject book = saveAndRead(writer, "boundary.xls", {-1});
        const QJsonArray sheets = book[u"sheets"].toArray();
        ASSERT_EQ(sheets.size(), c.sheetRows.size());
        for (int s = 0; s < sheets.size(); ++s)
            EXPECT_EQ(sheets[s][u"nrows"].toInt(), c.sheetRows[s]);
        const QJsonObject last = sheets.last().toObject();
        // Row i holds i, so the last sheet's last data row must hold the total row count.
        EXPECT_EQ(cellOf(last, c.sheetRows.last() - 1, 0)[u"v"].toDouble(), c.rows);
    }
}

TEST_F(XlsWriterTest, SmallWorkbooksUseTheMiniStream)
{
    // Under 4,096 bytes a stream lives in the mini stream; readers look for it there.
    XlsWriter captionsOnly({QStringLiteral("编号"), QString(), QStringLiteral("名称")});
    // The null middle caption must come back as an empty cell between the two named ones.
    const QJsonObject sheet = sheetOf(saveAndRead(captionsOnly, "captions.xls"), 0);
    EXPECT_EQ(sheet[u"nrows"].toInt(), 1);
    EXPECT_EQ(cellOf(sheet, 0, 0)[u"v"].toString(), QStringLiteral("编号"));
    EXPECT_EQ(cellOf(sheet, 0, 1)[u"t"].toInt(), Empty);
    EXPECT_EQ(cellOf(sheet, 0, 2)[u"v"].toString(), QStringLiteral("名称"));
    EXPECT_LT(QFileInfo(path("captions.xls")).size(), 8192);

    // With no captions and no rows there is still one sheet, with no rows.
    XlsWriter nothing({});
    const QJsonObject empty = saveAndRead(nothing, "nothing.xls");
    ASSERT_EQ(empty[u"sheets"].toArray().size(), 1);
    EXPECT_EQ(sheetOf(empty, 0)[u"nrows"].toInt(), 0);
}

TEST_F(XlsWriterTest, FailedSaveReportsAndKeepsTheOldFile)
{
    XlsWriter writer({QStringLiteral("a")});
    writer.addRow({1});
    QString error;
    const QString missing = path("no-such-folder/out.xls");
    // Saving into a folder that does not exist fails, reports an error and leaves no file behind.
    EXPECT_FALSE(writer.save(missing, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString existing = path("existing.xls");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // 300 captions, beyond the 256 columns a sheet holds.
    QStringList tooMany;
    for (int i = 0; i < 300; ++i)
        tooMany << QString::number(i);
    error.clear();
    // The save must fail with a message naming the limit and leave the existing file's content
    // untouched.
    EXPECT_FALSE(XlsWriter(tooMany).save(existing, &error));
    EXPECT_TRUE(error.contains(u"256")) << error.toStdString();
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    f.close();

    // A good save replaces it.
    const QJsonObject book = saveAndRead(writer, "existing.xls");
    EXPECT_EQ(cellOf(sheetOf(book, 0), 1, 0)[u"v"].toDouble(), 1);
}

TEST(XlsWriterFreeXlTest, EveryCellOfALongExportReadsBack)
{
#ifndef VORN_HAVE_FREEXL
    // Skipped when the build did not find FreeXL.
    GTEST_SKIP() << "FreeXL (libfreexl-dev) was not found when this test was built";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList captions = longExportCaptions();
    const int rows = 70000;
    XlsWriter writer(captions);
    for (int i = 0; i < rows; ++i)
        writer.addRow(longExportRow(i));
    const QString file = dir.filePath(QStringLiteral("long.xls"));
    QString error;
    ASSERT_TRUE(writer.save(file, &error)) << error.toStdString();

    FreeXlReader reader(file);
    ASSERT_EQ(reader.error(), 0);
    ASSERT_EQ(reader.sheetCount(), 2);
    const int perSheet = XlsWriter::MaxSheetRows - 1;
    int mismatches = 0;
    // Counts every mismatch and prints only the first five.
    auto mismatch = [&](int s, int r, int c, const FreeXlReader::Cell &got, const QVariant &want) {
        if (++mismatches <= 5)
            ADD_FAILURE() << "sheet " << s << " row " << r << " column " << c << ": kind "
                          << got.kind << " " << got.value.toString().toStdString() << ", wanted "
                          << want.toString().toStdString();
    };
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(reader.sheetName(s), QStringLiteral("Sheet%1").arg(s + 1));
        const auto [sheetRows, sheetColumns] = reader.selectSheet(s);
        ASSERT_EQ(reader.error(), 0);
        // Data rows in this sheet, capped at perSheet, plus the caption row.
        EXPECT_EQ(sheetRows, std::min(rows - s * perSheet, perSheet) + 1);
        ASSERT_EQ(sheetColumns, captions.size());
        for (int c = 0; c < captions.size(); ++c) {
            const FreeXlReader::Cell got = reader.cell(0, c);
            if (got.kind != FreeXlReader::Text || got.value.toString() != captions[c])
                mismatch(s, 0, c, got, captions[c]);
        }
        for (int r = 1; r < sheetRows; ++r) {
            // Sheet row r of sheet s is export row s * perSheet + r - 1.
            const QVariantList want = longExportRow(s * perSheet + r - 1);
            for (int c = 0; c < captions.size(); ++c) {
                const FreeXlReader::Cell got = reader.cell(r, c);
                bool same = false;
                switch (want[c].typeId()) {
                case QMetaType::QString:
                    same = got.kind == FreeXlReader::Text && got.value == want[c];
                    break;
                // FreeXL gives dates as text, compared with the ISO form yyyy-MM-dd.
                case QMetaType::QDate:
                    same = got.kind == FreeXlReader::Date &&
                           got.value == want[c].toDate().toString(Qt::ISODate);
                    break;
                case QMetaType::QDateTime:
                    same = got.kind == FreeXlReader::DateTime &&
                           got.value ==
                               want[c].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    break;
                default: // numbers, and booleans, which FreeXL reads as 0 and 1
                    same =
                        (got.kind == FreeXlReader::Integer || got.kind == FreeXlReader::Double) &&
                        got.value.toDouble() == want[c].toDouble();
                }
                if (!same)
                    mismatch(s, r, c, got, want[c]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
#endif
}

TEST(XlsWriterLibreOfficeTest, LibreOfficeReadsEveryKindAndEverySheet)
{
    // Skipped when soffice is not on the PATH.
    if (LibreOfficeConverter::executable().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The interesting rows first, then plain rows up to 70,000 so a second sheet follows.
    const QStringList captions = {QStringLiteral("名称"), QStringLiteral("数量"),
                                  QStringLiteral("日期"), QStringLiteral("时间"),
                                  QStringLiteral("有效")};
    // Quotes, a comma, a line break, an apostrophe, non-ASCII text, null cells and both boolean
    // values, all of which the CSV must carry.
    const QList<QVariantList> special = {
        {QStringLiteral("全棉布 \"特价\", 第1匹"), 42, QDate(2024, 2, 29),
         QDateTime(QDate(2024, 1, 5), QTime(13, 45, 30)), true},
        {QStringLiteral("O'Neil\n第二行"), -0.5, QDate(1999, 12, 31),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)), false},
        {QVariant(), 12.34, QVariant(), QVariant(), QVariant()},
        {QStringLiteral("café, €"), 1234567.89, QDate(2038, 1, 19),
         QDateTime(QDate(2038, 1, 19), QTime(3, 14, 7)), true},
    };
    const QList<QStringList> expected = {
        {QStringLiteral("全棉布 \"特价\", 第1匹"), QStringLiteral("42"),
         QStringLiteral("2024-02-29"), QStringLiteral("2024-01-05 13:45:30"),
         QStringLiteral("1")}, // a boolean's raw value, as LibreOffice exports it
        {QStringLiteral("O'Neil\n第二行"), QStringLiteral("-0.5"), QStringLiteral("1999-12-31"),
         QStringLiteral("2000-01-01 00:00:01"), QStringLiteral("0")},
        {QString(), QStringLiteral("12.34"), QString(), QString(), QString()},
        {QStringLiteral("café, €"), QStringLiteral("1234567.89"), QStringLiteral("2038-01-19"),
         QStringLiteral("2038-01-19 03:14:07"), QStringLiteral("1")},
    };
    const int rows = 70000;
    XlsWriter writer(captions);
    for (const QVariantList &row : special)
        writer.addRow(row);
    // Plain rows continue from index 4, so row i's name is 布 followed by i.
    for (int i = int(special.size()); i < rows; ++i)
        writer.addRow({QStringLiteral("布%1").arg(i), i});
    const QString file = dir.filePath(QStringLiteral("lo.xls"));
    QString error;
    ASSERT_TRUE(writer.save(file, &error)) << error.toStdString();

    const QMap<QString, QString> csv = LibreOfficeConverter::sheetsAsCsv(file, dir.path(), &error);
    ASSERT_EQ(csv.keys(), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}))
        << error.toStdString();

    const QList<QStringList> first = CsvTable::parse(csv[QStringLiteral("Sheet1")]);
    // The first sheet is full, and its last name 布65534 shows it holds export indexes 0 to 65,534.
    ASSERT_EQ(first.size(), XlsWriter::MaxSheetRows);
    EXPECT_EQ(first[0], captions);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(first[i + 1], expected[i]) << "row " << i;
    EXPECT_EQ(first.last()[0], QStringLiteral("布65534"));

    const QList<QStringList> second = CsvTable::parse(csv[QStringLiteral("Sheet2")]);
    // The remaining rows plus a caption row.
    ASSERT_EQ(second.size(), rows - (XlsWriter::MaxSheetRows - 1) + 1);
    EXPECT_EQ(second[0], captions);
    // The second sheet's first data row continues at export index 65,535.
    EXPECT_EQ(second[1].mid(0, 2),
              (QStringList{QStringLiteral("布65535"), QStringLiteral("65535")}));
    EXPECT_EQ(second.last().mid(0, 2),
              (QStringList{QStringLiteral("布%1").arg(rows - 1), QString::number(rows - 1)}));
}

} // namespace
} // namespace vorn
