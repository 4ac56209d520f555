// The stock window of samples driven through its real widgets, on every engine: booking a new
// movement at opening, dates and quantities written as they are typed, the stock quantity
// following every change, and the cleanup of movements left without a date.
#include "BlankNumbers.h"
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/GridLayout.h"
#include "common/SerialNumbers.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "query/TfrmYPCR.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace vorn;
using namespace vorn::test;

namespace {

// The two direction texts the window takes; addMovement gives kIn a CRFlag of 1 and any other text
// -1, so every direction but kIn counts as stock out.
const QString kIn = QStringLiteral("入库");
const QString kOut = QStringLiteral("出库");

// Each test starts with category C1, samples S1 and S2 with the unit 米, no saved grid layout, the
// server's date in today and an operator name holding a quote; TearDown destroys any open window
// before the base fixture tears down its database.
class StockWindowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the base fixture has skipped the test, nothing below may run, since the seeding
        // needs its database.
        if (IsSkipped())
            return;
        // Removed so that the checks on whether 关闭 stores a layout never see a file left by an
        // earlier test.
        QFile::remove(layoutFile());
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("面料"));
        addProduct(c, QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("A100"),
                   QStringLiteral("全棉府绸"));
        addProduct(c, QStringLiteral("S2"), QStringLiteral("C1"), QStringLiteral("A200"),
                   QStringLiteral("精梳府绸"));
        execWith(c, QStringLiteral("update CP_YDang set KCUnit=?"), {QStringLiteral("米")});
        Query clock(&c);
        // Taken from the server's clock, so that the expected default range and the dates written
        // through the window are the day the database itself reports.
        today = GetServerDate(clock).value.date();
        ASSERT_TRUE(today.isValid());
        // A quote and non-Latin letters, so that tests can see the name stored unchanged as Filler
        // and Editer, which holds only when it is bound.
        session.session.operatorName = QStringLiteral("O'Brien 王");
    }
    void TearDown() override
    {
        // The window is destroyed while the connection it was opened on still exists.
        window.reset();
        DatabaseTest::TearDown();
    }

    static QString layoutFile()
    {
        // The path the window's grid layout goes to; one test checks that the close box leaves it
        // unwritten and 关闭 writes it.
        return GridLayoutPath(QStringLiteral("样品入库"), QStringLiteral("样品管理"));
    }

    // A movement as another workstation left it, and KCQty brought to its signed sum.
    void addMovement(const QString &id, const QString &sample, const QString &direction,
                     const QVariant &quantity, const QVariant &date)
    {
        // CRFlag follows the direction, Filler is fixed, and quantity and date may be the typed
        // nulls of noDate and noQuantity.
        execWith(connection(),
                 QStringLiteral("insert into CK_YP_CR (CRID,CYID,CRType,CRFlag,CRQty,CRTime,"
                                "Filler) values (?,?,?,?,?,?,?)"),
                 {id, sample, direction, direction == kIn ? 1 : -1, quantity, date,
                  QStringLiteral("甲")});
        // Recomputes KCQty of every sample from all its movements, coalesce giving 0 to a sample
        // with none; OLD-IN of 20 in and OLD-OUT of 4 out make S1 hold 16.
        execWith(connection(),
                 QStringLiteral("update CP_YDang set KCQty=(select coalesce(sum(CRQty*CRFlag),0)"
                                " from CK_YP_CR A where A.CYID=CP_YDang.CYID)"));
    }
    // A null that still carries its type, so the driver binds it as a null date or number rather
    // than an untyped value.
    static QVariant noDate() { return QVariant(QMetaType::fromType<QDate>()); }
    static QVariant noQuantity() { return QVariant(QMetaType::fromType<double>()); }

    // Opens the window for a product as the query view does, but without a modal loop; on
    // another session when `on` is given (another workstation).
    void open(const QString &sample, const QString &direction, Connection *on = nullptr)
    {
        // The earlier window is destroyed before the next one is built; that destruction is not
        // 关闭, so an undated booking of the earlier window stays in the database.
        window.reset();
        window = openWindow(sample, direction, on ? on : &connection());
    }
    std::unique_ptr<TfrmYPCR> openWindow(const QString &sample, const QString &direction,
                                         Connection *on)
    {
        // The product row is read on the connection the window will use, because prepare takes the
        // sample from this query.
        Query product(on);
        product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID"));
        product.bindValue(QStringLiteral(":CYID"), sample);
        product.open();
        // The window's context comes from the fixture's session for the chosen connection, which
        // carries the operator name set in SetUp.
        auto opened = std::make_unique<TfrmYPCR>(nullptr, session.over(on));
        // From here on the tests find one more row in CK_YP_CR, the booking made at opening, and
        // the shown window's widgets are ready to be driven.
        opened->prepare(product, direction);
        opened->show();
        return opened;
    }

    // KCQty as stored; signedSumOf computes the same figure from the movements, and the tests
    // compare the two after each change.
    double stockOf(const QString &sample)
    {
        return scalar(connection(), QStringLiteral("select KCQty from CP_YDang where CYID=?"),
                      {sample})
            .toDouble();
    }
    double signedSumOf(const QString &sample)
    {
        return scalar(connection(),
                      QStringLiteral("select coalesce(sum(CRQty*CRFlag),0) from CK_YP_CR"
                                     " where CYID=?"),
                      {sample})
            .toDouble();
    }
    // The condition is spliced into the SQL text, so callers pass literal conditions built only
    // from the tests' own ids.
    int movementCount(const QString &where = QStringLiteral("1=1"))
    {
        return scalar(connection(), QStringLiteral("select count(*) from CK_YP_CR where ") + where)
            .toInt();
    }
    // The column name is spliced and the id is bound; a missing row gives a null variant.
    QVariant column(const QString &id, const char *name)
    {
        return scalar(
            connection(),
            QStringLiteral("select %1 from CK_YP_CR where CRID=?").arg(QString::fromLatin1(name)),
            {id});
    }
    // The window's own dataset; right after open its last row is the new booking, listed after the
    // older movements of the range.
    WorkingDataset *rows() { return window->movements(); }
    int lastRow() { return rows()->recordCount() - 1; }
    // CRID as the dataset holds it, empty for a row that got no number.
    QString idAt(int row) { return rows()->text(row, rows()->fieldIndex(u"CRID")); }
    QStringList listedIds()
    {
        QStringList ids;
        for (int r = 0; r < rows()->recordCount(); ++r)
            ids << idAt(r);
        return ids;
    }
    // typeIntoCell and pickDateInCell go through the cell editor, so the window's own check and
    // save run exactly as for typing.
    void typeQuantity(int row, const QString &text)
    {
        typeIntoCell(window->grid(), row, QStringLiteral("cxGridDBColumn5"), text);
    }
    void pickDate(int row, const QDate &date)
    {
        pickDateInCell(window->grid(), row, QStringLiteral("cxGridDBColumn1"), date);
    }
    // Buttons are found by object name, such as TBDel, TBClose and TBRafresh.
    void click(const char *button) { window->button(QString::fromLatin1(button))->click(); }
    // Only sets the two boxes; the list changes once TBRafresh is clicked.
    void setRange(const QDate &from, const QDate &to)
    {
        window->beginDate()->setDate(from);
        window->endDate()->setDate(to);
    }

    TestContext session;
    // Records every message the window shows and answers each question with what answerNext last
    // gave it.
    MessageRecorder messages;
    QDate today;
    std::unique_ptr<TfrmYPCR> window;
};

