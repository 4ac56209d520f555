// The sample-taking entry window driven through its real widgets, on every engine: scanning
// lines in, the checks, pricing and re-pricing, removing lines, and saving documents.
#include "BlankNumbers.h"
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "SampleFixtures.h"
#include "TableWrites.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridView.h"
#include "sampletaking/TfrmKHGetCPAdd.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Drives the sample-taking entry window through its widgets, line dataset and handlers against a
// seeded database, then checks the messages it shows and the rows it leaves in CP_YDang_KHGet. The
// fixture seeds one category and three priced products and opens the window over its own
// connection. Its helpers fill the header boxes, scan a code with Return, type into grid cells,
// choose a line's price type and read the dataset back. A MessageRecorder takes the place of the
// message boxes, so tests assert exact texts, titles and answers. The customer name mixes an
// apostrophe with non-Latin text, so a stored name that is not exactly equal shows it was not
// bound intact.
const QString kCustomer = QStringLiteral("O'Brien 纺织");

// Each test gets a fresh fixture: SetUp seeds the data unless the engine is skipped, open() builds
// the window, the helpers act on it, and TearDown destroys it before the base tear-down runs.
class SampleEntryTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the base set-up has marked the test skipped there is no database to seed, so
        // nothing below may run.
        if (IsSkipped())
            return;
        // Removes any grid layout file stored for this window, so a layout written by an earlier
        // run cannot change the grid's columns.
        QFile::remove(GridLayoutPath(QStringLiteral("客户拿样IN"), QStringLiteral("样品管理")));
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("棉布"), 1);
        // The tests' expectations show how these arguments are used. The third is the cost a scan
        // takes, the fourth is the kilogram price and the fifth is the metre price. P1's 10.936
        // works out to 10 a yard, since 10.936 / 1.0936 = 10.
        addPricedProduct(c, QStringLiteral("P1"), QStringLiteral("A100"), 100, 100, 10.936);
        addPricedProduct(c, QStringLiteral("P2"), QStringLiteral("A200"), 60, 80, 8);
        addPricedProduct(c, QStringLiteral("P3"), QStringLiteral("A300"), 30, 50, 5);
        // This name must appear in the window's operator box and on every scanned line. Saved
        // documents use a different operator, so the editing test can tell the stored one from
        // this one.
        session.session.operatorName = QStringLiteral("李四");
    }
    void TearDown() override
    {
        // The window was built over this fixture's connection, so it is destroyed first, before
        // the base tear-down runs.
        window.reset();
        DatabaseTest::TearDown();
    }

    // An empty number opens a new document. A number with EntryMode::Add opens that saved document
    // for editing, and EntryMode::Copy loads its lines as a new, unnumbered document.
    void open(const QString &number = QString(), EntryMode mode = EntryMode::Add)
    {
        // The window takes the test session bound to the fixture's connection. The read-only test
        // builds its own window over a second connection instead of calling this.
        window = std::make_unique<TfrmKHGetCPAdd>(nullptr, session.over(&connection()));
        window->FKeyCKNO = number;
        window->FOpenMode = mode;
        window->show();
    }
    QLineEdit *box(const char *name)
    {
        return window->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    QComboBox *priceTypeBox()
    {
        return window->findChild<QComboBox *>(QStringLiteral("PriceType"));
    }
    // The header values are read when a code is scanned, so a test can change them between scans
    // to give lines different rates.
    void header(const QString &cif, const QString &rate, const QString &coefficient)
    {
        box("CIF")->setText(cif);
        box("HuiLv")->setText(rate);
        box("LiRunLv")->setText(coefficient);
    }
    // Return in the code box starts the lookup. A successful scan, a refused header and an unknown
    // code all leave the box empty.
    void scan(const QString &code)
    {
        box("CYID")->setText(code);
        QTest::keyClick(box("CYID"), Qt::Key_Return);
    }
    void type(int row, const char *column, const QString &text)
    {
        // Goes through the grid's own cell editor, so the window's cell handlers run and can
        // refuse the value, just as for a user.
        typeIntoCell(window->grid(), row, QString::fromLatin1(column), text);
    }
    void chooseType(int row, const QString &type)
    {
        // The drop-down cell: the grid stores the choice and hands its text on.
        window->CDS_Sub->setRecNo(row);
        window->CDS_Sub->edit();
        window->CDS_Sub->setFieldValue(u"PriceType", type);
        window->CDS_Sub->post();
        // Called after the post, so the handler reads the new type from a record that already
        // stores it.
        window->v1Column11PropertiesEditValueChanged(type);
    }
    QVariant cell(int row, const char *field)
    {
        // Reads the dataset rather than the grid view, so values are compared as stored, not as
        // displayed.
        const int col = window->CDS_Sub->fieldIndex(QString::fromLatin1(field));
        return window->CDS_Sub->value(row, col);
    }
    double number(int row, const char *field) { return cell(row, field).toDouble(); }
    bool empty(int row, const char *field)
    {
        const QVariant v = cell(row, field);
        // A missing value and a SQL null both count as empty, which is how a price the window
        // refused to compute is checked.
        return !v.isValid() || v.isNull();
    }
    int lines() { return window->CDS_Sub->recordCount(); }
    // Saving goes through the toolbar button's click, so the whole save handler runs, messages
    // included.
    void save() { window->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click(); }
    int stored(const QString &where = QStringLiteral("1=1"))
    {
        // Counts rows straight from the table through the fixture's connection, independent of
        // what the window shows. The where text is pasted into the query as written.
        return scalar(connection(),
                      QStringLiteral("select count(*) from CP_YDang_KHGet where ") + where)
            .toInt();
    }
    void savedDocument(const QString &number, const QString &product, const QString &key,
                       const QVariant &rate = 5.0, const QVariant &coefficient = 2.0)
    {
        // Each saved line has the same row as scanning P1 with CIF 1, rate 5 and coefficient 2
        // would give: cost 100 on the kilogram type, RMB 50, USD 11. The rate or the coefficient
        // can be passed as an invalid QVariant to store an empty one.
        addSavedLine(connection(),
                     {key, number, product, kCustomer, QStringLiteral("张三"),
                      QDateTime(QDate(2026, 3, 2), QTime(14, 30)), 100.0, QStringLiteral("公斤价"),
                      1.0, rate, coefficient, 50.0, 11.0, QStringLiteral("老客户")});
    }

    TestContext session;
    // Records every message the window shows, with its text, title, icon and detail, and hands
    // back the answers queued with answerNext.
    MessageRecorder messages;
    std::unique_ptr<TfrmKHGetCPAdd> window;
};

