// The item dictionary dialog driven through its real widgets, on every engine.
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "reference/TfrmZDYHelp.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Besides the YPName header and its three items, SY0009 gives the name 全棉府绸 to a Color item. The
// delete and duplicate tests rely on it to show that a kind's checks and deletes stop at that
// kind.
class ItemDictionaryTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral(
            "insert into KH_ZDY (ZdyNo,ZdyName,Type,Note,OrderNo,ZdyFlag,HelpType,valid) values "
            "('YPName','样品名称','Main',NULL,NULL,NULL,NULL,NULL),"
            "('SY0001','全棉府绸','YPName','常用',1,0,'A','Y'),"
            "('SY0002','长绒棉','YPName',NULL,2,1,'B','Y'),"
            "('SY0003','涤棉弹力布','YPName','出口',3,0,NULL,'Y'),"
            "('SY0009','全棉府绸','Color',NULL,NULL,NULL,NULL,'Y')"));
    }
    void TearDown() override
    {
        dialog.reset();
        DatabaseTest::TearDown();
    }

    // Each call replaces the dialog with a fresh one, so the list is fetched again. The title is
    // padded with blanks, and the first test expects the window title without them.
    void open(const QString &kind = QStringLiteral("YPName"))
    {
        dialog = std::make_unique<TfrmZDYHelp>(nullptr, ownConnection());
        dialog->FItemType = kind;
        dialog->FItemTitle = QStringLiteral(" 样品名称 ");
        dialog->show();
    }
    void exec(const QString &sql)
    {
        Query q(&connection());
        q.setSql(sql);
        q.execSql();
    }
    // Gives the first column of every row as text. Counts come back as strings, such as "5".
    QStringList column(const QString &sql)
    {
        Query q(&connection());
        q.setSql(sql);
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.text(r, 0);
        return out;
    }
    // The names are sorted before they are compared, so a test does not depend on the order in
    // which the dataset lists them.
    QStringList listed(const char *field = "ZdyName")
    {
        WorkingDataset *cds = dialog->ClientDataSet1;
        QStringList out;
        const int col = cds->fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < cds->recordCount(); ++r)
            out << cds->text(r, col);
        out.sort();
        return out;
    }
    // Clears the box, then inserts the text, so the search box holds only the new words.
    void search(const QString &text)
    {
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("ZDYName"));
        box->clear();
        box->insert(text);
    }
    QToolButton *button(const char *name)
    {
        return dialog->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    int rowOf(const QString &name)
    {
        WorkingDataset *cds = dialog->ClientDataSet1;
        const int col = cds->fieldIndex(u"ZdyName");
        for (int r = 0; r < cds->recordCount(); ++r)
            if (cds->text(r, col) == name)
                return r;
        return -1;
    }
    // Types into a cell through its editor and commits it, as a user leaving the cell does.
    void typeIntoCell(int row, const char *columnName, const QString &text)
    {
        DataGrid *grid = dialog->grid();
        GridColumn *col = grid->column(QString::fromLatin1(columnName));
        ASSERT_NE(col, nullptr);
        // The column is made visible first, so that its cell can be reached and edited in the
        // view.
        col->setVisible(true);
        const QModelIndex idx = grid->viewIndex(row, col);
        ASSERT_TRUE(idx.isValid());
        // Editors closed before are deleted later; they must not be taken for the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->view()->setCurrentIndex(idx);
        grid->view()->edit(idx);
        QLineEdit *editor = nullptr;
        // The last visible line edit inside the viewport is taken as the editor for this cell.
        for (auto *e : grid->view()->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr) << "no editor for " << columnName;
        editor->setText(text);
        // postEdit commits the typed text the way leaving the cell does, which is what triggers
        // the save under test.
        grid->postEdit();
    }

    // The dialog opens a connection of its own with the session's connection string.
    ModuleContext ownConnection()
    {
        // The string has to be set before over(nullptr) builds the context, or the dialog would
        // open with no database.
        session.session.connectionString = db().connectionString();
        return session.over(nullptr);
    }
    TestContext session;
    std::unique_ptr<TfrmZDYHelp> dialog;
    MessageRecorder messages;
};

