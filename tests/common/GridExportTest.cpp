#include "common/GridExport.h"
#include "MemoryDataSet.h"
#include "UiStandIns.h"
#include "XlsReadBack.h"
#include "XlsxReadBack.h"
#include "platform/ui/DataGrid.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using vorn::test::MemoryDataSet;
using vorn::test::u;
using namespace vorn::test::xlsreadback;
namespace rb = vorn::test::xlsxreadback;

namespace {

class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every export writes into this folder, and several tests check that it is left empty.
        ASSERT_TRUE(dir.isValid());
        // The second row has no CIF value and a null date and tick, to test empty cells; its code
        // holds spaces and quotes, to test that text is written as it is.
        ds = std::make_unique<MemoryDataSet>(
            FieldList{{QStringLiteral("CYNo"), FieldType::String},
                      {QStringLiteral("CPName"), FieldType::String},
                      {QStringLiteral("Qty"), FieldType::Number},
                      {QStringLiteral("CKDate"), FieldType::Date},
                      {QStringLiteral("SSel"), FieldType::Boolean},
                      {QStringLiteral("Amount"), FieldType::Number},
                      {QStringLiteral("CIF"), FieldType::Number}},
            QList<QVariantList>{
                {u("0012"), u("棉布"), 1000.0, QDate(2024, 3, 1), true, 9.0, 1.5},
                {u("A001 全棉 \"府绸\""), u("麻布"), 5.25, QVariant(), QVariant(), 9.0},
                {u("A002"), u("棉布"), 234.5, QDate(1999, 12, 31), false, 9.0, 0.0},
                {u("A004"), u("麻布"), 10.0, QDate(2023, 12, 31), QVariant(), 9.0, 2.0}});
        // Amount is hidden, so it is left out of every export; CIF is added without a caption, and
        // the exports expect its header to read CIF.
        grid = std::make_unique<DataGrid>();
        grid->setObjectName(QStringLiteral("cxGrid1"));
        grid->addColumn(QStringLiteral("v1Column1"), QStringLiteral("CYNo"), u("产品编号"));
        kind = grid->addColumn(QStringLiteral("v1Column12"), QStringLiteral("CPName"), u("类型"));
        qty = grid->addColumn(QStringLiteral("v1Column21"), QStringLiteral("Qty"), u("数量"));
        // Qty has a currency editor and the display format 0.#, yet the .xls must hold its raw
        // value, and the .xlsx keeps 0.# as the cell's number picture.
        qty->setEditor(GridColumn::Editor::Currency);
        qty->setDisplayFormat(QStringLiteral("0.#"));
        grid->addColumn(QStringLiteral("v1Column4"), QStringLiteral("CKDate"), u("拿样时间"))
            ->setEditor(GridColumn::Editor::Date);
        grid->addColumn(QStringLiteral("v1Column19"), QStringLiteral("SSel"), u("选择"))
            ->setEditor(GridColumn::Editor::CheckBox);
        grid->addColumn(QStringLiteral("v1Column10"), QStringLiteral("Amount"), u("金额"))
            ->setVisible(false);
        grid->addColumn(QStringLiteral("CIF"), QStringLiteral("CIF"));
        grid->setDataSet(ds.get());
    }

    QTemporaryDir dir;
    std::unique_ptr<MemoryDataSet> ds;
    std::unique_ptr<DataGrid> grid;
    // Kept so tests can move, sort, group and widen these two columns.
    GridColumn *kind = nullptr, *qty = nullptr;
};