TEST_P(SampleEntryTest, ANewDocumentStartsOnTheServersDayWithTheOperator)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("拿样登记"));
    const QDateTime shown =
        window->findChild<QDateTimeEdit *>(QStringLiteral("CKDate"))->dateTime();
    // A new document's date is today at midnight, with no time of day carried over.
    EXPECT_EQ(shown.date(), QDate::currentDate());
    EXPECT_EQ(shown.time(), QTime(0, 0));
    EXPECT_EQ(box("CKYwy")->text(), QStringLiteral("李四"));
    EXPECT_EQ(priceTypeBox()->currentText(), QStringLiteral("公斤价"));
    // The numeric header boxes, the number and the customer all start empty, so the first scan
    // cannot pass until a rate and coefficient are typed.
    for (const char *name : {"CIF", "HuiLv", "LiRunLv", "CKNO", "KHName"})
        EXPECT_TRUE(box(name)->text().isEmpty()) << name;
    EXPECT_EQ(lines(), 0);
}

TEST_P(SampleEntryTest, ScanningPricesTheLineByTheScanFormula)
{
    open();
    header(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"));
    // The scan formula, traced: RMB = cost / coefficient = 100 / 2 = 50, and USD = RMB / rate +
    // CIF = 50 / 5 + 1 = 11.
    scan(QStringLiteral("P1")); // the key a label's QR code carries
    ASSERT_EQ(lines(), 1);
    EXPECT_TRUE(box("CYID")->text().isEmpty());
    EXPECT_EQ(cell(0, "CYNo").toString(), QStringLiteral("A100"));
    EXPECT_EQ(cell(0, "CYColorEng").toString(), QStringLiteral("white"));
    EXPECT_EQ(cell(0, "PriceType").toString(), QStringLiteral("公斤价"));
    EXPECT_EQ(cell(0, "CKYwy").toString(), QStringLiteral("李四"));
    EXPECT_EQ(number(0, "CostPrice"), 100.0);
    EXPECT_EQ(number(0, "RMBPrice"), 50.0);
    EXPECT_EQ(number(0, "USDPrice"), 11.0);

    // The typed product number finds the same product; each scan is a line of its own.
    scan(QStringLiteral(" A100 "));
    scan(QStringLiteral("P1"));
    ASSERT_EQ(lines(), 3);
    for (int row = 1; row < 3; ++row) {
        EXPECT_EQ(cell(row, "CYID").toString(), QStringLiteral("P1"));
        EXPECT_EQ(number(row, "USDPrice"), 11.0);
    }
    // No such product: nothing is said and nothing added.
    scan(QStringLiteral("NOPE"));
    EXPECT_EQ(lines(), 3);
    EXPECT_TRUE(box("CYID")->text().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_P(SampleEntryTest, TheHeaderIsCheckedInOrderBeforeAnythingIsAdded)
{
    struct Case
    {
        const char *cif, *rate, *coefficient;
        const char *text, *title;
    };
    // The header boxes are checked in this order: CIF, then rate, then coefficient. Each box is
    // checked for empty, then for a valid number, then for zero or below. A bad number comes with
    // an empty title, the other refusals with a title. An empty CIF is allowed.
    const Case cases[] = {
        {"x", "", "", "CIF数字非法!", ""}, // the CIF goes first
        {"", "", "", "汇率不能为空!", "提示"},
        {"1", "  ", "2", "汇率不能为空!", "提示"},
        {"", "5元", "", "汇率数字非法!", ""},
        {"", "0", "2", "汇率不能为0!", "提示"},
        {"", "0.00", "2", "汇率不能为0!", "提示"},
        {"", "5", "", "利润率不能为空!", "提示"},
        {"", "5", "二", "利润率数字非法!", ""},
        // Rates and coefficients below zero would make prices negative.
        {"", "-7", "2", "汇率不能为负数!", "提示"},
        {"", "5", "－2", "利润率不能为负数!", "提示"},
        // Read as their columns keep them: no exponent, four decimals, fourteen whole digits.
        {"1e308", "5", "2", "CIF数字非法!", ""},
        {"", "1e-308", "2", "汇率数字非法!", ""},
        {"", "0.00001", "2", "汇率不能为0!", "提示"},
        {"100000000000000", "5", "2", "CIF超出范围（整数部分最多14位）！", "提示"},
    };
    open();
    // All cases share one window. Each one must leave no line, an empty code box and exactly one
    // message.
    for (const Case &c : cases) {
        messages.clear();
        header(QString::fromUtf8(c.cif), QString::fromUtf8(c.rate),
               QString::fromUtf8(c.coefficient));
        scan(QStringLiteral("P1"));
        EXPECT_EQ(lines(), 0) << c.text;
        EXPECT_TRUE(box("CYID")->text().isEmpty()) << c.text;
        ASSERT_EQ(messages.shown().size(), 1) << c.text;
        EXPECT_EQ(messages.last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(messages.last().title, QString::fromUtf8(c.title)) << c.text;
    }
    // An empty CIF passes and counts as 0; an input method's full-width digits count.
    messages.clear();
    // The full-width digits are read as 5 and 2, and the empty CIF as 0, so USD = 100 / 2 / 5 + 0
    // = 10.
    header(QString(), QStringLiteral("５"), QStringLiteral("２"));
    scan(QStringLiteral("P1"));
    ASSERT_EQ(lines(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(number(0, "CIF"), 0.0);
    EXPECT_EQ(number(0, "USDPrice"), 10.0);
}

TEST_P(SampleEntryTest, PricesTheTableCannotHoldAreRefusedNamingTheLine)
{
    // Priced so that small coefficients and rates give prices beyond fourteen whole digits.
    addPricedProduct(connection(), QStringLiteral("P8"), QStringLiteral("A800"), 1,
                     99999999999999.0, 8);
    // Only the scanning cost is given, which is the one value this scan uses.
    addPricedProduct(connection(), QStringLiteral("P9"), QStringLiteral("A900"), 1000000);
    open();
    // Set now so that the save at the end of the test passes the customer check.
    box("KHName")->setText(kCustomer);

    // Scanned: 1000000 / 0.0001 / 0.0001 dollars is no price the table holds.
    header(QString(), QStringLiteral("0.0001"), QStringLiteral("0.0001"));
    scan(QStringLiteral("P9"));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("产品A900：美金价格超出范围（整数部分最多14位）！")});
    EXPECT_EQ(lines(), 0);

    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1")); // 50 and 10
    scan(QStringLiteral("P8")); // 0.5 and 0.1
    ASSERT_EQ(lines(), 2);

    struct Refused
    {
        int row;
        const char *column, *typed, *message;
    };
    // Rate cells re-price with the repricing formula, using the line's cost: 100 × 99999999999999
    // overflows the RMB price. A negative value or a fifteen-digit CIF is refused by the cell's
    // own check before any pricing, so that message names no line.
    const Refused refused[] = {
        {0, "LiRunLv", "99999999999999", "第1行（A100）：人民币价格超出范围（整数部分最多14位）！"},
        // 100 x 2 / 5 + CIF: fourteen digits of CIF carry the dollar price to fifteen.
        {0, "CIF", "99999999999999", "第1行（A100）：美金价格超出范围（整数部分最多14位）！"},
        {0, "HuiLv", "-7", "汇率不能为负数!"},
        {1, "LiRunLv", "-0.5", "利润率不能为负数!"},
        {1, "CIF", "999999999999999", "CIF超出范围（整数部分最多14位）！"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.typed);
        messages.clear();
        type(r.row, r.column, QString::fromUtf8(r.typed));
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(r.message)});
    }
    // After the refusals, every line keeps the values it had before, prices included.
    EXPECT_EQ(number(0, "LiRunLv"), 2.0);
    EXPECT_EQ(number(0, "HuiLv"), 5.0);
    EXPECT_EQ(number(0, "RMBPrice"), 50.0);
    EXPECT_EQ(number(0, "USDPrice"), 10.0);
    EXPECT_EQ(number(1, "LiRunLv"), 2.0);

    // A typed price cell takes what its column holds, no more.
    messages.clear();
    // Seventeen whole digits cannot be held by the column, so the typed price is refused and the
    // old 10 stays.
    type(0, "USDPrice", QStringLiteral("99999999999999999"));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("美金价格超出范围（整数部分最多14位）！")});
    EXPECT_EQ(number(0, "USDPrice"), 10.0);

    // A price type whose cost would make the line's prices too large leaves its cost and
    // prices as they were: 99999999999999 per kilogram times 2 is beyond the table.
    messages.clear();
    // Traced: 99999999999999 × 2 gives fifteen whole digits for the RMB price, so the line keeps
    // cost 1 and RMB 0.5.
    chooseType(1, QStringLiteral("公斤价"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "第2行（A800）：人民币价格超出范围（整数部分最多14位）！")});
    EXPECT_EQ(number(1, "CostPrice"), 1.0);
    EXPECT_EQ(number(1, "RMBPrice"), 0.5);
    // One replacement for all lines re-prices those it can and names the rest.
    messages.clear();
    priceTypeBox()->setCurrentText(QStringLiteral("公斤价"));
    window->Button1Click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("以下产品的价格超出范围，未能重新定价：A800")});
    EXPECT_EQ(number(0, "RMBPrice"), 200.0);
    EXPECT_EQ(number(0, "USDPrice"), 40.0);
    EXPECT_EQ(number(1, "RMBPrice"), 0.5);

    // What the window shows is what both engines store.
    messages.clear();
    save();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    // The largest stored dollar price is the 40 shown, so no line was saved with a value it did
    // not show.
    EXPECT_EQ(
        scalar(connection(), QStringLiteral("select max(USDPrice) from CP_YDang_KHGet")).toDouble(),
        40.0);
}