// The search matches the name, the note and the initials of the name, with the initials in any
// case and at any position. A quote gives an empty list without an error, and a search of blanks
// lists the whole kind.
TEST_P(ItemDictionaryTest, ListsTheKindAndSearchesNameNoteAndInitials)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("样品名称"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("全棉府绸"), QStringLiteral("涤棉弹力布"),
                                     QStringLiteral("长绒棉")}));
    struct Case
    {
        QString text;
        QStringList names;
    };
    const QList<Case> cases{
        {QStringLiteral("QMFC"), {QStringLiteral("全棉府绸")}},
        {QStringLiteral("crm"), {QStringLiteral("长绒棉")}},     // initials without regard to case
        {QStringLiteral("TLB"), {QStringLiteral("涤棉弹力布")}}, // anywhere in the initials
        {QStringLiteral("棉"),
         {QStringLiteral("全棉府绸"), QStringLiteral("涤棉弹力布"), QStringLiteral("长绒棉")}},
        {QStringLiteral("出口"), {QStringLiteral("涤棉弹力布")}}, // the note
        {QStringLiteral("O'Neil"), {}},
        {QStringLiteral("  "),
         {QStringLiteral("全棉府绸"), QStringLiteral("涤棉弹力布"), QStringLiteral("长绒棉")}},
    };
    for (const Case &c : cases) {
        search(c.text);
        EXPECT_EQ(listed(), c.names) << c.text.toStdString();
    }
    // No message at all, so the search holding a quote caused no database error.
    EXPECT_TRUE(messages.empty());
}