TEST_P(StockWindowTest, OpeningBooksExactlyOneNewMovementOfTheDirection)
{
    struct Case
    {
        QString direction;
        int flag;
        QString dateCaption, quantityCaption;
    };
    const Case cases[] = {
        {kIn, 1, QStringLiteral("入库日期"), QStringLiteral("入库数量")},
        {kOut, -1, QStringLiteral("出库日期"), QStringLiteral("出库数量")},
    };
    addMovement(QStringLiteral("OLD-IN"), QStringLiteral("S1"), kIn, 20, today);
    addMovement(QStringLiteral("OLD-OUT"), QStringLiteral("S1"), kOut, 4, today.addDays(-1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction.toStdString());
        // Counted per case, because the first case's new booking stays after its window is reset,
        // so the second case starts one row higher.
        const int before = movementCount();
        open(QStringLiteral("S1"), c.direction);
        ASSERT_EQ(movementCount(), before + 1);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("入库管理"));
        EXPECT_EQ(window->grid()->column(QStringLiteral("cxGridDBColumn1"))->caption(),
                  c.dateCaption);
        EXPECT_EQ(window->grid()->column(QStringLiteral("cxGridDBColumn5"))->caption(),
                  c.quantityCaption);

        // The recent movement of this direction is listed, the new row after it.
        ASSERT_EQ(rows()->recordCount(), 2);
        // Only the movement of this direction is listed; OLD-OUT, dated yesterday, is inside the
        // default range of the last seven days.
        EXPECT_EQ(idAt(0),
                  c.direction == kIn ? QStringLiteral("OLD-IN") : QStringLiteral("OLD-OUT"));
        const QString id = idAt(1);
        // Both directions get numbers starting with RK; the closing check sees exactly two, one
        // per opening.
        EXPECT_TRUE(id.startsWith(QStringLiteral("RK"))) << id.toStdString();
        EXPECT_EQ(column(id, "CYID").toString(), QStringLiteral("S1"));
        EXPECT_EQ(column(id, "CRType").toString(), c.direction);
        EXPECT_EQ(column(id, "CRFlag").toInt(), c.flag);
        // Bound, not spliced: the quote in the operator's name is stored as it is.
        EXPECT_EQ(column(id, "Filler").toString(), QStringLiteral("O'Brien 王"));
        // Neither date nor quantity is set until the user types one, so the new booking counts
        // nothing toward KCQty yet.
        EXPECT_TRUE(column(id, "CRTime").isNull());
        EXPECT_TRUE(column(id, "CRQty").isNull());
        // Name, spec and unit come from the sample's record, not from CK_YP_CR, and are read on
        // the new row.
        rows()->setRecNo(1);
        EXPECT_EQ(rows()->fieldText(u"CYName"), QStringLiteral("全棉府绸"));
        EXPECT_EQ(rows()->fieldText(u"CYSpec"), QStringLiteral("40x40/133x72"));
        EXPECT_EQ(rows()->fieldText(u"KCUnit"), QStringLiteral("米"));
        // The default range runs from seven days back to today, both ends included.
        EXPECT_EQ(window->beginDate()->date(), today.addDays(-7));
        EXPECT_EQ(window->endDate()->date(), today);
    }
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    // Two openings, two different numbers.
    EXPECT_EQ(movementCount(QStringLiteral("CRID like 'RK%'")), 2);
}

