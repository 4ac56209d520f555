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

class ProductEntryTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        QFile::remove(GridLayoutPath(QStringLiteral("样品编辑YT"), QStringLiteral("样品管理")));
        addCategory(connection(), QStringLiteral("T1"), QStringLiteral("-1"), 0,
                    QStringLiteral("面料"), 1);
        addCategory(connection(), QStringLiteral("C1"), QStringLiteral("T1"), 1,
                    QStringLiteral("棉布"), 1);
        addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"),
                   QStringLiteral("A100"));
    }
    void TearDown() override
    {
        dialog.reset();
        DatabaseTest::TearDown();
    }

    void open(const QString &key = QString(), int mode = 0)
    {
        session.session.connectionString = db().connectionString();
        dialog = std::make_unique<TfrmCPAdd>(nullptr, session.over(&connection()));
        dialog->FKeyCYID = key;
        dialog->FCategoryID = QStringLiteral("C1");
        dialog->FOpenMode = mode;
        dialog->show();
    }
    void type(const char *column, const QString &text)
    {
        typeIntoCell(dialog->grid(), 0, QString::fromLatin1(column), text);
    }
    QString field(const char *name)
    {
        return dialog->CDS_Sub->fieldText(QString::fromLatin1(name));
    }
    double number(const char *name)
    {
        return dialog->CDS_Sub->fieldValue(QString::fromLatin1(name)).toDouble();
    }
    void save() { dialog->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click(); }
    QVariant value(const QString &sql) { return scalar(connection(), sql); }
    int products() { return value(QStringLiteral("select count(*) from CP_YDang")).toInt(); }

    TestContext session;
    MessageRecorder messages;
    std::unique_ptr<TfrmCPAdd> dialog;
};

TEST_P(ProductEntryTest, WidthsAndWeightsGetTheirUnitsAndThePricePerMetre)
{
    open();
    type("v1Column20", QStringLiteral("30")); // 公斤价
    type("v1Column7", QStringLiteral("150")); // 门幅
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM"));
    type("v1Column8", QStringLiteral("200")); // 克重
    EXPECT_EQ(field("CYKZ"), QStringLiteral("200g/㎡"));
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);

    // Greige width and weight get units too, but never change the price per metre.
    type("v1Column30", QStringLiteral("160"));
    type("v1Column31", QStringLiteral("约220"));
    EXPECT_EQ(field("PBMF"), QStringLiteral("160CM"));
    EXPECT_EQ(field("PBKZ"), QStringLiteral("约220"));
    EXPECT_DOUBLE_EQ(number("CYPriceM"), 9.0);

    // In inches: the values typed next get the inch mark; the price reads the width in inches.
    dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
    EXPECT_EQ(field("CYMF"), QStringLiteral("150CM")) << "values typed before keep their unit";
    type("v1Column7", QStringLiteral("58"));
    EXPECT_EQ(field("CYMF"), QStringLiteral("58\""));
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
    open(QStringLiteral("P1"), 1);
    EXPECT_EQ(field("CYNo"), QStringLiteral("A100"));
    EXPECT_TRUE(dialog->FKeyCYID.isEmpty());
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("编号重复！")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(products(), 1);

    // No new number from the server.
    messages.clear();
    type("v1Column1", QStringLiteral("A101"));
    {
        BlankNumbers blank(connection().engine());
        save();
    }
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("无法生成流水号()"), QStringLiteral("区最大号失败！")}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(products(), 1);

    // Saved again once the number is free: the copy is a new product with the source's values.
    messages.clear();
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
    dialog->FCategoryID = QStringLiteral("T1"); // another category focused in the browser
    type("v1Column9", QStringLiteral("藏青"));
    save();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(value(QStringLiteral("select CYType from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("C1"));
    EXPECT_EQ(value(QStringLiteral("select CYColor from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("藏青"));
    EXPECT_EQ(field("CYType"), QStringLiteral("C1"));
    EXPECT_EQ(dialog->savedCategoryName(), QStringLiteral("棉布"));
}

TEST_P(ProductEntryTest, TheCommonNameIsPickedFromTheDictionary)
{
    execWith(
        connection(),
        QStringLiteral("insert into KH_ZDY (ZdyNo, ZdyName, Type) values (?, ?, ?), (?, ?, ?)"),
        {QStringLiteral("SY1"), QStringLiteral("涤棉府绸"), QStringLiteral("YPName"),
         QStringLiteral("SY2"), QStringLiteral("全棉帆布"), QStringLiteral("YPName")});
    open();
    QString title;
    whenModalShown([&title](QDialog *d) {
        auto *picker = qobject_cast<TfrmZDYHelp *>(d);
        ASSERT_NE(picker, nullptr);
        title = picker->windowTitle();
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
    emit dialog->grid()->column(QStringLiteral("v1Column2"))->buttonClicked();
    EXPECT_EQ(title, QStringLiteral("样品名称"));
    EXPECT_EQ(field("CYName"), QStringLiteral("全棉帆布"));
}

TEST_P(ProductEntryTest, CloseStoresTheLayoutAndGivesCancel)
{
    open();
    dialog->grid()->column(QStringLiteral("v1Column13"))->setVisible(false);
    dialog->findChild<QToolButton *>(QStringLiteral("TBClose"))->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(
        QFile::exists(GridLayoutPath(QStringLiteral("样品编辑YT"), QStringLiteral("样品管理"))));
    open();
    EXPECT_FALSE(dialog->grid()->column(QStringLiteral("v1Column13"))->isVisible());
    EXPECT_EQ(products(), 1);
}

VORN_ON_EVERY_ENGINE(ProductEntryTest);

} // namespace