TEST_P(ItemDictionaryTest, PicksByDoubleClickOnlyWhileBrowsing)
{
    open();
    DataGrid *grid = dialog->grid();
    int picked = 0;
    QObject::connect(dialog.get(), &QDialog::accepted, [&] { ++picked; });
    // The double-click targets the first row's name cell, whose centre the lambda below computes.
    const QModelIndex idx = grid->viewIndex(0, grid->column(QStringLiteral("V1Name")));
    const auto doubleClick = [&] {
        // QTest's double-click alone does not count as one for an item view that was never
        // pressed; a user's double-click starts with a click anyway.
        const QPoint at = grid->view()->visualRect(idx).center();
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
    };
    // While browsing, a double-click accepts the dialog once.
    doubleClick();
    EXPECT_EQ(picked, 1);

    // Accepting hid the dialog, so it is shown again before the edit-mode check.
    dialog->show();
    button("TBEdit")->click();
    // In edit mode, a double-click enters the cell instead, and the accepted count stays at 1.
    doubleClick();
    EXPECT_EQ(picked, 1);

    // 选择 picks whatever row is current, even a blank one.
    button("TBAdd")->click();
    button("ToolButton1")->click();
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The header row is deleted first, so saving the new item must write it again.
TEST_P(ItemDictionaryTest, ANewItemComesWithTheKindsHeaderRowInOneTransaction)
{
    exec(QStringLiteral("delete from KH_ZDY where ZdyNo='YPName'"));
    open();
    button("TBAdd")->click();
    ASSERT_EQ(dialog->ClientDataSet1->recordCount(), 9); // always six blank rows
    // Three items plus six blanks make nine rows, so row 3 is the first blank one. The padded name
    // is stored trimmed, as "O'Neil 府绸".
    typeIntoCell(3, "V1Name", QStringLiteral("  O'Neil 府绸 "));
    EXPECT_TRUE(messages.empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QStringList header =
        column(QStringLiteral("select ZdyName from KH_ZDY where ZdyNo='YPName' and Type='Main'"));
    EXPECT_EQ(header, QStringList{QStringLiteral("样品名称")});
    const QStringList no = column(QStringLiteral(
        "select ZdyNo from KH_ZDY where ZdyName='O''Neil 府绸' and Type='YPName' and valid='Y'"));
    ASSERT_EQ(no.size(), 1);
    EXPECT_TRUE(no[0].startsWith(QStringLiteral("SY")));
    dialog->ClientDataSet1->setRecNo(3);
    // The dataset row takes up the number the database gave, so later column edits on it address
    // that item.
    EXPECT_EQ(dialog->ClientDataSet1->fieldText(u"ZDYNo"), no[0]);
    // Found again, once the list is fetched anew, by a search holding the quote.
    open();
    search(QStringLiteral("O'Neil"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("O'Neil 府绸")});
}

// The name check runs only within the kind, and the number of the row being edited decides whether
// the name counts as its own.
TEST_P(ItemDictionaryTest, RefusesDuplicateNamesWithinTheKind)
{
    open();
    button("TBAdd")->click();
    // A blank row given a name the kind has: refused, nothing written, the name stays typed.
    typeIntoCell(3, "V1Name", QStringLiteral("长绒棉"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名称重复！")});
    // The five seeded rows remain, so the refused name wrote nothing.
    EXPECT_EQ(column(QStringLiteral("select count(*) from KH_ZDY")),
              QStringList{QStringLiteral("5")});
    dialog->ClientDataSet1->setRecNo(3);
    EXPECT_EQ(dialog->ClientDataSet1->fieldText(u"ZdyName"), QStringLiteral("长绒棉"));
    EXPECT_TRUE(dialog->ClientDataSet1->fieldText(u"ZdyNo").isEmpty());

    // The same name typed again on the row that holds it is accepted under the same number.
    messages.clear();
    // (A trailing blank makes the edit a change; the name saved is trimmed.)
    typeIntoCell(rowOf(QStringLiteral("全棉府绸")), "V1Name", QStringLiteral("全棉府绸 "));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(column(QStringLiteral("select ZdyNo from KH_ZDY where ZdyName='全棉府绸' and "
                                    "Type='YPName'")),
              QStringList{QStringLiteral("SY0001")});

    // A name held by two rows of the kind is refused on either of them.
    exec(QStringLiteral("update KH_ZDY set ZdyName='长绒棉' where ZdyNo='SY0003'"));
    messages.clear();
    // SY0002 and SY0003 now share a name. A row that retypes its own name is still refused,
    // because the other row holds the same name.
    typeIntoCell(rowOf(QStringLiteral("长绒棉")), "V1Name", QStringLiteral("长绒棉 "));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名称重复！")});
}

// A rename changes only ZdyName. ZdyFlag must come back as 0, not null, and a name of blanks is
// not saved at all.
TEST_P(ItemDictionaryTest, ARenameKeepsTheItemsOtherColumns)
{
    open();
    button("TBEdit")->click();
    typeIntoCell(rowOf(QStringLiteral("全棉府绸")), "V1Name", QStringLiteral("精梳全棉府绸"));
    EXPECT_TRUE(messages.empty());
    Query q(&connection());
    q.setSql(QStringLiteral("select * from KH_ZDY where ZdyNo='SY0001'"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldText(u"ZdyName"), QStringLiteral("精梳全棉府绸"));
    EXPECT_DOUBLE_EQ(q.fieldValue(u"OrderNo").toDouble(), 1.0);
    EXPECT_EQ(q.fieldValue(u"ZdyFlag").toInt(), 0);
    EXPECT_FALSE(q.fieldIsNull(u"ZdyFlag"));
    EXPECT_EQ(q.fieldText(u"HelpType"), QStringLiteral("A"));
    EXPECT_EQ(q.fieldText(u"Note"), QStringLiteral("常用"));
    EXPECT_EQ(q.fieldText(u"Type"), QStringLiteral("YPName"));

    // A name cleared to blank is not saved.
    typeIntoCell(rowOf(QStringLiteral("长绒棉")), "V1Name", QStringLiteral("   "));
    EXPECT_EQ(column(QStringLiteral("select ZdyName from KH_ZDY where ZdyNo='SY0002'")),
              QStringList{QStringLiteral("长绒棉")});
}

// Each committed cell is written at once, with no separate save button. Clearing a cell stores
// zero, even in the text columns Note and HelpType.
TEST_P(ItemDictionaryTest, ColumnEditsAreWrittenAtOnceAndClearedCellsStoreZero)
{
    open();
    button("TBEdit")->click();
    const int row = rowOf(QStringLiteral("长绒棉"));
    typeIntoCell(row, "V1OrderNo", QStringLiteral("12.5"));
    typeIntoCell(row, "V1Note", QStringLiteral("it's 备注"));
    typeIntoCell(row, "V1ZdyFlag", QStringLiteral("7"));
    typeIntoCell(row, "V1HelpType", QStringLiteral("类"));
    EXPECT_TRUE(messages.empty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const auto read = [&] {
        Query q(&connection());
        q.setSql(QStringLiteral("select * from KH_ZDY where ZdyNo='SY0002'"));
        q.open();
        return QStringList{q.fieldText(u"OrderNo"), q.fieldText(u"Note"), q.fieldText(u"ZdyFlag"),
                           q.fieldText(u"HelpType")};
    };
    EXPECT_EQ(read(), (QStringList{QStringLiteral("12.5"), QStringLiteral("it's 备注"),
                                   QStringLiteral("7"), QStringLiteral("类")}));
    // Clearing all four cells gives a "0" in each, as the next check shows.
    for (const char *col : {"V1OrderNo", "V1Note", "V1ZdyFlag", "V1HelpType"})
        typeIntoCell(row, col, QString());
    EXPECT_EQ(read(), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                   QStringLiteral("0")}));

    // A flag that is not an integer is refused, with a message, and nothing is written.
    typeIntoCell(row, "V1ZdyFlag", QStringLiteral("abc"));
    ASSERT_EQ(messages.shown().size(), 1);
    // (PostgreSQL names the field in lower case.)
    EXPECT_EQ(messages.last().text.toLower(),
              QStringLiteral("'abc' 不是有效的整数（字段 zdyflag）"));
    // The rejected "abc" leaves the flag at the 0 stored by the clear.
    EXPECT_EQ(read()[2], QStringLiteral("0"));

    // A column edit on a row without a name asks for the name first.
    messages.clear();
    button("TBAdd")->click();
    // After TBAdd, the last row is a blank one with no name and no number, so any column edit on
    // it is refused until a name is given.
    typeIntoCell(dialog->ClientDataSet1->recordCount() - 1, "V1Note", QStringLiteral("x"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名称不能为空!")});
}

// A blank row is deleted without a question. A saved row is deleted only after the user answers
// the question with Ok, and only within its kind.
TEST_P(ItemDictionaryTest, DeletesBlankRowsAtOnceAndSavedRowsAfterAsking)
{
    open();
    button("TBAdd")->click();
    WorkingDataset *cds = dialog->ClientDataSet1;
    // The last row is one of the blanks that TBAdd added.
    cds->setRecNo(cds->recordCount() - 1);
    button("TBDel")->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(cds->recordCount(), 8);

    cds->setRecNo(rowOf(QStringLiteral("全棉府绸")));
    // answerNext queues the answer for the next message. Cancel keeps the row, so the count stays
    // at 8.
    messages.answerNext(MsgAnswer::Cancel);
    button("TBDel")->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("确定要删除吗?"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(cds->recordCount(), 8);

    messages.answerNext(MsgAnswer::Ok);
    button("TBDel")->click();
    // Ok removes the row, taking the count from 8 to 7.
    EXPECT_EQ(cds->recordCount(), 7);
    // Only within the kind: the colour of the same name stays.
    EXPECT_EQ(column(QStringLiteral("select Type from KH_ZDY where ZdyName='全棉府绸'")),
              QStringList{QStringLiteral("Color")});
}

// FViewOnly hides the add, delete and edit buttons but leaves the select button. FShowNote shows
// the note column, while the order number and code columns stay hidden.
TEST_P(ItemDictionaryTest, ViewOnlyHidesMaintenanceAndInputsDecideTheColumns)
{
    dialog = std::make_unique<TfrmZDYHelp>(nullptr, ownConnection());
    dialog->FItemType = QStringLiteral("YPName");
    dialog->FViewOnly = true;
    dialog->FShowNote = true;
    dialog->show();
    for (const char *name : {"TBAdd", "TBDel", "TBEdit"})
        EXPECT_FALSE(button(name)->isVisible()) << name;
    EXPECT_TRUE(button("ToolButton1")->isVisible());
    EXPECT_TRUE(dialog->grid()->column(QStringLiteral("V1Note"))->isVisible());
    EXPECT_FALSE(dialog->grid()->column(QStringLiteral("V1OrderNo"))->isVisible());
    EXPECT_FALSE(dialog->grid()->column(QStringLiteral("V1Code"))->isVisible());
}

VORN_ON_EVERY_ENGINE(ItemDictionaryTest);

} // namespace