TEST_P(SampleEntryTest, ASaveOnADatabaseThatCannotBeWrittenSaysSo)
{
    Connection readOnly;
    QString why;
    // Appending Mode=Read to the test database's connection string gives a second connection that
    // cannot write, and why carries the reason if it fails to open.
    ASSERT_TRUE(readOnly.open(db().connectionString() + QStringLiteral(";Mode=Read"), &why))
        << why.toStdString();
    window = std::make_unique<TfrmKHGetCPAdd>(nullptr, session.over(&readOnly));
    window->show();
    box("KHName")->setText(kCustomer);
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    messages.clear();
    save();
    // The message has two lines, and the database error goes in the detail. The window stays open
    // so the user does not lose the lines.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败!\n数据库只读，不能保存。")});
    EXPECT_FALSE(messages.last().detail.isEmpty());
    EXPECT_TRUE(window->isVisible());
    // The window is destroyed before counting, so nothing it might still write can be missed.
    window.reset();
    EXPECT_EQ(stored(), 0);
}

TEST_P(SampleEntryTest, APriceTypeRepricesByTheRepricingFormula)
{
    open();
    header(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    // The repricing formula, traced: RMB = kilogram price × coefficient = 100 × 2 = 200, and USD =
    // 200 / 5 + 1 = 41.
    chooseType(0, QStringLiteral("公斤价")); // CYPriceKg 100
    EXPECT_EQ(number(0, "CostPrice"), 100.0);
    EXPECT_EQ(number(0, "RMBPrice"), 200.0);
    EXPECT_EQ(number(0, "USDPrice"), 41.0);

    // The yard cost is the metre price divided by 1.0936, which is 10. That gives RMB 10 × 2 = 20
    // and USD 20 / 5 + 1 = 5.
    chooseType(0, QStringLiteral("码价")); // CYPriceM 10.936 is 10 a yard
    EXPECT_EQ(number(0, "CostPrice"), 10.0);
    EXPECT_EQ(number(0, "RMBPrice"), 20.0);
    EXPECT_EQ(number(0, "USDPrice"), 5.0);

    // The metre type takes 10.936 as it is: RMB 21.872, and USD 21.872 / 5 + 1 = 5.3744.
    chooseType(0, QStringLiteral("米价"));
    EXPECT_EQ(cell(0, "PriceType").toString(), QStringLiteral("米价"));
    EXPECT_EQ(number(0, "CostPrice"), 10.936);
    EXPECT_EQ(number(0, "RMBPrice"), 21.872);
    EXPECT_EQ(number(0, "USDPrice"), 5.3744);
    EXPECT_TRUE(messages.empty());
}

TEST_P(SampleEntryTest, ALineAddedOnYardPricesStillCostsTheArchivedPrice)
{
    open();
    // The header type is changed before scanning, and the line carries it. The cost, however, is
    // the scanning cost, not a yard price.
    priceTypeBox()->setCurrentText(QStringLiteral("码价"));
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    ASSERT_EQ(lines(), 1);
    EXPECT_EQ(cell(0, "PriceType").toString(), QStringLiteral("码价"));
    EXPECT_EQ(number(0, "CostPrice"), 100.0); // price6, not 10.936 / 1.0936
    EXPECT_EQ(number(0, "RMBPrice"), 50.0);
}

TEST_P(SampleEntryTest, CoefficientZeroPricesZeroAndThenTheCif)
{
    open();
    // Scanning with coefficient 0 gives 0 for both prices, with no CIF added. Repricing with the
    // metre type then gives 8 × 0 = 0 RMB and USD 0 / 5 + 1.5 = 1.5.
    header(QStringLiteral("1.5"), QStringLiteral("5"), QStringLiteral("0"));
    scan(QStringLiteral("P2"));
    EXPECT_EQ(number(0, "RMBPrice"), 0.0);
    EXPECT_EQ(number(0, "USDPrice"), 0.0);
    chooseType(0, QStringLiteral("米价"));
    EXPECT_EQ(number(0, "RMBPrice"), 0.0);
    EXPECT_EQ(number(0, "USDPrice"), 1.5);
}

TEST_P(SampleEntryTest, RateCellsRepriceOrAreRefusedKeepingTheLine)
{
    open();
    header(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    chooseType(0, QStringLiteral("公斤价")); // 200 and 41

    // A new rate re-prices with the line's cost: 100 * 2 / 4 + 1.
    type(0, "HuiLv", QStringLiteral("4"));
    EXPECT_EQ(number(0, "HuiLv"), 4.0);
    EXPECT_EQ(number(0, "USDPrice"), 51.0);
    type(0, "LiRunLv", QStringLiteral("3"));
    EXPECT_EQ(number(0, "RMBPrice"), 300.0);
    EXPECT_EQ(number(0, "USDPrice"), 76.0);
    // A blank CIF cell counts as 0, which removes the 1 from the dollar price: 300 / 4 = 75.
    type(0, "CIF", QStringLiteral(" ")); // emptied: 0
    EXPECT_EQ(number(0, "CIF"), 0.0);
    EXPECT_EQ(number(0, "USDPrice"), 75.0);
    EXPECT_TRUE(messages.empty());

    struct Case
    {
        const char *column, *text, *message, *title;
    };
    // Unlike the header box, an emptied rate cell is not reported as empty. It reads as 0 and gets
    // the zero refusal. A comma is not accepted as a decimal point.
    const Case refused[] = {
        {"HuiLv", "0", "汇率不能为0!", "提示"},
        {"HuiLv", "", "汇率不能为0!", "提示"}, // an emptied cell counts as 0
        {"HuiLv", "4,5", "汇率数字非法!", ""},
        {"LiRunLv", "abc", "利润率数字非法!", ""},
        {"CIF", "1美元", "CIF数字非法!", ""},
    };
    // Each refusal must leave the rate, the coefficient, the CIF and both prices exactly as they
    // were after the accepted edits above.
    for (const Case &c : refused) {
        messages.clear();
        type(0, c.column, QString::fromUtf8(c.text));
        ASSERT_EQ(messages.shown().size(), 1) << c.column << " " << c.text;
        EXPECT_EQ(messages.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages.last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(number(0, "HuiLv"), 4.0) << c.text;
        EXPECT_EQ(number(0, "LiRunLv"), 3.0) << c.text;
        EXPECT_EQ(number(0, "CIF"), 0.0) << c.text;
        EXPECT_EQ(number(0, "RMBPrice"), 300.0) << c.text;
        EXPECT_EQ(number(0, "USDPrice"), 75.0) << c.text;
    }

    // A rate left by a click into another cell is stored in its own column, not in the
    // cell the focus went to.
    messages.clear();
    DataGrid *grid = window->grid();
    const QModelIndex rateCell = grid->viewIndex(0, grid->column(QStringLiteral("HuiLv")));
    grid->view()->setCurrentIndex(rateCell);
    grid->view()->edit(rateCell);
    QLineEdit *editor = nullptr;
    // The last visible line edit inside the viewport is taken as the editor that was just opened
    // on the rate cell.
    for (auto *e : grid->view()->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("2"));
    // Moving the current index commits the open editor. The value must land in the rate column,
    // re-pricing to 300 / 2 + 0 = 150, and the note cell must stay empty.
    grid->view()->setCurrentIndex(grid->viewIndex(0, grid->column(QStringLiteral("CKNote"))));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(number(0, "HuiLv"), 2.0);
    EXPECT_TRUE(empty(0, "CKNote"));
    EXPECT_EQ(number(0, "USDPrice"), 150.0);
}

TEST_P(SampleEntryTest, RepricingAroundAnEmptyOperandLeavesThePriceEmptyAndSaysSo)
{
    // Saved lines whose rate, or coefficient, was left empty.
    savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"), QVariant());
    savedDocument(QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("K2"), 5.0,
                  QVariant());
    open(QStringLiteral("D1"));
    ASSERT_EQ(lines(), 2);
    // The RMB price needs only the coefficient, giving 100 × 2 = 200. The dollar price needs the
    // rate too, so it is left empty and a message names the product.
    chooseType(0, QStringLiteral("公斤价"));
    EXPECT_EQ(number(0, "RMBPrice"), 200.0);
    EXPECT_TRUE(empty(0, "USDPrice")) << "no rate: no dollar price, never a wrong one";
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.last().text.endsWith(QStringLiteral("A100")))
        << messages.last().text.toStdString();

    messages.clear();
    // With no coefficient, neither price can be worked out, so both are left empty and a single
    // message names A200.
    chooseType(1, QStringLiteral("米价"));
    EXPECT_TRUE(empty(1, "RMBPrice"));
    EXPECT_TRUE(empty(1, "USDPrice"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.last().text.endsWith(QStringLiteral("A200")));

    // A rate typed in afterwards prices the line again.
    type(0, "HuiLv", QStringLiteral("5"));
    EXPECT_EQ(number(0, "USDPrice"), 41.0);
}

TEST_P(SampleEntryTest, ReplacingThePriceTypeRepricesEveryLineItCanAndNamesTheRest)
{
    open();
    header(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    scan(QStringLiteral("P2"));
    scan(QStringLiteral("P3"));
    // The second product leaves the archive while the document is open.
    execWith(connection(), QStringLiteral("delete from CP_YDang where CYID='P2'"));
    priceTypeBox()->setCurrentText(QStringLiteral("米价"));
    // A replacement keeps each line's own CIF, rate and coefficient. The new header values would
    // change the prices, which is how the expectations below show they were not used.
    header(QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9")); // not applied
    window->findChild<QPushButton *>(QStringLiteral("Button1"))->click();

    EXPECT_EQ(cell(0, "PriceType").toString(), QStringLiteral("米价"));
    EXPECT_EQ(number(0, "CostPrice"), 10.936);
    EXPECT_EQ(number(0, "RMBPrice"), 21.872);
    EXPECT_EQ(number(0, "USDPrice"), 5.3744);
    // The missing product's line stays as it was: its type still matches its prices.
    EXPECT_EQ(cell(1, "PriceType").toString(), QStringLiteral("公斤价"));
    // The untouched line still shows the scan result: 60 / 2 = 30, and 30 / 5 + 1 = 7.
    EXPECT_EQ(number(1, "CostPrice"), 60.0);
    EXPECT_EQ(number(1, "RMBPrice"), 30.0);
    EXPECT_EQ(number(1, "USDPrice"), 7.0);
    // The line after it is re-priced all the same: 5 * 2, 10 / 5 + 1.
    EXPECT_EQ(cell(2, "PriceType").toString(), QStringLiteral("米价"));
    EXPECT_EQ(number(2, "RMBPrice"), 10.0);
    EXPECT_EQ(number(2, "USDPrice"), 3.0);
    ASSERT_EQ(messages.shown().size(), 1);
    // Only products missing from the archive are named here, in one message that lists them after
    // the text.
    EXPECT_EQ(messages.last().text, QStringLiteral("以下产品已不在样品档案中，未能重新定价：A200"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
}

TEST_P(SampleEntryTest, ANewDocumentIsSavedLineByLineWithNewNumbers)
{
    open();
    // Leading and trailing spaces must be trimmed from the customer before it is stored.
    box("KHName")->setText(QStringLiteral("  ") + kCustomer + QStringLiteral(" "));
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    // The second line takes these newer header values: RMB 30 / 1.25 = 24, and USD 24 / 6.5 + 0.5
    // = 4.1923 at four decimals.
    header(QStringLiteral("0.5"), QStringLiteral("6.5"), QStringLiteral("1.25"));
    scan(QStringLiteral("A300"));
    type(1, "CKNote", QStringLiteral("急单"));
    // CYColorEng is not one of the columns the query below reads back, so the edited colour is
    // only checked not to break the save.
    type(0, "CYColorEng", QStringLiteral("snow")); // shown, never saved
    window->findChild<QDateTimeEdit *>(QStringLiteral("CKDate"))
        ->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 15)));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(window->result(), QDialog::Accepted);

    // The table starts empty, so the document number is today's digits followed by 001, and the
    // line keys are CK, the same digits, then 0001 and 0002.
    const QString number = todayDigits() + QStringLiteral("001");
    QSqlQuery q(connection().database());
    // Ordering by CKID makes the rows come back in the order the lines were scanned, since their
    // keys count up.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select CKID, CKNO, CYID, KHName, CKYwy, CKDate, CostPrice, PriceType, CIF, HuiLv,"
        " LiRunLv, RMBPrice, USDPrice, CKNote from CP_YDang_KHGet order by CKID")));
    struct Row
    {
        const char *keySuffix, *product;
        double cost, cif, rate, coefficient, rmb, usd;
        QVariant note;
    };
    const Row expected[] = {
        {"0001", "P1", 100, 0, 5, 2, 50, 10, QVariant()},
        {"0002", "P3", 30, 0.5, 6.5, 1.25, 24, 4.1923, QStringLiteral("急单")},
    };
    for (const Row &r : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(),
                  QStringLiteral("CK") + todayDigits() + QString::fromLatin1(r.keySuffix));
        EXPECT_EQ(q.value(1).toString().trimmed(), number);
        EXPECT_EQ(q.value(2).toString(), QString::fromLatin1(r.product));
        EXPECT_EQ(q.value(3).toString(), kCustomer) << "bound, trimmed and intact";
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("李四"));
        EXPECT_EQ(q.value(5).toDateTime(), QDateTime(QDate(2026, 3, 2), QTime(9, 15)));
        EXPECT_DOUBLE_EQ(q.value(6).toDouble(), r.cost);
        // Both lines carry the window's default price type, because neither had another type
        // chosen.
        EXPECT_EQ(q.value(7).toString(), QStringLiteral("公斤价"));
        EXPECT_FALSE(q.value(8).isNull()) << "an empty CIF is stored as 0";
        EXPECT_DOUBLE_EQ(q.value(8).toDouble(), r.cif);
        EXPECT_DOUBLE_EQ(q.value(9).toDouble(), r.rate);
        EXPECT_DOUBLE_EQ(q.value(10).toDouble(), r.coefficient);
        EXPECT_DOUBLE_EQ(q.value(11).toDouble(), r.rmb);
        EXPECT_DOUBLE_EQ(q.value(12).toDouble(), r.usd);
        // A line with no note must store a null, not an empty string.
        EXPECT_EQ(q.value(13).isNull(), !r.note.isValid());
        if (r.note.isValid()) {
            EXPECT_EQ(q.value(13).toString(), r.note.toString());
        }
    }
    EXPECT_FALSE(q.next());
    // The key prefix is checked separately: exactly one P1 line, and its key starts with CK.
    EXPECT_EQ(stored(QStringLiteral("CYID='P1' and CKID like 'CK%'")), 1);
}

