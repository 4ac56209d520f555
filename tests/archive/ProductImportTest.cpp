// The import of products through its window on every engine: files of every kind that hold
// the same table check alike, each mapping rule and refusal reason, add-only against update,
// a cancel half way, a number another workstation saves in the meantime, and files that are
// empty, no spreadsheet, headers only, titled above a merged cell, or 10,000 rows long.
#include "archive/ProductImport.h"
#include "DbTestHelpers.h"
#include "MemoryDataSet.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "XlsxReadBack.h"
#include "archive/ImportPreviewRows.h"
#include "archive/ProductImportFields.h"
#include "archive/TfrmCPImport.h"
#include "platform/db/Query.h"
#include "platform/text/Gb18030.h"
#include "platform/ui/DataGrid.h"
#include "platform/xls/XlsxWriter.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
using Status = ProductImport::Status;

namespace {

using Table = QList<QStringList>;

// The table every kind of file holds: one row for each fate a row can have.
//   2 new (unit completion, price per metre, category by name)   3 an update of A100's width
//   4 no number   5 a price that is no number   6 an unknown category   7 a number of 51
//   characters   8 a repeat of row 9's number   9 that number   10 unchanged A101
//   11 new, full-width digits, category by path   12 a price per metre past its column
//   13 an ambiguous category name
const Table &standardTable()
{
    static const Table t{
        {u("产品编号"), u("中文名称"), u("门 幅"), u("克重"), u("公斤价"), u("类别"), u("备注"),
         u("颜色代码")},
        {u("A200"), u("精梳府绸"), u("150"), u("200"), u("30"), u("棉布"), u("第一行\n第二行"),
         u("X1")},
        {u("A100"), u("全棉府绸"), u("160"), u("120"), u("30.5"), QString(), QString()},
        {QString(), u("无编号")},
        {u("A300"), u("涤棉"), u("150"), u("200"), u("三十"), u("棉布")},
        {u("A400"), u("麻"), QString(), QString(), QString(), u("不存在的类")},
        {QString(51, QLatin1Char('N')), u("太长")},
        {u("A600"), u("一")},
        {u("A600"), u("二")},
        {u("A101"), u("全棉府绸"), u("150"), u("120"), u("30.5")},
        {u("A500"), u("弹力布"), u("58\""), u("２００"), u("３０"), u("面料/化纤")},
        {u("A900"), u("天价布"), u("1000"), u("1000"), u("99999999999999")},
        {u("A700"), u("府绸布"), QString(), QString(), QString(), u("府绸")},
    };
    return t;
}

struct Expected
{
    int sheetRow;
    Status status;
    const char *reason;
};
const QList<Expected> &standardPlan()
{
    static const QList<Expected> p{
        {2, Status::New, ""},
        {3, Status::Update, "修改：门幅、米价"},
        {4, Status::Refused, "产品编号不能为空"},
        {5, Status::Refused, "公斤价不是数字"},
        {6, Status::Refused, "类别不存在：不存在的类"},
        {7, Status::Refused, "长度超过 50 个字符"},
        {8, Status::Refused, "文件中编号重复：第 8 行与第 9 行"},
        {9, Status::Refused, "文件中编号重复：第 8 行与第 9 行"},
        {10, Status::Unchanged, ""},
        {11, Status::New, ""},
        {12, Status::Refused, "米价超出范围（整数部分最多14位）！"},
        {13, Status::Refused, "类别名称不唯一：府绸（请写出路径，如“棉布/府绸”）"},
    };
    return p;
}

bool runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool hasPythonModule(const char *module)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import ") + QString::fromLatin1(module)});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

QString tableJson(const QString &dir, const Table &table)
{
    QJsonArray rows;
    for (const QStringList &r : table)
        rows.append(QJsonArray::fromStringList(r));
    const QString path = dir + QStringLiteral("/table.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(rows).toJson());
    return path;
}

// Writers of the table, each as the program that writes such files would: cells that read
// as whole or decimal numbers go in as numbers where the format has them.
const char *const kOpenpyxl = R"PY(
import sys, json, openpyxl
rows = json.load(open(sys.argv[1], encoding="utf-8"))
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "春季"
def cell(v):
    try: return int(v) if v.isdigit() else float(v) if v.replace(".", "", 1).isdigit() else (v or None)
    except ValueError: return v or None
for r in rows: ws.append([cell(v) for v in r])
wb.create_sheet("空表")
wb.save(sys.argv[2])
)PY";
const char *const kXlwt = R"PY(
import sys, json, xlwt
rows = json.load(open(sys.argv[1], encoding="utf-8"))
wb = xlwt.Workbook(encoding="utf-8"); ws = wb.add_sheet("春季")
for i, r in enumerate(rows):
    for j, v in enumerate(r):
        if v == "": continue
        ws.write(i, j, int(v) if v.isdigit() else v)
wb.save(sys.argv[2])
)PY";