TEST_P(StockWindowTest, EveryQuantityChangeAndDeleteKeepsTheStockAtTheSignedSum)
{
    addMovement(QStringLiteral("OLD-IN"), QStringLiteral("S1"), kIn, 20, today);
    ASSERT_EQ(stockOf(QStringLiteral("S1")), 20.0);
    open(QStringLiteral("S1"), kOut);
    const int row = lastRow();
    const QString id = idAt(row);
    // A date alone moves no stock: the quantity is still null, so KCQty stays at 20.
    pickDate(row, today);
    EXPECT_EQ(column(id, "CRTime").toDate(), today);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 20.0);

    struct Step
    {
        QString typed;
        double stock;
    };
    // KCQty always ends at 20 less the last quantity typed: 5 gives 15, changing it to 3 gives 17,
    // and 2.5 gives 17.5, never a sum of the successive values.
    const Step steps[] = {
        {QStringLiteral("5"), 15.0},     // stock out of 5 lowers it by 5
        {QStringLiteral("3"), 17.0},     // changed to 3 raises it by 2
        {QStringLiteral(" 2.5 "), 17.5}, // trimmed, with decimals
    };
    for (const Step &s : steps) {
        typeQuantity(row, s.typed);
        // After every step the stored stock equals the signed sum of all S1 movements.
        EXPECT_EQ(stockOf(QStringLiteral("S1")), s.stock) << s.typed.toStdString();
        EXPECT_EQ(stockOf(QStringLiteral("S1")), signedSumOf(QStringLiteral("S1")));
    }
    EXPECT_EQ(column(id, "CRQty").toDouble(), 2.5);
    EXPECT_EQ(column(id, "Editer").toString(), QStringLiteral("O'Brien 王"));
    EXPECT_FALSE(column(id, "Edittime").isNull());
    GridColumn *quantity = window->grid()->column(QStringLiteral("cxGridDBColumn5"));
    // The footer sums the listed quantities; only the new stock-out row is listed, since OLD-IN is
    // of the other direction.
    EXPECT_EQ(window->grid()->footerValue(quantity), 2.5);
    // The other sample's stock is left alone.
    EXPECT_EQ(stockOf(QStringLiteral("S2")), 0.0);

    // No keeps the movement; Yes deletes it and the stock is what it was.
    rows()->setRecNo(row);
    // Both clicks ask the same question; No leaves the row, Yes deletes it and returns its 2.5,
    // bringing 17.5 back to 20.
    messages.answerNext(MsgAnswer::No);
    click("TBDel");
    EXPECT_EQ(movementCount(QStringLiteral("CRID='") + id + QStringLiteral("'")), 1);
    messages.answerNext(MsgAnswer::Yes);
    click("TBDel");
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("确定要删除数据吗？"),
                                             QStringLiteral("确定要删除数据吗？")}));
    EXPECT_EQ(movementCount(QStringLiteral("CRID='") + id + QStringLiteral("'")), 0);
    EXPECT_TRUE(listedIds().isEmpty()); // the stock-in movement is not of this window
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 20.0);
}