TEST(ChangeFileExt, ReplacesTheLastExtensionOfTheFileName)
{
    struct Case
    {
        const char *in, *out;
    } cases[] = {{"/tmp/a/样品档案.txt", "/tmp/a/样品档案.xls"},
                 {"/tmp/a/样品档案", "/tmp/a/样品档案.xls"},
                 {"/tmp/a.d/客户拿样", "/tmp/a.d/客户拿样.xls"},
                 {"/tmp/a/b.c.XLS", "/tmp/a/b.c.xls"}};
    // The cases cover an extension replaced, one added where there is none, and a dot in a
    // directory name left alone. They also cover an upper-case extension replaced by the given
    // one.
    for (const Case &c : cases)
        EXPECT_EQ(ChangeFileExt(u(c.in), QStringLiteral(".xls")), u(c.out)) << c.in;
}

// The dialog is asked once, proposing the given name, offering xls, xlsx and all files, and
// confirming overwrite; a cancel then writes nothing and shows no box.
TEST_F(GridExportTest, CancelledChoiceSaysNothing)
{
    test::MessageRecorder messages;
    test::FileChooser files; // no answer: the user cancels
    ExportGridToXls(u("样品档案"), grid.get());
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(files.asked().size(), 1);
    EXPECT_EQ(files.asked()[0].proposedName, u("样品档案"));
    EXPECT_EQ(files.asked()[0].filter, u("xls(*.xls)|*.xls|xlsx(*.xlsx)|*.xlsx|全部(*.*)|*.*"));
    EXPECT_TRUE(files.asked()[0].confirmOverwrite);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(GridExportTest, MissingGridFails)
{
    test::MessageRecorder messages;
    test::FileChooser files;
    files.chooseSave(dir.filePath(u("客户拿样")));
    // A chosen file with a null grid gives a single failure box and writes nothing.
    ExportGridToXls(u("客户拿样"), nullptr);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, u("导出失败!"));
    EXPECT_EQ(messages.last().title, u("提示信息"));
    EXPECT_EQ(messages.last().buttons, MsgButtons::Ok);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(GridExportTest, WritesVisibleColumnsUnderCaptionsWithTheirTypes)
{
    if (!xlrdAvailable())
        GTEST_SKIP() << "python3-xlrd is not installed";
    // With Qty moved first, the read-back columns are Qty, code, type, date, tick and CIF, Amount
    // being hidden; rows[0] holds the captions, so row r is data row r.
    grid->moveColumn(qty, 0);
    test::MessageRecorder messages;
    test::FileChooser files;
    // The chosen name ends in .txt; the export swaps it for .xls and makes no .txt file.
    files.chooseSave(dir.filePath(u("样品档案.txt")));
    ExportGridToXls(u("样品档案"), grid.get());
    ASSERT_EQ(messages.texts(), QStringList{u("成功导出!")});
    EXPECT_EQ(messages.last().title, u("提示信息"));
    EXPECT_FALSE(QFile::exists(dir.filePath(u("样品档案.txt"))));
    const QJsonArray rows = readBack(dir.filePath(u("样品档案.xls")));
    ASSERT_EQ(rows.size(), 5);

    QStringList captions;
    for (const QJsonValue &cell : rows[0].toArray())
        captions << cell.toObject()[QStringLiteral("v")].toString();
    EXPECT_EQ(captions, (QStringList{u("数量"), u("产品编号"), u("类型"), u("拿样时间"), u("选择"),
                                     QStringLiteral("CIF")}));

    // Numbers stay numbers (not their display text), dates dates, text as it was.
    EXPECT_EQ(cellType(rows, 1, 0), QStringLiteral("number"));
    EXPECT_EQ(cellValue(rows, 1, 0).toDouble(), 1000.0);
    EXPECT_EQ(cellValue(rows, 2, 0).toDouble(), 5.25);
    EXPECT_EQ(cellType(rows, 1, 1), QStringLiteral("text"));
    EXPECT_EQ(cellValue(rows, 1, 1).toString(), QStringLiteral("0012"));
    EXPECT_EQ(cellValue(rows, 2, 1).toString(), u("A001 全棉 \"府绸\""));
    EXPECT_EQ(cellType(rows, 1, 3), QStringLiteral("date"));
    EXPECT_EQ(cellValue(rows, 1, 3).toArray(), (QJsonArray{2024, 3, 1, 0, 0, 0}));
    EXPECT_EQ(cellValue(rows, 3, 3).toArray(), (QJsonArray{1999, 12, 31, 0, 0, 0}));
    EXPECT_EQ(cellType(rows, 2, 3), QStringLiteral("empty"));
    EXPECT_EQ(cellType(rows, 1, 4), QStringLiteral("bool"));
    EXPECT_TRUE(cellValue(rows, 1, 4).toBool());
    EXPECT_FALSE(cellValue(rows, 2, 4).toBool()); // empty tick exports unticked
    // Row 3 is the third product, whose CIF of 0.0 stays a number; row 2 has no CIF and gives an
    // empty cell.
    EXPECT_EQ(cellValue(rows, 3, 5).toDouble(), 0.0);
    EXPECT_EQ(cellType(rows, 2, 5), QStringLiteral("empty"));
}

TEST_F(GridExportTest, GroupedGridExportsEveryRowInItsOrder)
{
    if (!xlrdAvailable())
        GTEST_SKIP() << "python3-xlrd is not installed";
    // Grouped by type with Qty descending, so within each group the larger quantity comes first:
    // 1000 before 234.5, and 10 before 5.25.
    grid->groupBy(kind);
    grid->sortBy(qty, Qt::DescendingOrder);
    grid->collapseAllGroups(); // what is folded away is exported all the same
    test::MessageRecorder messages;
    test::FileChooser files;
    files.chooseSave(dir.filePath(u("客户拿样")));
    ExportGridToXls(u("客户拿样"), grid.get());
    ASSERT_EQ(messages.texts(), QStringList{u("成功导出!")});
    const QJsonArray rows = readBack(dir.filePath(u("客户拿样.xls")));
    ASSERT_EQ(rows.size(), 7); // captions, two group rows, four products

    QStringList firstCells;
    // Text first cells are cut to their first three space-separated words, so a group row reduces
    // to caption, colon and value; non-text cells become empty strings.
    for (int r = 1; r < rows.size(); ++r)
        firstCells << (cellType(rows, r, 0) == QStringLiteral("text")
                           ? cellValue(rows, r, 0).toString().section(QLatin1Char(' '), 0, 2)
                           : QString());
    EXPECT_EQ(firstCells, (QStringList{u("类型 : 棉布"), u("0012"), u("A002"), u("类型 : 麻布"),
                                       u("A004"), u("A001 全棉 \"府绸\"")}));
    // Row 5 is product A004, and column 2 is Qty in the grid's own order.
    EXPECT_EQ(cellValue(rows, 5, 2).toDouble(), 10.0);
}

// A name ending in .xlsx writes an Excel 2007+ workbook, read back by openpyxl: the grid's
// captions, its column widths and number pictures, numbers as numbers, dates as dates, and
// every row of a grouped grid.
TEST_F(GridExportTest, XlsxKeepsCaptionsWidthsFormatsAndTypes)
{
    if (!rb::openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // Qty gets 200 pixels and type 80, to compare with the workbook's widths further down.
    qty->setWidth(200);
    grid->column(QStringLiteral("v1Column4"))->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    kind->setWidth(80);
    test::MessageRecorder messages;
    test::FileChooser files;
    // The upper-case .XLSX still selects the workbook format, and the file is read back at exactly
    // this name.
    const QString path = dir.filePath(u("样品档案.XLSX"));
    files.chooseSave(path);
    ExportGridToXls(u("样品档案"), grid.get());
    ASSERT_EQ(messages.texts(), QStringList{u("成功导出!")});
    EXPECT_FALSE(QFile::exists(dir.filePath(u("样品档案.xls"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers
    const QJsonObject book = rb::readBack(path);
    ASSERT_EQ(book[u("sheets")].toArray().size(), 1);
    EXPECT_EQ(book[u("sheets")].toArray()[0].toObject()[u("rows")].toInt(), 5);

    QStringList captions;
    for (int c = 0; c < 6; ++c)
        captions << rb::cellValue(book, 0, c).toString();
    EXPECT_EQ(captions, (QStringList{u("产品编号"), u("类型"), u("数量"), u("拿样时间"), u("选择"),
                                     QStringLiteral("CIF")}));
    EXPECT_EQ(rb::cellType(book, 1, 2), QStringLiteral("number"));
    EXPECT_EQ(rb::cellValue(book, 2, 2).toDouble(), 5.25); // the value, not its display text
    EXPECT_EQ(rb::cellFormat(book, 1, 2), QStringLiteral("0.#"));
    EXPECT_EQ(rb::cellValue(book, 1, 0).toString(), QStringLiteral("0012"));
    EXPECT_EQ(rb::cellValue(book, 2, 0).toString(), u("A001 全棉 \"府绸\""));
    EXPECT_EQ(rb::cellType(book, 1, 3), QStringLiteral("date"));
    EXPECT_EQ(rb::cellValue(book, 3, 3).toArray(), (QJsonArray{1999, 12, 31, 0, 0, 0}));
    // The grid's yyyy/MM/dd comes out as yyyy/mm/dd in the workbook's date picture.
    EXPECT_EQ(rb::cellFormat(book, 1, 3), QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(rb::cellType(book, 2, 3), QStringLiteral("empty"));
    EXPECT_EQ(rb::cellType(book, 1, 4), QStringLiteral("bool"));
    EXPECT_FALSE(rb::cellValue(book, 2, 4).toBool());
    EXPECT_EQ(rb::cellValue(book, 3, 5).toDouble(), 0.0);

    // The widths follow the grid's: 200 pixels against 80.
    const QJsonObject widths = book[u("widths")].toObject();
    // C holds Qty and B holds type; the expected ratio takes five pixels off each grid width, 195
    // against 75, about 2.6, within 0.2.
    const double wide = widths[u("C")].toDouble(), narrow = widths[u("B")].toDouble();
    ASSERT_GT(narrow, 0);
    EXPECT_NEAR(wide / narrow, 195.0 / 75.0, 0.2);

    // Grouping adds two group rows, so the rewritten file has 7 rows and its first data row is a
    // group header.
    grid->groupBy(kind);
    files.chooseSave(path); // over the file written before
    ExportGridToXls(u("样品档案"), grid.get());
    const QJsonObject grouped = rb::readBack(path);
    EXPECT_EQ(grouped[u("sheets")].toArray()[0].toObject()[u("rows")].toInt(), 7);
    EXPECT_TRUE(rb::cellValue(grouped, 1, 0).toString().startsWith(u("类型 : ")));
}

// An .xls sheet stops at 65,536 rows and goes on in a second sheet; an .xlsx holds them in one.
TEST(GridExportLongTest, XlsxHoldsMoreRowsThanAnXlsSheetInOneSheet)
{
    if (!rb::openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // 70,000 rows is more than one .xls sheet holds, so a single sheet of 70,001 rows, captions
    // included, shows the .xlsx needs no second sheet.
    const int n = 70000;
    QList<QVariantList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows << QVariantList{QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0')), double(i)};
    MemoryDataSet ds(FieldList{{QStringLiteral("CYNo"), FieldType::String},
                               {QStringLiteral("Qty"), FieldType::Number}},
                     rows);
    DataGrid grid;
    grid.addColumn(QStringLiteral("c1"), QStringLiteral("CYNo"), u("产品编号"));
    grid.addColumn(QStringLiteral("c2"), QStringLiteral("Qty"), u("数量"));
    grid.setDataSet(&ds);
    QTemporaryDir dir;
    test::MessageRecorder messages;
    test::FileChooser files;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    files.chooseSave(path);
    ExportGridToXls(u("样品档案"), &grid);
    ASSERT_EQ(messages.texts(), QStringList{u("成功导出!")});
    const QJsonObject book = rb::readBack(path, 0, 2);
    const QJsonArray sheets = book[u("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].toObject()[u("rows")].toInt(), n + 1);
    EXPECT_EQ(rb::cellValue(book, 1, 0).toString(), QStringLiteral("CP000000"));
}

// Four answers are queued, one per export. They are a missing directory for .xls, a name whose
// .xls form is already a directory, an .xlsx name that is a directory, and a missing directory for
// .xlsx. Each must give the same box.
TEST_F(GridExportTest, UnwritableTargetIsReported)
{
    test::MessageRecorder messages;
    test::FileChooser files;
    files.chooseSave(dir.filePath(u("没有的目录/样品档案.xls")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("占用.xls")));
    files.chooseSave(dir.filePath(u("占用")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("占用.xlsx")));
    files.chooseSave(dir.filePath(u("占用.xlsx")));
    files.chooseSave(dir.filePath(u("没有的目录/样品档案.xlsx")));
    for (int i = 0; i < 4; ++i)
        ExportGridToXls(u("样品档案"), grid.get());
    EXPECT_EQ(messages.texts(), QStringList(4, u("创建失败,源文件可能处于编辑状态!")));
    // A failed .xlsx leaves nothing of itself behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(messages.last().title, u("提示信息"));
}

} // namespace

namespace {

// Date-times are written as the local clock shows them, also on both sides of a change of
// the zone's offset (ctest runs this once more under America/New_York, which has them).
TEST(GridExportDateTimes, LocalClockTimesSurviveZoneTransitions)
{
    if (!xlrdAvailable())
        GTEST_SKIP() << "python3-xlrd is not installed";
    // Times sit just before and after both of one year's offset changes, plus one with seconds,
    // one in an earlier year and one in winter.
    const QList<QDateTime> times{QDateTime(QDate(2026, 3, 8), QTime(1, 30)),
                                 QDateTime(QDate(2026, 3, 8), QTime(3, 30)),
                                 QDateTime(QDate(2026, 11, 1), QTime(0, 30)),
                                 QDateTime(QDate(2026, 11, 1), QTime(3, 0)),
                                 QDateTime(QDate(2026, 7, 15), QTime(12, 0, 5)),
                                 QDateTime(QDate(1995, 1, 2), QTime(23, 59, 59)),
                                 QDateTime(QDate(2026, 12, 13), QTime(8, 0))};
    QList<QVariantList> rows;
    for (const QDateTime &t : times)
        rows << QVariantList{t};
    MemoryDataSet ds(FieldList{{QStringLiteral("Stamp"), FieldType::DateTime}}, rows);
    DataGrid grid;
    grid.addColumn(QStringLiteral("c1"), QStringLiteral("Stamp"), u("时间"))
        ->setEditor(GridColumn::Editor::DateTime);
    grid.setDataSet(&ds);

    QTemporaryDir dir;
    test::MessageRecorder messages;
    test::FileChooser files;
    const QString path = dir.filePath(QStringLiteral("times.xls"));
    files.chooseSave(path);
    ExportGridToXls(u("时间"), &grid);
    ASSERT_EQ(messages.texts(), QStringList{u("成功导出!")});
    const QJsonArray back = readBack(path);
    ASSERT_EQ(back.size(), times.size() + 1);
    for (int i = 0; i < times.size(); ++i) {
        const QDateTime &t = times[i];
        // The expected cell is built from each value's local date and time fields, so the export
        // must write the wall-clock reading itself.
        const QJsonArray expected{t.date().year(), t.date().month(),  t.date().day(),
                                  t.time().hour(), t.time().minute(), t.time().second()};
        EXPECT_EQ(cellType(back, i + 1, 0), QStringLiteral("date"));
        EXPECT_EQ(cellValue(back, i + 1, 0).toArray(), expected) << t.toString().toStdString();
    }
}

} // namespace