void writeCsv(const QString &path, const Table &table, bool gbk)
{
    QString text;
    for (const QStringList &r : table) {
        QStringList cells;
        for (QString c : r) {
            if (c.contains(u',') || c.contains(u'"') || c.contains(u'\n'))
                c = u'"' + c.replace(u("\""), u("\"\"")) + u'"';
            cells << c;
        }
        text += cells.join(u',') + u("\r\n");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk ? encodeGb18030(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

// Our own writer streams its text as inline strings (no shared string table).
void writeInlineXlsx(const QString &path, const Table &table)
{
    QList<XlsxWriter::Column> columns;
    for (const QString &h : table.first())
        columns.append({h, 0, {}, {}});
    XlsxWriter w(path, columns);
    for (qsizetype r = 1; r < table.size(); ++r) {
        w.beginRow();
        for (int c = 0; c < table[r].size(); ++c)
            w.setText(c, table[r][c]);
    }
    ASSERT_TRUE(w.save());
}

class ProductImportTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Connection &c = connection();
        addCategory(c, QStringLiteral("T1"), QStringLiteral("-1"), 0, u("面料"), 1);
        addCategory(c, QStringLiteral("C1"), QStringLiteral("T1"), 1, u("棉布"), 1);
        addCategory(c, QStringLiteral("C2"), QStringLiteral("T1"), 1, u("化纤"), 2);
        addCategory(c, QStringLiteral("F1"), QStringLiteral("C1"), 2, u("府绸"), 1);
        addCategory(c, QStringLiteral("F2"), QStringLiteral("C2"), 2, u("府绸"), 1);
        addProduct(c, QStringLiteral("P1"), QStringLiteral("C2"), QStringLiteral("A100"));
        addProduct(c, QStringLiteral("P2"), QStringLiteral("C2"), QStringLiteral("A101"));
        // A101 as the entry dialog saved it: its price per metre worked out.
        execWith(c, QStringLiteral("update CP_YDang set CYPriceM=? where CYID='P2'"), {5.49});
        ctx.session.operatorName = u("李娜");
    }

    std::unique_ptr<TfrmCPImport> window(const QString &focused = QStringLiteral("C1"))
    {
        auto w = std::make_unique<TfrmCPImport>(nullptr, ctx.over(&connection()));
        w->FCategoryID = focused;
        return w;
    }
    QString file(const char *name) const { return dir.filePath(u(name)); }
    QVariant value(const QString &sql, const QVariantList &args = {})
    {
        return scalar(connection(), sql, args);
    }
    int products() { return value(QStringLiteral("select count(*) from CP_YDang")).toInt(); }
    QString field(const char *number, const char *column)
    {
        return value(QStringLiteral("select %1 from CP_YDang where CYNo=?")
                         .arg(QString::fromLatin1(column)),
                     {u(number)})
            .toString();
    }

    void expectStandardPlan(const TfrmCPImport &w)
    {
        const ProductImport::Plan &plan = w.plan();
        ASSERT_EQ(plan.rows.size(), standardPlan().size());
        for (int i = 0; i < plan.rows.size(); ++i) {
            const Expected &e = standardPlan()[i];
            SCOPED_TRACE(e.sheetRow);
            EXPECT_EQ(w.sheet().rowNumber(plan.rows[i].row), e.sheetRow);
            EXPECT_EQ(plan.rows[i].status, e.status);
            if (e.status != Status::New) {
                EXPECT_EQ(plan.rows[i].reason, u(e.reason));
            }
        }
    }

    TestContext ctx;
    QTemporaryDir dir;
    MessageRecorder messages;
    FileChooser files;
};

// The same table from five kinds of file checks alike, row by row, and writes alike.
TEST_P(ProductImportTest, EveryKindOfFileChecksAndWritesTheSameRows)
{
    struct Kind
    {
        const char *name;
        bool available;
    };
    const bool openpyxl = hasPythonModule("openpyxl"), xlwt = hasPythonModule("xlwt");
    const QString json = tableJson(dir.path(), standardTable());
    if (openpyxl) {
        ASSERT_TRUE(runPython(u(kOpenpyxl), {json, file("shared.xlsx")}));
    }
    if (xlwt) {
        ASSERT_TRUE(runPython(u(kXlwt), {json, file("excel97.xls")}));
    }
    writeInlineXlsx(file("inline.xlsx"), standardTable());
    writeCsv(file("utf8.csv"), standardTable(), false);
    writeCsv(file("gbk.csv"), standardTable(), true);
    const Kind kinds[] = {{"shared.xlsx", openpyxl},
                          {"excel97.xls", xlwt},
                          {"inline.xlsx", true},
                          {"utf8.csv", true},
                          {"gbk.csv", true}};
    for (const Kind &k : kinds) {
        if (!k.available)
            continue;
        SCOPED_TRACE(k.name);
        auto w = window();
        ASSERT_TRUE(w->openFile(file(k.name)));
        expectStandardPlan(*w);
        EXPECT_TRUE(w->summary().contains(u("不导入的列：颜色代码"))) << w->summary().toStdString();
    }

    // A workbook of several sheets offers each; the rows are the chosen sheet's.
    if (openpyxl) {
        auto w = window();
        ASSERT_TRUE(w->openFile(file("shared.xlsx")));
        auto *sheets = w->findChild<QComboBox *>(QStringLiteral("SheetBox"));
        ASSERT_TRUE(sheets);
        EXPECT_EQ(sheets->count(), 2);
        EXPECT_EQ(sheets->itemText(1), u("空表"));
        w->selectSheet(1);
        EXPECT_TRUE(w->plan().rows.isEmpty());
        w->selectSheet(0);
        EXPECT_EQ(w->plan().rows.size(), standardPlan().size());
    }

    // Written from the GBK file, with the updates: the entry dialog's values.
    auto w = window();
    ASSERT_TRUE(w->openFile(file("gbk.csv")));
    w->setUpdateExisting(true);
    const int before = products();
    w->ImportClick();
    ASSERT_EQ(messages.texts(),
              QStringList{u("导入完成：新增 2 条，更新 1 条，不变 1 条，拒绝 8 条")});
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(products(), before + 2);
    EXPECT_EQ(field("A200", "CYMF"), u("150CM"));
    EXPECT_EQ(field("A200", "CYKZ"), u("200g/㎡"));
    EXPECT_DOUBLE_EQ(value(u("select CYPriceM from CP_YDang where CYNo='A200'")).toDouble(), 9.0);
    EXPECT_EQ(field("A200", "CYType"), u("C1"));
    EXPECT_EQ(field("A200", "CYNote"), u("第一行\n第二行"));
    EXPECT_DOUBLE_EQ(value(u("select Price6 from CP_YDang where CYNo='A200'")).toDouble(), 0.0);
    EXPECT_EQ(field("A500", "CYMF"), u("58\""));
    EXPECT_EQ(field("A500", "CYKZ"), u("200g/㎡"));
    EXPECT_DOUBLE_EQ(value(u("select CYPriceKg from CP_YDang where CYNo='A500'")).toDouble(), 30.0);
    EXPECT_EQ(field("A500", "CYType"), u("C2"));
    EXPECT_TRUE(field("A500", "CYID").startsWith(todayDigits()));
    // The update changed the width and the price per metre, and nothing the row left out.
    EXPECT_EQ(field("A100", "CYMF"), u("160CM"));
    EXPECT_DOUBLE_EQ(value(u("select CYPriceM from CP_YDang where CYNo='A100'")).toDouble(),
                     30.5 * 160 * 120 / 100000);
    EXPECT_EQ(field("A100", "CYType"), u("C2"));
    EXPECT_EQ(field("A100", "CYEName"), u("Cotton poplin"));
    EXPECT_DOUBLE_EQ(value(u("select Price6 from CP_YDang where CYNo='A100'")).toDouble(), 12.25);
}

// Headers find their fields by caption, other caption or field name, without regard to case,
// blanks or full width; the user can map any column, or leave it out.
TEST_P(ProductImportTest, ColumnsMapByHeaderAndTheUserCanChangeAny)
{
    struct Case
    {
        const char *header, *field;
    } cases[] = {
        {"产品编号", "CYNo"},      {"cyno", "CYNo"},         {"ＣＹＮｏ", "CYNo"},
        {" 产 品 编 号 ", "CYNo"}, {"中文名称", "CYName"},   {"常规品名", "CYName"},
        {"英文成分", "CYECF"},     {"普通来源", "defnote4"}, {"普通来源（工厂）", "defnote4"},
        {"后加工费", "Price5"},    {"类型", "CYType"},       {"CPName", "CYType"},
        {"PRICE7", "Price7"},      {"颜色代码", nullptr},    {"", nullptr}};
    for (const Case &c : cases) {
        const int f = ProductImportFields::match(u(c.header));
        EXPECT_EQ(f < 0 ? QString() : ProductImportFields::all()[f].field,
                  c.field ? QString::fromLatin1(c.field) : QString())
            << c.header;
    }

    writeCsv(file("map.csv"),
             {{u("编号"), u("名称"), u("产品编号"), u("门幅"), u("门幅")},
              {u("A800"), u("新布"), u("X-1"), u("150"), u("200")}},
             false);
    auto w = window();
    ASSERT_TRUE(w->openFile(file("map.csv")));
    // The second 门幅 column is left out: a field is filled from one column.
    const int number = ProductImportFields::indexOf(u("CYNo")),
              name = ProductImportFields::indexOf(u("CYName")),
              width = ProductImportFields::indexOf(u("CYMF"));
    EXPECT_EQ(w->plan().mapping, (QList<int>{-1, -1, number, width, -1}));
    EXPECT_EQ(w->mappingTable()->rowCount(), 5);
    ASSERT_EQ(w->plan().rows.size(), 1);
    EXPECT_EQ(w->plan().rows[0].status, Status::New);

    w->setMapping(0, number); // 编号 is the number now; 产品编号 is left out
    w->setMapping(1, name);
    w->setMapping(4, width); // the second 门幅 instead of the first
    EXPECT_EQ(w->plan().mapping, (QList<int>{number, name, -1, -1, width}));
    auto *box = w->mappingTable()->findChild<QComboBox *>(QStringLiteral("Mapping2"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->currentData().toInt(), -1);
    w->setUpdateExisting(false);
    w->ImportClick();
    EXPECT_EQ(field("A800", "CYName"), u("新布"));
    EXPECT_EQ(field("A800", "CYMF"), u("200CM"));
    EXPECT_EQ(value(u("select count(*) from CP_YDang where CYNo='X-1'")).toInt(), 0);
}

// Add-only leaves existing products as they are and says how many; a category comes from
// the column (name, code or path) or from the tree's focused one; inches follow the box.
TEST_P(ProductImportTest, AddOnlyLeavesExistingProductsAndCategoriesResolve)
{
    writeCsv(file("cat.csv"),
             {{u("产品编号"), u("类别"), u("门幅"), u("公斤价")},
              {u("A100"), u("棉布"), u("170"), u("40")},
              {u("B1"), QString(), u("58"), u("30")},
              {u("B2"), u("C2"), u("150")},
              {u("B3"), u("面料/棉布/府绸")},
              {u("B4"), u("F2")}},
             false);
    auto w = window(QStringLiteral("F1"));
    ASSERT_TRUE(w->openFile(file("cat.csv")));
    w->setInches(true);
    EXPECT_EQ(w->plan().count(Status::Update), 1);
    // The preview says before the import what 只新增 will leave alone.
    w->setUpdateExisting(true);
    EXPECT_FALSE(w->summary().contains(u("不更新"))) << w->summary().toStdString();
    w->setUpdateExisting(false);
    EXPECT_TRUE(w->summary().contains(u("（只新增：已有产品 1 条不更新）")))
        << w->summary().toStdString();
    w->ImportClick();
    EXPECT_EQ(messages.texts(), QStringList{u("导入完成：新增 4 条，更新 0 条，不变 0 条，拒绝 0 "
                                              "条，已有产品 1 条未更新")});
    EXPECT_EQ(field("A100", "CYMF"), u("150CM"));
    EXPECT_EQ(field("A100", "CYType"), u("C2"));
    EXPECT_EQ(field("B1", "CYType"), u("F1")); // the focused category
    EXPECT_EQ(field("B1", "CYMF"), u("58\""));
    EXPECT_DOUBLE_EQ(value(u("select CYPriceM from CP_YDang where CYNo='B1'")).toDouble(), 0.0);
    EXPECT_EQ(field("B2", "CYType"), u("C2")); // by code
    EXPECT_EQ(field("B3", "CYType"), u("F1")); // by path
    EXPECT_EQ(field("B4", "CYType"), u("F2"));

    // Without a focused category, a row that names none is refused.
    writeCsv(file("nocat.csv"), {{u("产品编号")}, {u("B9")}}, false);
    auto bare = window(QString());
    ASSERT_TRUE(bare->openFile(file("nocat.csv")));
    ASSERT_EQ(bare->plan().rows.size(), 1);
    EXPECT_EQ(bare->plan().rows[0].reason, u("没有选择类别"));
}

// The refused rows go to an .xlsx file with their reasons, under the file's own headers.
TEST_P(ProductImportTest, RefusedRowsAreExportedWithTheirReasons)
{
    if (!xlsxreadback::openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    writeCsv(file("fix.csv"), standardTable(), false);
    auto w = window();
    ASSERT_TRUE(w->openFile(file("fix.csv")));
    const QString out = file("问题行.xlsx");
    files.chooseSave(out);
    w->ExportRefusedClick();
    EXPECT_EQ(messages.texts(), QStringList{u("成功导出!")});
    const QJsonObject book = xlsxreadback::readBack(out);
    const QJsonArray rows = book[u("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + 8);
    EXPECT_EQ(xlsxreadback::cellValue(book, 0, 0).toString(), u("产品编号"));
    EXPECT_EQ(xlsxreadback::cellValue(book, 0, 8).toString(), u("问题"));
    EXPECT_EQ(xlsxreadback::cellValue(book, 2, 0).toString(), u("A300"));
    EXPECT_EQ(xlsxreadback::cellValue(book, 2, 8).toString(), u("第 5 行：公斤价不是数字"));
    // Mended, the file imports: its reason column is left out.
    auto again = window();
    ASSERT_TRUE(again->openFile(out));
    EXPECT_EQ(again->plan().rows.size(), 8);
    EXPECT_TRUE(again->summary().contains(u("不导入的列：颜色代码、问题")))
        << again->summary().toStdString();
}

// 取消 half way leaves nothing of the run: no product, no key drawn.
TEST_P(ProductImportTest, ACancelHalfWayLeavesNothing)
{
    Table t{{u("产品编号"), u("中文名称")}};
    for (int i = 0; i < 3000; ++i)
        t.append({QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0')), u("布")});
    writeCsv(file("long.csv"), t, false);
    auto w = window();
    ASSERT_TRUE(w->openFile(file("long.csv")));
    ASSERT_EQ(w->plan().count(Status::New), 3000);
    const QVariant series = value(u("select coalesce(sum(MaxNo), 0) from SY_MaxBH"));
    const int before = products();
    ProductImport import(&connection());
    int asked = 0;
    const ProductImport::Result r =
        import.write(w->sheet(), w->plan(), ProductImport::Mode::AddOnly, [&](int done, int) {
            ++asked;
            return done < 1500;
        });
    EXPECT_EQ(r.outcome, ProductImport::Outcome::Cancelled);
    EXPECT_GT(asked, 5);
    EXPECT_EQ(products(), before);
    EXPECT_EQ(value(u("select coalesce(sum(MaxNo), 0) from SY_MaxBH")), series);
    EXPECT_EQ(r.added, 0);
}

// A number another workstation saves between the check and the write, or while the write
// runs (PostgreSQL, where two workstations write at once), is reported, not a failure.
TEST_P(ProductImportTest, ANumberSavedElsewhereMeanwhileIsReported)
{
    writeCsv(file("race.csv"),
             {{u("产品编号"), u("中文名称")},
              {u("R1"), u("一")},
              {u("R2"), u("二")},
              {u("R3"), u("三")},
              {u("A101"), u("改名")}},
             false);
    auto w = window();
    ASSERT_TRUE(w->openFile(file("race.csv")));
    ASSERT_EQ(w->plan().count(Status::New), 3);
    std::unique_ptr<Connection> other = db().openSession();
    addProduct(*other, QStringLiteral("X1"), QStringLiteral("C2"), QStringLiteral("R1"),
               u("别人的"));
    execWith(*other, QStringLiteral("delete from CP_YDang where CYID='P2'"));
    ProductImport import(&connection());
    bool during = false;
    const ProductImport::Result r =
        import.write(w->sheet(), w->plan(), ProductImport::Mode::AddAndUpdate, [&](int done, int) {
            if (done == 0 && isPostgres()) {
                addProduct(*other, QStringLiteral("X3"), QStringLiteral("C2"), QStringLiteral("R3"),
                           u("也是别人的"));
                during = true;
            }
            return true;
        });
    ASSERT_EQ(r.outcome, ProductImport::Outcome::Written);
    QStringList expected{u("第 2 行 R1：编号已被其他用户保存")};
    if (during)
        expected << u("第 4 行 R3：编号已被其他用户保存");
    expected << u("第 5 行 A101：产品已被其他用户删除");
    EXPECT_EQ(r.clashes, expected);
    EXPECT_EQ(r.added, during ? 1 : 2);
    EXPECT_EQ(field("R1", "CYName"), u("别人的")); // the other workstation's row stands
    EXPECT_EQ(field("R2", "CYName"), u("二"));
}

// Files with nothing to import, or that are no spreadsheet, say so; a title line above the
// table (merged across the columns) is passed over; 10,000 rows check and write in full.
TEST_P(ProductImportTest, EmptyForeignTitledAndLongFiles)
{
    {
        QFile f(file("空.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        QFile f(file("图片.xlsx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
    }
    auto w = window();
    EXPECT_FALSE(w->openFile(file("空.csv")));
    EXPECT_FALSE(w->openFile(file("图片.xlsx")));
    EXPECT_EQ(messages.texts(),
              (QStringList{u("文件无法导入：文件是空的"),
                           u("文件无法导入：文件不是表格（.xlsx、.xls 或 .csv）")}));
    messages.clear();

    writeCsv(file("头.csv"), {{u("产品编号"), u("门幅")}}, false);
    ASSERT_TRUE(w->openFile(file("头.csv")));
    EXPECT_TRUE(w->plan().rows.isEmpty());
    w->ImportClick();
    EXPECT_EQ(messages.texts(), QStringList{u("没有可导入的行！")});

    if (hasPythonModule("openpyxl")) {
        ASSERT_TRUE(runPython(u(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "2025 春季新品"; ws.merge_cells("A1:C1")
ws.append(["产品编号", "门幅", None]); ws.merge_cells("B2:C2")
ws.append(["M1", 150, 152])
wb.save(sys.argv[1])
)PY"),
                              {file("merged.xlsx")}));
        auto titled = window();
        ASSERT_TRUE(titled->openFile(file("merged.xlsx")));
        EXPECT_EQ(titled->sheet().headerRowNumber(), 2);
        ASSERT_EQ(titled->plan().rows.size(), 1);
        EXPECT_EQ(titled->sheet().rowNumber(0), 3);
        EXPECT_EQ(ProductImport::rowValues(titled->sheet().cells(0), titled->plan().mapping, {})
                      .values[ProductImportFields::indexOf(u("CYMF"))],
                  u("150CM"));
    }

    Table t{{u("产品编号"), u("中文名称"), u("门幅"), u("克重"), u("公斤价")}};
    for (int i = 0; i < 10000; ++i)
        t.append({QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0')), u("府绸"),
                  QString::number(100 + i % 80), QString::number(100 + i % 50),
                  QString::number(20 + i % 30)});
    t[5000][0] = QStringLiteral("A100"); // one update among them
    writeInlineXlsx(file("long.xlsx"), t);
    auto lengthy = window();
    ASSERT_TRUE(lengthy->openFile(file("long.xlsx")));
    EXPECT_EQ(lengthy->plan().count(Status::New), 9999);
    EXPECT_EQ(lengthy->plan().count(Status::Update), 1);
    const int before = products();
    lengthy->ImportClick();
    EXPECT_EQ(products(), before + 9999);
    EXPECT_EQ(field("L09999", "CYMF"), u("179CM"));
    // The preview grid shows every row, the mapped fields' values worked out as written.
    auto *rows = qobject_cast<const ImportPreviewRows *>(lengthy->grid()->dataSet());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->recordCount(), 10000);
    EXPECT_EQ(rows->text(9999, rows->fieldIndex(u"CYKZ")), u("149g/㎡"));
    EXPECT_EQ(rows->text(4999, rows->fieldIndex(u"Status")), u("更新"));
}

VORN_ON_EVERY_ENGINE(ProductImportTest);

} // namespace