TEST_P(StockWindowTest, ABlankQuantityIsZeroAndABlankDateIsNull)
{
    open(QStringLiteral("S1"), kIn);
    const int row = lastRow();
    const QString id = idAt(row);
    typeQuantity(row, QStringLiteral("7"));
    ASSERT_EQ(stockOf(QStringLiteral("S1")), 7.0);
    // An empty text is stored as 0, not null, both in the table and in the dataset, so the stock
    // falls from 7 to 0.
    typeQuantity(row, QString());
    EXPECT_FALSE(column(id, "CRQty").isNull());
    EXPECT_EQ(column(id, "CRQty").toDouble(), 0.0);
    EXPECT_EQ(rows()->value(row, rows()->fieldIndex(u"CRQty")).toDouble(), 0.0);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 0.0);

    pickDate(row, today.addDays(-2));
    EXPECT_EQ(column(id, "CRTime").toDate(), today.addDays(-2));
    // An invalid QDate clears CRTime to null in the table and in the dataset.
    pickDate(row, QDate());
    EXPECT_TRUE(column(id, "CRTime").isNull());
    EXPECT_TRUE(rows()->isNull(row, rows()->fieldIndex(u"CRTime")));
    EXPECT_TRUE(messages.empty());
}

TEST_P(StockWindowTest, AQuantityThatIsNoNumberOrNegativeIsRefusedBeforeAnythingIsWritten)
{
    open(QStringLiteral("S1"), kOut);
    const int row = lastRow();
    const QString id = idAt(row);
    typeQuantity(row, QStringLiteral("4"));
    // A stock-out of 4 on a sample with no stock: KCQty may go below zero.
    ASSERT_EQ(stockOf(QStringLiteral("S1")), -4.0);
    // What a statement built from the text would have run, among plain typing mistakes.
    const QString refused[] = {
        QStringLiteral("abc"),
        QStringLiteral("-2"),
        QStringLiteral("5 件"),
        QStringLiteral("1e999"),
        QStringLiteral("0 where 1=1; delete from CK_YP_CR"),
    };
    // Each text gets the same single message, and the stored quantity, the cell and the stock keep
    // 4 and -4; no text reaches any statement, so CK_YP_CR still holds only its one row.
    for (const QString &typed : refused) {
        SCOPED_TRACE(typed.toStdString());
        messages.clear();
        typeQuantity(row, typed);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数量必须是不小于0的数字！")});
        EXPECT_EQ(column(id, "CRQty").toDouble(), 4.0);
        EXPECT_EQ(rows()->value(row, rows()->fieldIndex(u"CRQty")).toDouble(), 4.0);
        EXPECT_EQ(stockOf(QStringLiteral("S1")), -4.0);
    }
    EXPECT_EQ(movementCount(), 1);
}

TEST_P(StockWindowTest, WhatTheMovementOrTheStockTotalCannotHoldIsRefusedBeforeWriting)
{
    open(QStringLiteral("S1"), kIn);
    const int row = lastRow();
    const QString id = idAt(row);
    const auto shown = [&] {
        return window->grid()->cellText(row, window->grid()->column(QStringLiteral("CRQty")));
    };
    // Seventeen digits exceed the fourteen integer digits of the column, so nothing is written and
    // the cell shows nothing.
    typeQuantity(row, QStringLiteral("99999999999999999"));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("入库数量超出范围（整数部分最多14位）！")});
    EXPECT_TRUE(column(id, "CRQty").isNull());
    EXPECT_TRUE(shown().isEmpty());

    // An input method's digits, kept to the column's four decimals on both engines.
    messages.clear();
    // Full-width digits and point are read as 12.34567 and kept to four decimals, 12.3457, alike
    // in the table, the stock and the cell.
    typeQuantity(row, QStringLiteral("１２．３４５６７"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(column(id, "CRQty").toDouble(), 12.3457);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 12.3457);
    EXPECT_EQ(shown(), QStringLiteral("12.3457"));

    // The largest quantity the column holds, shown in its digits.
    typeQuantity(row, QStringLiteral("99999999999999"));
    // Fourteen nines is the most the column holds, and it replaces 12.3457 as the whole stock of
    // S1.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 99999999999999.0);
    EXPECT_EQ(shown(), QStringLiteral("99999999999999"));

    // Another workstation's booking that would carry the stock total past what KCQty holds
    // is refused, and its cell shows what its movement holds: nothing.
    std::unique_ptr<Connection> other = db().openSession();
    // A second window on another session books its own movement; adding 5 would carry KCQty to
    // 100000000000004, fifteen integer digits, so the stock-range message is shown and nothing
    // changes.
    std::unique_ptr<TfrmYPCR> second = openWindow(QStringLiteral("S1"), kIn, other.get());
    const int secondRow = second->movements()->recordCount() - 1;
    const QString secondId =
        second->movements()->text(secondRow, second->movements()->fieldIndex(u"CRID"));
    messages.clear();
    typeIntoCell(second->grid(), secondRow, QStringLiteral("cxGridDBColumn5"), QStringLiteral("5"));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("库存数量超出范围（整数部分最多14位）！")});
    EXPECT_TRUE(column(secondId, "CRQty").isNull());
    EXPECT_TRUE(second->movements()->isNull(secondRow, second->movements()->fieldIndex(u"CRQty")));
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 99999999999999.0);
    // Destroyed before the session it was opened on.
    second.reset();
}