TEST_P(SampleEntryTest, TheCustomerIsRequiredAndAnEmptyDocumentSavesNothing)
{
    open();
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    // Spaces only count as no customer. The check comes before anything is written, so nothing is
    // stored and the window stays open.
    box("KHName")->setText(QStringLiteral("   "));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("客户不能为空!")});
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(window->isVisible());

    window.reset();
    messages.clear();
    // A fresh window with a customer but no lines: the save shows nothing, writes nothing and does
    // not close.
    open();
    box("KHName")->setText(kCustomer);
    save();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_P(SampleEntryTest, EditingShowsTheFirstLinesHeaderAndAsksForTheRateAgain)
{
    savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"));
    savedDocument(QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("K2"));
    open(QStringLiteral("D1"));
    ASSERT_EQ(lines(), 2);
    EXPECT_EQ(box("KHName")->text(), kCustomer);
    EXPECT_EQ(box("CKNO")->text(), QStringLiteral("D1"));
    EXPECT_EQ(box("CKYwy")->text(), QStringLiteral("张三"));
    EXPECT_EQ(window->findChild<QDateTimeEdit *>(QStringLiteral("CKDate"))->dateTime(),
              QDateTime(QDate(2026, 3, 2), QTime(14, 30)));
    // The rate is not loaded from the saved lines, so a scan before typing one is refused as
    // empty.
    EXPECT_TRUE(box("HuiLv")->text().isEmpty());
    scan(QStringLiteral("P3"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("汇率不能为空!")});
    messages.clear();

    // A changed customer and a new line: the old lines keep their keys, the new one gets one.
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P3"));
    box("KHName")->setText(QStringLiteral("新客户"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    // The changed customer is written to all three lines of D1, old and new.
    EXPECT_EQ(stored(QStringLiteral("CKNO='D1' and KHName='新客户'")), 3);
    EXPECT_EQ(stored(QStringLiteral("CKID in ('K1', 'K2')")), 2);
}

TEST_P(SampleEntryTest, ACopyIsSavedAsANewDocumentAndTheOriginalStays)
{
    savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"));
    savedDocument(QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("K2"));
    open(QStringLiteral("D1"), EntryMode::Copy);
    ASSERT_EQ(lines(), 2);
    // A copy starts with no document number and no line keys, so the save must draw new ones for
    // every line.
    EXPECT_TRUE(box("CKNO")->text().isEmpty());
    EXPECT_EQ(box("KHName")->text(), kCustomer);
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(cell(row, "CKID").toString().isEmpty());
    type(0, "CKNote", QStringLiteral("复制"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});

    const QString number = todayDigits() + QStringLiteral("001");
    EXPECT_EQ(stored(), 4);
    // The originals keep their keys, number and note. The copies share one new number and CK keys,
    // and only the line whose note was typed stores it.
    EXPECT_EQ(stored(QStringLiteral("CKNO='D1' and CKID in ('K1', 'K2') and CKNote='老客户'")), 2);
    EXPECT_EQ(stored(QStringLiteral("CKNO='") + number +
                     QStringLiteral("' and CKID like 'CK%' and CostPrice=100")),
              2);
    EXPECT_EQ(stored(QStringLiteral("CKNote='复制'")), 1);
}

TEST_P(SampleEntryTest, RemovingALineAsksOnlyForASavedOne)
{
    savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"));
    savedDocument(QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("K2"));
    open(QStringLiteral("D1"));
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P3"));
    ASSERT_EQ(lines(), 3);

    // An unsaved line goes without a question.
    window->CDS_Sub->setRecNo(2);
    window->Tv1DblClick();
    EXPECT_EQ(lines(), 2);
    EXPECT_TRUE(messages.empty());

    // A saved line: No keeps it, Yes deletes it from the table at once.
    window->CDS_Sub->setRecNo(0);
    // The queued No is the answer to the question this double click asks. The line stays, and both
    // rows stay in the table.
    messages.answerNext(MsgAnswer::No);
    window->Tv1DblClick();
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(messages.last().text, QStringLiteral("确定要删除已保存的数据吗？"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(stored(), 2);

    messages.answerNext(MsgAnswer::Yes);
    // Clicking the cell first makes row 0 current, so the real mouse double click below removes
    // that line.
    clickCell(window->grid(), 0, QStringLiteral("CYNo"));
    QTest::mouseDClick(window->grid()->view()->viewport(), Qt::LeftButton, {},
                       window->grid()
                           ->view()
                           ->visualRect(window->grid()->viewIndex(
                               0, window->grid()->column(QStringLiteral("CYNo"))))
                           .center());
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(cell(0, "CKID").toString(), QStringLiteral("K2"));
    // Closed without saving: the delete stays.
    window->TBCloseClick();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(stored(QStringLiteral("CKID='K2'")), 1);
}

TEST_P(SampleEntryTest, ASaveWithoutNumbersIsRolledBackAndSaysWhich)
{
    // Records any message shown while the connection is inside a transaction. The end of the test
    // expects none, so every message must come after the roll-back.
    const MessagesShownWhile inTransaction(messages,
                                           [this] { return connection().inTransaction(); });
    savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"));
    const Engine engine = connection().engine();
    {
        // A new document needs a document number first.
        open();
        box("KHName")->setText(kCustomer);
        header(QString(), QStringLiteral("5"), QStringLiteral("2"));
        scan(QStringLiteral("P1"));
        // While blank is alive, the save cannot get a number. The first message names an empty
        // prefix, and the second says the document number could not be taken.
        BlankNumbers blank(engine);
        save();
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("无法生成流水号()"),
                                                 QStringLiteral("取拿样编号最大号失败！")}));
        EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(lines(), 1);
    }
    {
        // An old document with a new line needs a line key.
        messages.clear();
        window.reset();
        open(QStringLiteral("D1"));
        header(QString(), QStringLiteral("5"), QStringLiteral("2"));
        scan(QStringLiteral("P2"));
        type(0, "CKNote", QStringLiteral("改过"));
        // This time the document already has its number, so what fails is the key for the new
        // line, with the prefix CK.
        BlankNumbers blank(engine);
        save();
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("无法生成流水号(CK)"),
                                                 QStringLiteral("取最大号失败！")}));
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(stored(), 1);
    // The note typed on K1 was written inside the failed save, and it must have been rolled back
    // with it.
    EXPECT_EQ(stored(QStringLiteral("CKNote='老客户'")), 1) << "the edited line rolled back";
    EXPECT_TRUE(inTransaction.texts().isEmpty()) << inTransaction.texts().join(u'|').toStdString();
}

