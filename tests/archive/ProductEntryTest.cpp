// The product entry dialog driven through its real widgets, on every engine.
#include "BlankNumbers.h"
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "archive/TfrmCPAdd.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "reference/TfrmZDYHelp.h"

#include <QCheckBox>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Fixture for every test below: SetUp seeds category C1 under parent T1 and one product P1
// numbered A100, so products() starts at 1 and "A100" is the number already taken.
class ProductEntryTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the base setup has skipped the test, the seeding below is skipped along with it.
        if (IsSkipped())
            return;
        // Deletes the stored grid layout so each test starts with the default columns;
        // CloseStoresTheLayoutAndGivesCancel proves the file is written on close only because it
        // is gone here.
        QFile::remove(GridLayoutPath(QStringLiteral("样品编辑YT"), QStringLiteral("样品管理")));
        // T1 is C1's parent, which EditingKeepsTheProductsCategory uses as the other category the
        // browser may have focused.
        addCategory(connection(), QStringLiteral("T1"), QStringLiteral("-1"), 0,
                    QStringLiteral("面料"), 1);
        addCategory(connection(), QStringLiteral("C1"), QStringLiteral("T1"), 1,
                    QStringLiteral("棉布"), 1);
        // P1 sits under C1 with number A100; the duplicate-number and copy cases depend on it.
        addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"),
                   QStringLiteral("A100"));
    }
    void TearDown() override
    {
        // The dialog was given a session over a connection, so it is destroyed before the base
        // teardown and while that connection still exists.
        dialog.reset();
        DatabaseTest::TearDown();
    }

    // Opens a fresh dialog for key `key` (empty for a new product) in `mode`, always under
    // category C1, on `on` when given (a read-only or short-wait connection) or else on the
    // fixture's connection.
    void open(const QString &key = QString(), EntryMode mode = EntryMode::Add,
              Connection *on = nullptr)
    {
        session.session.connectionString = db().connectionString();
        // Resetting first destroys the previous dialog before the new one is built; assigning the
        // new pointer alone would build the new dialog while the old one still lives.
        dialog.reset();
        dialog = std::make_unique<TfrmCPAdd>(nullptr, session.over(on ? on : &connection()));
        dialog->FKeyCYID = key;
        dialog->FCategoryID = QStringLiteral("C1");
        dialog->FOpenMode = mode;
        // Shown without a modal loop, so the test keeps control and drives the widgets directly.
        dialog->show();
    }
    // The whole text goes into row 0 of the named column as one edit; the dialog edits a single
    // record, so row 0 is always that record.
    void type(const char *column, const QString &text)
    {
        typeIntoCell(dialog->grid(), 0, QString::fromLatin1(column), text);
    }
    // As a person types, key by key, an input method giving the characters a keyboard has not.
    void key(const char *column, const QString &text)
    {
        keyIntoCell(dialog->grid(), 0, QString::fromLatin1(column), text);
    }
    QString field(const char *name)
    {
        return dialog->CDS_Sub->fieldText(QString::fromLatin1(name));
    }
    // A null or non-numeric field reads as 0.0 here, which the inch-mode and price checks rely on.
    double number(const char *name)
    {
        return dialog->CDS_Sub->fieldValue(QString::fromLatin1(name)).toDouble();
    }
    // One expected refusal: the grid column, the text typed into it (UTF-8), and the single
    // message it must raise.
    struct Refusal
    {
        const char *column;
        const char *typed;
        const char *message;
    };
    // Each text, typed into its cell (key by key when `byKeys`), is refused with its message.
    void expectRefused(std::initializer_list<Refusal> refusals, bool byKeys)
    {
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(r.typed);
            // Cleared per entry so each text is checked alone, and exactly one message is expected
            // for it.
            messages.clear();
            if (byKeys)
                key(r.column, QString::fromUtf8(r.typed));
            else
                type(r.column, QString::fromUtf8(r.typed));
            EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(r.message)});
        }
    }
    // Saves by clicking the toolbar button itself, so the save goes through the same handler a
    // user triggers.
    void save() { dialog->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click(); }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        return scalar(connection(), sql, values);
    }
    // Row count of CP_YDang; it is 1 after SetUp, so each successful save of a new product adds
    // one.
    int products() { return value(QStringLiteral("select count(*) from CP_YDang")).toInt(); }

    // Builds the context the dialog receives; open() points its connection string at the test
    // database.
    TestContext session;
    // Records each message box the dialog shows, with title and detail, instead of showing it.
    MessageRecorder messages;
    std::unique_ptr<TfrmCPAdd> dialog;
};