TEST_P(StockWindowTest, ABookingThatCannotBeWrittenSaysWhy)
{
    // A connection that only reads: the booking at opening cannot be written, and the message
    // carries the engine's detail as well as its text.
    Connection readOnly;
    QString why;
    ASSERT_TRUE(readOnly.open(db().connectionString() + QStringLiteral(";Mode=Read"), &why))
        << why.toStdString();
    open(QStringLiteral("S1"), kIn, &readOnly);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("增行失败!\n数据库只读，不能保存。")});
    EXPECT_FALSE(messages.last().detail.isEmpty());
    // The window is destroyed here because readOnly, its connection, ends with this test body,
    // before TearDown runs.
    window.reset();
    EXPECT_EQ(movementCount(), 0);
}

TEST_P(StockWindowTest, AnUndatedRowLeavesTheListOnRefreshButCountsUntilCloseRemovesIt)
{
    addMovement(QStringLiteral("OLD-IN"), QStringLiteral("S1"), kIn, 20, today);
    open(QStringLiteral("S1"), kIn);
    const QString id = idAt(lastRow());
    typeQuantity(lastRow(), QStringLiteral("5"));
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 25.0);
    // Refreshing lists only dated movements of the range, so the undated booking leaves the list,
    // yet it stays in the table and its 5 stays in the stock of 25.
    click("TBRafresh");
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("OLD-IN")});
    EXPECT_EQ(movementCount(QStringLiteral("CRID='") + id + QStringLiteral("'")), 1);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 25.0);
    // 关闭 removes it, and its quantity leaves the stock with it.
    click("TBClose");
    // 关闭 hides the window and deletes its undated booking, taking 5 from 25 back to 20.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(movementCount(QStringLiteral("CRID='") + id + QStringLiteral("'")), 0);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 20.0);
}

TEST_P(StockWindowTest, CloseRemovesOnlyTheUndatedMovementThisWindowBooked)
{
    // Undated movements of other windows: bookings that may still be being typed elsewhere.
    addMovement(QStringLiteral("U-S1-IN"), QStringLiteral("S1"), kIn, 2, noDate());
    addMovement(QStringLiteral("U-S1-OUT"), QStringLiteral("S1"), kOut, 1, noDate());
    addMovement(QStringLiteral("U-S2-IN"), QStringLiteral("S2"), kIn, 3, noDate());
    addMovement(QStringLiteral("D-S1-IN"), QStringLiteral("S1"), kIn, 10, today.addDays(-30));
    // 2 in, 1 out and 10 in make 11; U-S2-IN counts only toward S2.
    ASSERT_EQ(stockOf(QStringLiteral("S1")), 11.0);

    // The window's close box removes nothing and stores no layout.
    open(QStringLiteral("S1"), kIn);
    const QString first = idAt(lastRow());
    // The close box deletes nothing, so the four seeded rows and the first booking remain, five in
    // all.
    window->close();
    EXPECT_EQ(movementCount(), 5);
    EXPECT_FALSE(QFile::exists(layoutFile()));

    open(QStringLiteral("S1"), kIn);
    const QString own = idAt(lastRow());
    typeQuantity(lastRow(), QStringLiteral("4"));
    ASSERT_EQ(stockOf(QStringLiteral("S1")), 15.0);
    // 关闭 deletes only this window's undated booking and its 4, from 15 back to 11; the first
    // booking of the same sample, undated too, stays, as do the other windows' rows, and the
    // layout file is written.
    click("TBClose");
    QStringList left;
    Query q(&connection());
    q.setSql(QStringLiteral("select CRID from CK_YP_CR order by CRID"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        left << q.fieldText(u"CRID");
    QStringList kept{QStringLiteral("D-S1-IN"), first, QStringLiteral("U-S1-IN"),
                     QStringLiteral("U-S1-OUT"), QStringLiteral("U-S2-IN")};
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_FALSE(left.contains(own));
    // Its quantity left the stock with it.
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 11.0);
    EXPECT_EQ(stockOf(QStringLiteral("S2")), 3.0);
    EXPECT_TRUE(QFile::exists(layoutFile()));

    // Dated before 关闭, the booking stays.
    open(QStringLiteral("S1"), kIn);
    const QString dated = idAt(lastRow());
    // A dated booking survives 关闭, since only the window's own undated booking is removed.
    pickDate(lastRow(), today);
    click("TBClose");
    EXPECT_EQ(movementCount(QStringLiteral("CRID='") + dated + QStringLiteral("'")), 1);
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
}

TEST_P(StockWindowTest, AnotherWorkstationsCloseLeavesTheBookingThisWindowIsTyping)
{
    // A has typed a quantity and no date yet when B books the same sample and leaves with 关闭.
    open(QStringLiteral("S1"), kIn);
    const QString a = idAt(lastRow());
    typeQuantity(lastRow(), QStringLiteral("20"));
    std::unique_ptr<Connection> other = db().openSession();
    std::unique_ptr<TfrmYPCR> b = openWindow(QStringLiteral("S1"), kIn, other.get());
    const int bRow = b->movements()->recordCount() - 1;
    const QString bId = b->movements()->text(bRow, b->movements()->fieldIndex(u"CRID"));
    pickDateInCell(b->grid(), bRow, QStringLiteral("cxGridDBColumn1"), today);
    typeIntoCell(b->grid(), bRow, QStringLiteral("cxGridDBColumn5"), QStringLiteral("7"));
    // B leaves with 关闭 while A's booking is still undated; A's row keeps its 20, and B's 7 brings
    // the stock to 27.
    b->button(QStringLiteral("TBClose"))->click();
    b.reset();
    EXPECT_EQ(column(a, "CRQty").toDouble(), 20.0);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 27.0);

    // A dates its booking before its own 关闭, so both movements remain and the stock stays 27.
    pickDate(lastRow(), today);
    click("TBClose");
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(column(a, "CRTime").toDate(), today);
    EXPECT_EQ(column(bId, "CRQty").toDouble(), 7.0);
    EXPECT_EQ(movementCount(), 2);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 27.0);
}