TEST_P(SampleEntryTest, ADatabaseErrorOnALaterLineLeavesNothingWritten)
{
    // The table refuses the note "坏" (a fault in the middle of a save).
    auto ddl = [this](const QString &sql) {
        QSqlQuery q(connection().database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    // The failing insert is made with a trigger in each engine's own syntax: a PL/pgSQL function
    // plus trigger, or a trigger with a WHEN clause that calls RAISE(ABORT).
    if (isPostgres()) {
        ddl(QStringLiteral(
            "create function refuse_bad_note() returns trigger language plpgsql as $$"
            " begin if new.CKNote = '坏' then raise exception 'refused note'; end if;"
            " return new; end $$"));
        ddl(QStringLiteral("create trigger refuse_bad_note before insert on CP_YDang_KHGet"
                           " for each row execute function refuse_bad_note()"));
    } else {
        ddl(QStringLiteral(
            "create trigger refuse_bad_note before insert on CP_YDang_KHGet"
            " when new.CKNote = '坏' begin select raise(abort, 'refused note'); end"));
    }
    open();
    box("KHName")->setText(kCustomer);
    header(QString(), QStringLiteral("5"), QStringLiteral("2"));
    scan(QStringLiteral("P1"));
    scan(QStringLiteral("P2"));
    // The second line carries the refused note, so the first line's insert has already run when
    // the save fails.
    type(1, "CKNote", QStringLiteral("坏"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败!")});
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_TRUE(messages.last().detail.contains(QStringLiteral("refused note")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stored(), 0) << "the first line went back with the second";
    // After the failure, the keys drawn during the save are cleared from the lines, and the table
    // count shows the first line was rolled back.
    EXPECT_TRUE(cell(0, "CKID").toString().isEmpty()) << "drawn keys are not kept";

    // Mended, the same window saves; the numbers given back by the roll-back are drawn again.
    messages.clear();
    type(1, "CKNote", QStringLiteral("好"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    // Both lines end up under the first number of the day, so the failed attempt used up no
    // number.
    EXPECT_EQ(stored(QStringLiteral("CKNO='") + todayDigits() + QStringLiteral("001'")), 2);
}

TEST_P(SampleEntryTest, OnlyNewAndChangedLinesAreWritten)
{
    // TableWrites records each INSERT, UPDATE and DELETE on the table by CKID. taken() returns
    // what it has collected, and the calls before each case discard earlier records.
    TableWrites writes(connection(), QStringLiteral("CP_YDang_KHGet"), QStringLiteral("CKID"));
    const QString newKey = QStringLiteral("CK") + todayDigits() + QStringLiteral("0001");
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QStringList written; // as the table records it, the removal before the save included
        const char *check;   // a condition every line of D1 then meets
    };
    // Each case starts from the same three lines of D1. It lists the exact writes the table must
    // see and gives a condition every line of D1 must meet afterwards.
    const std::vector<Case> cases{
        {"nothing changed", [] {}, {}, "CKNote='老客户'"},
        {"one cell changed",
         [&] { type(1, "CKNote", QStringLiteral("改")); },
         {QStringLiteral("UPDATE K2")},
         "CKNote='老客户' or (CKID='K2' and CKNote='改')"},
        {"a rate changed reprices its line only",
         [&] { type(2, "HuiLv", QStringLiteral("10")); },
         {QStringLiteral("UPDATE K3")},
         "(CKID<>'K3' and HuiLv=5 and USDPrice=11) or (CKID='K3' and HuiLv=10 and USDPrice<>11)"},
        {"a line added",
         [&] {
             header(QString(), QStringLiteral("5"), QStringLiteral("2"));
             scan(QStringLiteral("P3"));
         },
         {QStringLiteral("INSERT ") + newKey},
         "CKNO='D1'"},
        {"a line removed",
         [&] {
             window->CDS_Sub->setRecNo(0);
             messages.answerNext(MsgAnswer::Yes);
             // A saved line is deleted from the table at once on Yes. That is why this case
             // expects only DELETE K1 and no write from the save itself.
             window->Tv1DblClick();
         },
         {QStringLiteral("DELETE K1")},
         "CKID in ('K2', 'K3')"},
        {"the customer changed",
         [&] { box("KHName")->setText(QStringLiteral("新客户")); },
         {QStringLiteral("UPDATE K1"), QStringLiteral("UPDATE K2"), QStringLiteral("UPDATE K3")},
         "KHName='新客户'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connection().exec(QStringLiteral("delete from CP_YDang_KHGet"));
        // SY_MaxBH is cleared along with the lines, so the added line in each case draws the first
        // key of the day, newKey.
        connection().exec(QStringLiteral("delete from SY_MaxBH"));
        savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"));
        savedDocument(QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("K2"));
        savedDocument(QStringLiteral("D1"), QStringLiteral("P3"), QStringLiteral("K3"));
        writes.taken();
        messages.clear();
        open(QStringLiteral("D1"));
        c.change();
        save();
        // Only the last message must be the success. The removal case shows its question first. If
        // no message was shown at all, value() returns an empty string and the check fails.
        EXPECT_EQ(messages.texts().value(messages.texts().size() - 1),
                  QStringLiteral("保存成功！"));
        EXPECT_EQ(writes.taken(), c.written);
        // Counts the lines of D1 that break the case's condition. Zero means every line meets it.
        EXPECT_EQ(stored(QStringLiteral("CKNO='D1' and not (") + QString::fromUtf8(c.check) +
                         QLatin1Char(')')),
                  0);
        // The window is destroyed at the end of each case, before the next reseeding.
        window.reset();
    }
}

TEST_P(SampleEntryTest, AChangedLineAnotherWorkstationDeletedFailsTheWholeSave)
{
    savedDocument(QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("K1"));
    savedDocument(QStringLiteral("D1"), QStringLiteral("P2"), QStringLiteral("K2"));
    savedDocument(QStringLiteral("D1"), QStringLiteral("P3"), QStringLiteral("K3"));
    open(QStringLiteral("D1"));
    type(0, "CKNote", QStringLiteral("改一"));
    type(1, "CKNote", QStringLiteral("改二"));
    // A second session on the same database deletes rows behind the window's back, just as another
    // workstation would.
    auto other = db().openSession();
    other->exec(QStringLiteral("delete from CP_YDang_KHGet where CKID in ('K2', 'K3')"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败!")});
    // The update to the vanished K2 finds no row, which fails the whole save. The detail names K2,
    // and the update to K1 is rolled back.
    EXPECT_TRUE(messages.last().detail.contains(QStringLiteral("K2"))) << "the line is named";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stored(QStringLiteral("CKNote='老客户'")), 1) << "the first line went back too";

    // The line deleted unchanged (K3) is no reason to fail: without the changed one it saves.
    messages.clear();
    window->CDS_Sub->setRecNo(1);
    // K2 is dropped from the dataset without a question or a table delete. K3 was also deleted
    // elsewhere but was never changed, so the save goes through.
    window->CDS_Sub->deleteRow();
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(stored(QStringLiteral("CKID='K1' and CKNote='改一'")), 1);
}

} // namespace

// Runs every TEST_P case in this suite once on each database engine.
VORN_ON_EVERY_ENGINE(SampleEntryTest);