TEST_P(ProductEntryTest, WidthsAndWeightsGetTheirUnitsAndThePricePerMetre)
{
    open();
    // With 30 per kg, 150 cm and 200 g/㎡ the price per metre is 30 × 150 × 200 / 100000 = 9.0.
    type("v1Column20", QStringLiteral("30")); // 公斤价
    type("v1Column7", QStringLiteral("150")); // 门幅
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM"));
    type("v1Column8", QStringLiteral("200")); // 克重
    EXPECT_EQ(field("CYKZ"), QStringLiteral("200g/㎡"));
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);

    // Greige width and weight get units too, but never change the price per metre.
    type("v1Column30", QStringLiteral("160"));
    // A value that is no number stays as typed, without a unit appended.
    type("v1Column31", QStringLiteral("约220"));
    EXPECT_EQ(field("PBMF"), QStringLiteral("160CM"));
    EXPECT_EQ(field("PBKZ"), QStringLiteral("约220"));
    // Still 9.0: the greige width and weight do not feed the price per metre.
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);

    // In inches: the values typed next get the inch mark; the price reads the width in inches.
    dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM")) << "values typed before keep their unit";
    type("v1Column7", QStringLiteral("58"));
    EXPECT_EQ(field("CYMF"), QStringLiteral("58\""));
    // 58 inches is 58 × 2.54 = 147.32 cm, and 30 × 147.32 × 200 / 100000 = 8.8392.
    EXPECT_NEAR(number("CYPriceM"), 8.8392, 1e-12);
    type("v1Column7", QStringLiteral("150CM"));
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM"));
    EXPECT_EQ(number("CYPriceM"), 0.0) << "a width in centimetres read as inches counts as 0";
}

TEST_P(ProductEntryTest, ANewProductIsSavedUnderTheCategoryWithItsPrices)
{
    open();
    type("v1Column1", QStringLiteral("B'200"));
    type("v1Column2", QStringLiteral("全棉府绸"));
    type("v1Column20", QStringLiteral("30"));
    type("v1Column7", QStringLiteral("150"));
    type("v1Column8", QStringLiteral("200"));
    type("v1Column28", QStringLiteral("12.5")); // 价格
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QString key = field("CYID");
    // The key is today's date digits followed by the first serial, 0001, since no product was
    // saved today in this database.
    EXPECT_EQ(key, todayDigits() + QStringLiteral("0001"));
    EXPECT_EQ(field("CYType"), QStringLiteral("C1"));
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select CYNo, CYName, CYMF, CYKZ, CYPriceKg, CYPriceM, "
                                      "Price6, Price1, Price7, CYType from CP_YDang where CYID='") +
                       key + QStringLiteral("'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("B'200"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("全棉府绸"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("150CM"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("200g/㎡"));
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 12.5);
    // A price never typed is stored as 0, not as null.
    EXPECT_FALSE(q.value(7).isNull());
    EXPECT_EQ(q.value(7).toDouble(), 0.0);
    EXPECT_EQ(q.value(8).toDouble(), 0.0);
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("C1"));
}

TEST_P(ProductEntryTest, FailuresKeepTheDialogOpenAndTheDatabaseUnchanged)
{
    // No product number.
    open();
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("产品编号不能为空！")});
    EXPECT_TRUE(dialog->isVisible());

    // A copy saved with its source's number.
    messages.clear();
    // Copy mode loads P1's values but clears the key, so a save inserts a new row; the copied
    // number A100 is still P1's.
    open(QStringLiteral("P1"), EntryMode::Copy);
    EXPECT_EQ(field("CYNo"), QStringLiteral("A100"));
    EXPECT_TRUE(dialog->FKeyCYID.isEmpty());
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("编号重复！")});
    EXPECT_TRUE(dialog->isVisible());
    // The refused copy left the table at the one product from SetUp.
    EXPECT_EQ(products(), 1);

    // No new number from the server: told once the save has rolled back.
    messages.clear();
    type("v1Column1", QStringLiteral("A101"));
    {
        // Collects the messages shown while the connection is inside a transaction, to prove none
        // appears before the rollback.
        const MessagesShownWhile inTransaction(messages,
                                               [this] { return connection().inTransaction(); });
        // While `blank` lives, the number source on this engine yields no new serial, so the save
        // fails after starting its transaction.
        BlankNumbers blank(connection().engine());
        save();
        EXPECT_TRUE(inTransaction.texts().isEmpty());
    }
    // Both messages arrive only after the rollback, in this order.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("无法生成流水号()"), QStringLiteral("区最大号失败！")}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(products(), 1);

    // Saved again once the number is free: the copy is a new product with the source's values.
    messages.clear();
    // `blank` has gone out of scope, so the same dialog now gets a serial and saves the copy with
    // P1's name under the new number A101.
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(products(), 2);
    EXPECT_EQ(value(QStringLiteral("select CYName from CP_YDang where CYNo='A101'")).toString(),
              QStringLiteral("全棉府绸"));
    EXPECT_EQ(value(QStringLiteral("select TPFlag from CP_YDang where CYNo='A101'")).toInt(), 0);
}