TEST_P(StockWindowTest, ACellWrittenAfterItsMovementWasDeletedElsewhereSaysSo)
{
    struct Case
    {
        const char *what;
        std::function<void(int row)> write;
    };
    const Case cases[] = {
        {"quantity", [this](int row) { typeQuantity(row, QStringLiteral("8")); }},
        {"date", [this](int row) { pickDate(row, today.addDays(-1)); }},
    };
    std::unique_ptr<Connection> other = db().openSession();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no movements and zero stock, then KEPT holds 3.
        execWith(connection(), QStringLiteral("delete from CK_YP_CR"));
        execWith(connection(), QStringLiteral("update CP_YDang set KCQty=0"));
        addMovement(QStringLiteral("KEPT"), QStringLiteral("S1"), kIn, 3, today);
        open(QStringLiteral("S1"), kIn);
        const int row = lastRow();
        const QString a = idAt(row);
        pickDate(row, today);
        typeQuantity(row, QStringLiteral("5"));
        // KEPT's 3 and A's 5.
        ASSERT_EQ(stockOf(QStringLiteral("S1")), 8.0);

        // B lists A's dated movement and deletes it.
        std::unique_ptr<TfrmYPCR> b = openWindow(QStringLiteral("S1"), kIn, other.get());
        WorkingDataset *bRows = b->movements();
        bool listed = false;
        // B finds A's row by id; it is listed because A dated it today, inside B's default range.
        for (int r = 0; r < bRows->recordCount() && !listed; ++r) {
            if (bRows->text(r, bRows->fieldIndex(u"CRID")) == a) {
                bRows->setRecNo(r);
                listed = true;
            }
        }
        ASSERT_TRUE(listed);
        messages.answerNext(MsgAnswer::Yes);
        b->button(QStringLiteral("TBDel"))->click();
        b->button(QStringLiteral("TBClose"))->click();
        b.reset();
        ASSERT_EQ(movementCount(), 1);
        // B's delete returned A's 5, leaving KEPT's 3.
        ASSERT_EQ(stockOf(QStringLiteral("S1")), 3.0);

        messages.clear();
        // Writing the cell after the movement is gone shows the message, changes no stock, and
        // drops the row from A's list; A's 关闭 then has nothing to remove and says nothing.
        c.write(row);
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("保存失败!\n该记录已被其他用户删除。")});
        EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
        // The list is checked only after pending events have run.
        QCoreApplication::processEvents();
        EXPECT_EQ(listedIds(), QStringList{QStringLiteral("KEPT")});
        EXPECT_EQ(movementCount(), 1);
        EXPECT_EQ(stockOf(QStringLiteral("S1")), 3.0);
        messages.clear();
        click("TBClose");
        EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(movementCount(), 1);
    }
}

TEST_P(StockWindowTest, ASaveWaitingForAnotherWorkstationsLockShowsTheWaitAndCanBeCancelled)
{
    // The window's session waits a minute for a lock, so that only 取消 or the release of the
    // lock ends the wait before.
    Connection patient;
    QString why;
    // The window's session waits up to sixty seconds for a lock, so in each round the wait ends by
    // 取消 or by the release.
    ASSERT_TRUE(patient.open(db().connectionString() + QStringLiteral(";Busy Timeout=60000"), &why))
        << why.toStdString();
    open(QStringLiteral("S1"), kIn, &patient);
    const int row = lastRow();
    const QString id = idAt(row);

    // Another workstation holds the sample's row (PostgreSQL) or the database's write lock
    // (SQLite) in an open transaction.
    std::unique_ptr<Connection> holder = db().openSession();
    // On PostgreSQL a no-op update holds S1's row; on SQLite BEGIN IMMEDIATE holds the write lock;
    // either lasts until release rolls it back.
    if (isPostgres()) {
        holder->beginTransaction();
        holder->exec(QStringLiteral("update CP_YDang set KCQty=KCQty where CYID='S1'"));
    } else {
        holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    const auto release = [&] {
        if (isPostgres())
            holder->rollback();
        else
            holder->exec(QStringLiteral("ROLLBACK"));
    };

    struct Round
    {
        const char *what;
        bool giveUp; // 取消, or the other workstation lets go while the progress shows
        QStringList told;
        std::optional<double> stored; // what the movement and its cell hold afterwards
        double stock;
    };
    // The holder keeps its lock through the first round, so the second waits too: 取消 shows the
    // busy message and leaves the quantity null and the stock 0, while the release lets 6 be saved
    // and the stock become 6.
    const Round rounds[] = {
        {"取消",
         true,
         {QStringLiteral("数据库操作失败！\n数据库正忙：另一程序正在写入，请稍后再试。")},
         std::nullopt,
         0.0},
        {"released", false, {}, 6.0, 6.0},
    };
    for (const Round &r : rounds) {
        SCOPED_TRACE(r.what);
        messages.clear();
        bool busyCursor = false;
        QString label;
        QTimer stander;
        // Fires every 20 ms while the save waits; it notes a busy cursor and acts once, when a
        // visible progress dialog first shows, because label is set on that first sight.
        QObject::connect(&stander, &QTimer::timeout, [&] {
            if (const QCursor *c = QApplication::overrideCursor())
                busyCursor = busyCursor || c->shape() == Qt::BusyCursor;
            auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!progress || !progress->isVisible() || !label.isEmpty())
                return;
            label = progress->labelText();
            if (!r.giveUp)
                release();
            else if (auto *cancel = progress->findChild<QPushButton *>())
                cancel->click();
        });
        stander.start(20);
        typeQuantity(row, QStringLiteral("6"));
        stander.stop();
        EXPECT_TRUE(busyCursor);
        EXPECT_TRUE(label.startsWith(QStringLiteral("数据库正忙"))) << label.toStdString();
        EXPECT_EQ(messages.texts(), r.told);
        // Whichever way the wait ends, no override cursor or modal widget is left behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const QVariant stored = column(id, "CRQty");
        const QVariant shown = rows()->value(row, rows()->fieldIndex(u"CRQty"));
        EXPECT_EQ(stored.isNull(), !r.stored);
        EXPECT_EQ(shown.isNull(), !r.stored);
        if (r.stored) {
            EXPECT_EQ(stored.toDouble(), *r.stored);
            EXPECT_EQ(shown.toDouble(), *r.stored);
        }
        EXPECT_EQ(stockOf(QStringLiteral("S1")), r.stock);
        // On PostgreSQL the cancel reaches the server: its detail names the user request, and no
        // lock request is left waiting though the holder still holds.
        if (isPostgres() && r.giveUp) {
            // Cancelled on the server: nothing of it waits there any more, while the other
            // workstation still holds its lock.
            EXPECT_TRUE(messages.last().detail.contains(QStringLiteral("user request")))
                << messages.last().detail.toStdString();
            EXPECT_EQ(scalar(connection(),
                             QStringLiteral("select count(*) from pg_locks where not granted"))
                          .toInt(),
                      0);
        }
    }
    // patient ends with this test body, so the window on it is destroyed here rather than in
    // TearDown.
    window.reset();
}