TEST_P(ProductEntryTest, EditingKeepsTheProductsCategory)
{
    open(QStringLiteral("P1"));
    // Changed after opening to mimic another category focused in the browser; the edit must still
    // save under the product's own category C1.
    dialog->FCategoryID = QStringLiteral("T1"); // another category focused in the browser
    type("v1Column9", QStringLiteral("藏青"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(value(QStringLiteral("select CYType from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("C1"));
    EXPECT_EQ(value(QStringLiteral("select CYColor from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("藏青"));
    EXPECT_EQ(field("CYType"), QStringLiteral("C1"));
    // The category name reported after saving is C1's, not that of T1.
    EXPECT_EQ(dialog->savedCategoryName(), QStringLiteral("棉布"));
}

TEST_P(ProductEntryTest, TheCommonNameIsPickedFromTheDictionary)
{
    // Two dictionary entries of type YPName, the list the common-name picker offers.
    execWith(
        connection(),
        QStringLiteral("insert into KH_ZDY (ZdyNo, ZdyName, Type) values (?, ?, ?), (?, ?, ?)"),
        {QStringLiteral("SY1"), QStringLiteral("涤棉府绸"), QStringLiteral("YPName"),
         QStringLiteral("SY2"), QStringLiteral("全棉帆布"), QStringLiteral("YPName")});
    open();
    QString title;
    // Runs inside the picker's modal loop, which is the only point where the test can act on it.
    whenModalShown([&title](QDialog *d) {
        auto *picker = qobject_cast<TfrmZDYHelp *>(d);
        ASSERT_NE(picker, nullptr);
        title = picker->windowTitle();
        // The row is found by name rather than position, so the order in which the picker lists
        // entries does not matter.
        const int row = [&] {
            for (int r = 0; r < picker->ClientDataSet1->recordCount(); ++r)
                if (picker->ClientDataSet1->text(r, picker->ClientDataSet1->fieldIndex(
                                                        u"ZdyName")) == QStringLiteral("全棉帆布"))
                    return r;
            return -1;
        }();
        picker->ClientDataSet1->setRecNo(row);
        picker->ToolButton1Click();
    });
    // Emitting the column's button signal is what a click on the cell's button does: it opens the
    // picker modally.
    emit dialog->grid()->column(QStringLiteral("v1Column2"))->buttonClicked();
    EXPECT_EQ(title, QStringLiteral("样品名称"));
    EXPECT_EQ(field("CYName"), QStringLiteral("全棉帆布"));
}

TEST_P(ProductEntryTest, CloseStoresTheLayoutAndGivesCancel)
{
    open();
    // Hides a column so the saved layout differs from the default and its reload can be seen.
    dialog->grid()->column(QStringLiteral("v1Column13"))->setVisible(false);
    dialog->findChild<QToolButton *>(QStringLiteral("TBClose"))->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(
        QFile::exists(GridLayoutPath(QStringLiteral("样品编辑YT"), QStringLiteral("样品管理"))));
    open();
    // The second dialog reads the stored layout, so the hidden column stays hidden.
    EXPECT_FALSE(dialog->grid()->column(QStringLiteral("v1Column13"))->isVisible());
    EXPECT_EQ(products(), 1);
}

TEST_P(ProductEntryTest, EveryCellTakesNoMoreThanItsColumnHolds)
{
    open();
    // Each text cell, given far more than its column holds, keeps what the column takes.
    for (GridColumn *col : dialog->grid()->columns()) {
        // Currency and price-per-metre columns hold numbers, not text, so they have no character
        // limit to test here.
        if (col->editor() == GridColumn::Editor::Currency ||
            col->fieldName().startsWith(u"CYPrice", Qt::CaseInsensitive))
            continue;
        SCOPED_TRACE(col->fieldName().toStdString());
        const int length = col->maxLength();
        ASSERT_GT(length, 0);
        // Types ten characters more than the column holds; the field must keep exactly `length` of
        // them.
        type(col->name().toLatin1().constData(), QString(length + 10, QChar(u'样')));
        EXPECT_EQ(dialog->CDS_Sub->fieldText(col->fieldName()).size(), length);
    }
    // A width or weight whose unit would carry it past its column is refused as it is typed.
    type("v1Column7", QStringLiteral("150"));
    messages.clear();
    // 49 digits plus the two-character "CM" unit would be 51, past the 50 the width column holds.
    type("v1Column7", QString(49, QLatin1Char('1')));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("门幅最多50个字符！")});
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM"));
    messages.clear();
    // 201 characters into the number column; the save succeeds with the number cut to 50.
    type("v1Column1", QString(201, QLatin1Char('N')));
    save();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(value(QStringLiteral("select max(length(CYNo)) from CP_YDang")).toInt(), 50);
    // The note column was filled to its 500-character limit by the loop above.
    EXPECT_EQ(value(QStringLiteral("select max(length(CYNote)) from CP_YDang")).toInt(), 500);

    // A dictionary name longer than the product's name column is not taken.
    const QString longName(150, QChar(u'棉'));
    execWith(connection(),
             QStringLiteral("insert into KH_ZDY (ZdyNo, ZdyName, Type) values (?, ?, ?)"),
             {QStringLiteral("SY1"), longName, QStringLiteral("YPName")});
    open();
    messages.clear();
    whenModalShown([](QDialog *d) {
        auto *picker = qobject_cast<TfrmZDYHelp *>(d);
        ASSERT_NE(picker, nullptr);
        picker->ClientDataSet1->first();
        picker->ToolButton1Click();
    });
    emit dialog->grid()->column(QStringLiteral("v1Column2"))->buttonClicked();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("常规品名最多100个字符！")});
    // The refused name leaves the field empty rather than cut to 100 characters.
    EXPECT_TRUE(field("CYName").isEmpty());
}

TEST_P(ProductEntryTest, NumbersAreReadAsAnInputMethodTypesThem)
{
    open();
    // Full-width digits entered key by key, as an input method delivers them.
    key("v1Column20", QStringLiteral("３０"));       // 公斤价
    key("v1Column7", QStringLiteral("１５０"));      // 门幅
    key("v1Column8", QStringLiteral("２００"));      // 克重
    key("v1Column30", QStringLiteral("１６０．５")); // 坯布门幅
    key("v1Column31", QStringLiteral("２２０"));     // 坯布克重
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    // Stored in the ASCII form, with the unit, and the price per metre worked out as for "150".
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM"));
    EXPECT_EQ(field("CYKZ"), QStringLiteral("200g/㎡"));
    EXPECT_EQ(field("PBMF"), QStringLiteral("160.5CM"));
    EXPECT_EQ(field("PBKZ"), QStringLiteral("220g/㎡"));
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);
    // The full-width minus is read as a sign too.
    key("v1Column28", QStringLiteral("－１２．５")); // 价格, with the full-width minus
    EXPECT_DOUBLE_EQ(number("Price6"), -12.5);
}

TEST_P(ProductEntryTest, APriceCellTakesWhatItsColumnHoldsAndNamesItselfWhenItRefuses)
{
    open();
    type("v1Column1", QStringLiteral("P-500"));
    key("v1Column28", QStringLiteral("１２．３４５６７")); // 价格: four decimals, as stored
    // 12.34567 is rounded to four decimals, 12.3457, the precision the column stores.
    EXPECT_DOUBLE_EQ(number("Price6"), 12.3457);
    // 1e309 overflows a double, the 17-digit integer exceeds the 14 integer digits allowed, a
    // comma is not read as a decimal point, and "inf" is not a number.
    expectRefused(
        {
            {"v1Column28", "1e309", "价格必须是数字！"},
            {"v1Column28", "99999999999999999", "价格超出范围（整数部分最多14位）！"},
            {"v1Column24", "1,5", "坯布费必须是数字！"},
            {"v1Column20", "inf", "公斤价必须是数字！"},
        },
        true);
    // Refused entries leave the last accepted price in place and leave Price2 null.
    EXPECT_DOUBLE_EQ(number("Price6"), 12.3457);
    EXPECT_TRUE(dialog->CDS_Sub->fieldIsNull(u"Price2"));
    messages.clear();
    save();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    // Both engines store what the dialog showed.
    EXPECT_EQ(value(QStringLiteral("select Price6 from CP_YDang where CYNo='P-500'")).toDouble(),
              12.3457);
    // Price2, null in the dataset, is stored as 0.
    EXPECT_EQ(value(QStringLiteral("select Price2 from CP_YDang where CYNo='P-500'")).toDouble(),
              0.0);
}

TEST_P(ProductEntryTest, NanInfinityAndAnUnstorablePricePerMetreAreRefusedWhereTyped)
{
    open();
    type("v1Column1", QStringLiteral("P-600"));
    type("v1Column20", QStringLiteral("30"));
    type("v1Column7", QStringLiteral("150"));
    type("v1Column8", QStringLiteral("200"));
    type("v1Column30", QStringLiteral("160"));
    expectRefused(
        {
            {"v1Column7", "nan", "门幅必须是数字！"},
            {"v1Column8", "inf", "克重必须是数字！"},
            {"v1Column30", "-Infinity", "坯布门幅必须是数字！"},
            {"v1Column31", " NaN ", "坯布克重必须是数字！"},
            // 30 x 10^20 x 200 / 100000 is more than the price per metre's column holds.
            {"v1Column7", "100000000000000000000", "米价超出范围（整数部分最多14位）！"},
        },
        false);
    // Every refusal kept the earlier value; PBKZ was never set, so it stays empty.
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM"));
    EXPECT_EQ(field("CYKZ"), QStringLiteral("200g/㎡"));
    EXPECT_EQ(field("PBMF"), QStringLiteral("160CM"));
    EXPECT_TRUE(field("PBKZ").isEmpty());
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);
    // So is a price per kilogram that would make the price per metre too large.
    type("v1Column7", QStringLiteral("1000000000"));
    messages.clear();
    // 99999999999999 × 10^9 × 200 / 100000 is about 2 × 10^20, past 14 integer digits, so the kg
    // price is refused and stays 30.
    type("v1Column20", QStringLiteral("99999999999999"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("米价超出范围（整数部分最多14位）！")});
    EXPECT_DOUBLE_EQ(number("CYPriceKg"), 30.0);
    // Back to width 150, the price per metre returns to 9.0.
    type("v1Column7", QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);
    // Words that are no number at all stay as typed, as before.
    messages.clear();
    type("v1Column31", QStringLiteral("约220"));
    EXPECT_TRUE(messages.empty());
    save();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(value(QStringLiteral("select CYMF from CP_YDang where CYNo='P-600'")).toString(),
              QStringLiteral("150CM"));
}

TEST_P(ProductEntryTest, AProductNumberIsStoredTrimmedAndBlanksMakeNoOtherNumber)
{
    struct Case
    {
        // The text typed into the number cell, the one message expected, and the number as stored
        // or null when nothing is saved.
        const char16_t *typed;
        const char16_t *message;
        const char16_t *stored; // the number as stored, or none
    };
    // "A100" is taken by P1.
    const Case cases[] = {
        {u"A100 ", u"编号重复！", nullptr},
        {u" A100", u"编号重复！", nullptr},
        {u"  B200  ", u"保存成功！", u"B200"},
        {u"B200", u"编号重复！", nullptr},
        // Case and width are the user's: these are other numbers.
        {u"a100", u"保存成功！", u"a100"},
        {u"Ａ１００", u"保存成功！", u"Ａ１００"},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        // Counted per case because successful cases add rows; the B200 saved in the third case
        // makes the fourth a duplicate.
        const int before = products();
        open();
        messages.clear();
        type("v1Column1", typed);
        save();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
        // Refused cases must add no row.
        if (!c.stored) {
            EXPECT_EQ(products(), before);
            continue;
        }
        EXPECT_EQ(products(), before + 1);
        // After saving, the field shows the number trimmed, and exactly one row carries it.
        EXPECT_EQ(field("CYNo"), QString::fromUtf16(c.stored));
        EXPECT_EQ(value(QStringLiteral("select count(*) from CP_YDang where CYNo=?"),
                        {QString::fromUtf16(c.stored)})
                      .toInt(),
                  1);
    }
}

TEST_P(ProductEntryTest, ANumberThatCannotNameItsPicturesIsRefusedAtSave)
{
    const QString refusal =
        QStringLiteral("产品编号不能含有“/”、“\\”或控制字符：图片的文件名以产品编号开头。");
    // The second literal is TC\R-01, with a single backslash.
    for (const QString &number : {QStringLiteral("TC/R-01"), QStringLiteral("TC\\R-01")}) {
        SCOPED_TRACE(number.toStdString());
        open();
        messages.clear();
        type("v1Column1", number);
        save();
        EXPECT_EQ(messages.texts(), QStringList{refusal});
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(products(), 1);

    // An edit may not bring such a number in either; a product that has one already keeps
    // it when something else is changed.
    open(QStringLiteral("P1"));
    messages.clear();
    type("v1Column1", QStringLiteral("A/100"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{refusal});
    // Written straight to the table, bypassing the dialog, to set up a product that already has
    // such a number.
    execWith(connection(), QStringLiteral("update CP_YDang set CYNo=? where CYID=?"),
             {QStringLiteral("A/100"), QStringLiteral("P1")});
    open(QStringLiteral("P1"));
    messages.clear();
    type("v1Column9", QStringLiteral("藏青"));
    save();
    // Changing only the colour saves, though the kept number contains "/".
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    open();
    messages.clear();
    // Dots and hyphens are accepted in a number.
    type("v1Column1", QStringLiteral("TC-R-01.5"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
}

TEST_P(ProductEntryTest, AFailedSaveSaysWhyWithTheEnginesTextBehind)
{
    // Each failed save shows this prefix followed by a readable reason; the engine's own text goes
    // into the message's detail.
    const QString saveFailed = QStringLiteral("保存失败!\n");
    // A database that cannot be written.
    Connection readOnly;
    QString why;
    // The same database opened in read mode, so the dialog's write fails.
    ASSERT_TRUE(readOnly.open(db().connectionString() + QStringLiteral(";Mode=Read"), &why))
        << why.toStdString();
    open(QString(), EntryMode::Add, &readOnly);
    type("v1Column1", QStringLiteral("R-1"));
    messages.clear();
    save();
    ASSERT_EQ(messages.texts(), QStringList{saveFailed + QStringLiteral("数据库只读，不能保存。")});
    EXPECT_FALSE(messages.last().detail.isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    // Another program holds the lock past the wait the connection allows.
    Connection waiting;
    // A connection that waits only the given busy timeout for a lock before failing.
    ASSERT_TRUE(waiting.open(db().connectionString() + QStringLiteral(";Busy Timeout=300"), &why))
        << why.toStdString();
    std::unique_ptr<Connection> holder = db().openSession();
    // The holder takes the write lock: on Postgres by locking SY_MaxBH exclusively inside a
    // transaction, elsewhere by BEGIN IMMEDIATE.
    if (isPostgres()) {
        holder->beginTransaction();
        holder->exec(QStringLiteral("LOCK TABLE SY_MaxBH IN ACCESS EXCLUSIVE MODE"));
    } else {
        holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    open(QString(), EntryMode::Add, &waiting);
    type("v1Column1", QStringLiteral("R-1"));
    messages.clear();
    save();
    ASSERT_EQ(
        messages.texts(),
        QStringList{saveFailed + QStringLiteral("数据库正忙：另一程序正在写入，请稍后再试。")})
        << messages.details().join(u'|').toStdString();
    EXPECT_FALSE(messages.last().detail.isEmpty());
    // Releasing the lock lets the same dialog save on its next try.
    if (isPostgres())
        holder->rollback();
    else
        holder->exec(QStringLiteral("ROLLBACK"));
    messages.clear();
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    // The dialog was given `waiting`, a local, so it is destroyed here before that connection goes
    // out of scope.
    dialog.reset();
    // Only the last save wrote: P1 plus R-1.
    EXPECT_EQ(products(), 2);
}

// Instantiates every test above once per database engine.
VORN_ON_EVERY_ENGINE(ProductEntryTest);

} // namespace