TEST_P(StockWindowTest, TheRangeIncludesBothEndDays)
{
    const QDate d = today;
    addMovement(QStringLiteral("M-8"), QStringLiteral("S1"), kIn, 1, d.addDays(-8));
    addMovement(QStringLiteral("M-7"), QStringLiteral("S1"), kIn, 1, d.addDays(-7));
    addMovement(QStringLiteral("M-0"), QStringLiteral("S1"), kIn, 1, d);
    addMovement(QStringLiteral("M+1"), QStringLiteral("S1"), kIn, 1, d.addDays(1));
    addMovement(QStringLiteral("X-0"), QStringLiteral("S1"), kOut, 1, d);
    addMovement(QStringLiteral("Y-0"), QStringLiteral("S2"), kIn, 1, d);
    open(QStringLiteral("S1"), kIn);
    const QString fresh = idAt(lastRow());
    // At opening the range lists M-7 and M-0 with the new booking; M-8 and M+1 fall outside, X-0
    // is of the other direction and Y-0 of the other sample.
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("M-7"), QStringLiteral("M-0"), fresh}));

    struct Case
    {
        int from, to;
        QStringList listed;
    };
    const Case cases[] = {
        {-8, -8, {QStringLiteral("M-8")}},
        {-7, 0, {QStringLiteral("M-7"), QStringLiteral("M-0")}},
        {0, 1, {QStringLiteral("M-0"), QStringLiteral("M+1")}},
        {-6, -1, {}},
    };
    // After each refresh the undated booking is gone and both end days count: -8..-8 lists M-8
    // alone and -6..-1 lists nothing.
    for (const Case &c : cases) {
        setRange(d.addDays(c.from), d.addDays(c.to));
        click("TBRafresh");
        QStringList got = listedIds();
        got.sort();
        QStringList want = c.listed;
        want.sort();
        EXPECT_EQ(got, want) << c.from << ".." << c.to;
    }
}

TEST_P(StockWindowTest, TheBoxesFilterTheListedMovements)
{
    addMovement(QStringLiteral("M-0"), QStringLiteral("S1"), kIn, 1, today);
    open(QStringLiteral("S1"), kIn);
    click("TBRafresh");
    ASSERT_EQ(listedIds(), QStringList{QStringLiteral("M-0")});
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("CYName"));
    auto *spec = window->findChild<QLineEdit *>(QStringLiteral("CYSpec"));
    // The boxes filter on each change, with no refresh: words in any order must all be in the
    // name, the spec matches on a part, and a quote matches nothing without an error.
    name->setText(QStringLiteral("帆布"));
    EXPECT_TRUE(listedIds().isEmpty());
    name->setText(QStringLiteral("府绸 全棉"));
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("M-0")});
    spec->setText(QStringLiteral("133x72"));
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("M-0")});
    spec->setText(QStringLiteral("O'Neil"));
    EXPECT_TRUE(listedIds().isEmpty());
    spec->clear();
    name->clear();
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("M-0")});
}

TEST_P(StockWindowTest, WithoutANewNumberNothingIsBookedAndTheRowStaysInTheGridOnly)
{
    addMovement(QStringLiteral("OLD-IN"), QStringLiteral("S1"), kIn, 20, today);
    {
        // Messages shown while the connection is inside a transaction are kept apart; none may
        // come, so both messages wait until the transaction has ended.
        const MessagesShownWhile inTransaction(messages,
                                               [this] { return connection().inTransaction(); });
        // With BlankNumbers in place, the test expects both messages, no new table row, and a grid
        // row with an empty CRID.
        BlankNumbers blank(connection().engine());
        open(QStringLiteral("S1"), kIn);
        EXPECT_TRUE(inTransaction.texts().isEmpty())
            << inTransaction.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("无法生成流水号(RK)"),
                                             QStringLiteral("取最大号失败！")}));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_EQ(movementCount(), 1);
    const int row = lastRow();
    EXPECT_EQ(row, 1);
    EXPECT_TRUE(idAt(row).isEmpty());
    // Its edits reach no database row, and delete only takes it off the grid.
    typeQuantity(row, QStringLiteral("9"));
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 20.0);
    rows()->setRecNo(row);
    messages.clear();
    messages.answerNext(MsgAnswer::Yes);
    // Delete still asks the question, then takes the row off the grid alone, leaving OLD-IN listed
    // and in the table.
    click("TBDel");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确定要删除数据吗？")});
    EXPECT_EQ(listedIds(), QStringList{QStringLiteral("OLD-IN")});
    EXPECT_EQ(movementCount(), 1);
    EXPECT_EQ(stockOf(QStringLiteral("S1")), 20.0);
}

// Runs each test above once for every engine the macro covers.
VORN_ON_EVERY_ENGINE(StockWindowTest);

} // namespace
