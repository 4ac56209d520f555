// What the item dictionary's cells show after a save: only what the database holds. Numbers
// are read once against their column, texts are held to their column's length; on every
// engine alike.
#include "GridDriver.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "reference/CategoryStore.h"
#include "reference/ItemDictionaryStore.h"
#include "reference/TfrmZDYHelp.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Each test starts with the item dictionary dialog open on the YPName kind and already in edit
// mode. The database holds the kind's header row and two items. The dialog reads and writes
// through a connection of its own, opened from the session's connection string, while the helpers
// below read back through the fixture's connection().
class DictionaryCellValuesTest : public DatabaseTest
{
protected:
    // The header row has Type 'Main' and the kind as its ZdyNo. SY0002 is seeded with ZdyFlag 3
    // and OrderNo 2, the values the refused-number test expects to find untouched after all its
    // cases.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the engine is skipped, nothing is seeded and no dialog is made; TearDown then
        // resets an empty pointer.
        if (IsSkipped())
            return;
        exec(QStringLiteral(
            "insert into KH_ZDY (ZdyNo,ZdyName,Type,Note,OrderNo,ZdyFlag,HelpType,valid) values "
            "('YPName','样品名称','Main',NULL,NULL,NULL,NULL,NULL),"
            "('SY0001','全棉府绸','YPName','常用',1,0,'A','Y'),"
            "('SY0002','长绒棉','YPName',NULL,2,3,'B','Y')"));
        session.session.connectionString = db().connectionString();
        // Passing nullptr as the connection makes the dialog open its own from the string set just
        // above, so that string must be set first.
        dialog = std::make_unique<TfrmZDYHelp>(nullptr, session.over(nullptr));
        dialog->FItemType = QStringLiteral("YPName");
        dialog->FItemTitle = QStringLiteral("样品名称");
        dialog->show();
        // Edit mode is entered here once, so every test in this fixture types into cells of a
        // dialog that is already editing.
        dialog->findChild<QToolButton *>(QStringLiteral("TBEdit"))->click();
    }
    void TearDown() override
    {
        // The dialog goes first, so whatever it holds is released before the base class tears the
        // test database down.
        dialog.reset();
        DatabaseTest::TearDown();
    }
    void exec(const QString &sql)
    {
        Query q(&connection());
        q.setSql(sql);
        q.execSql();
    }
    // The column name is pasted into the SQL, so only the fixed names the tests pass belong here;
    // the item number is bound. A missing row gives an invalid QVariant, which never compares
    // equal to a stored value.
    QVariant stored(const QString &column, const QString &no = QStringLiteral("SY0002"))
    {
        Query q(&connection());
        q.setSql(QStringLiteral("select ") + column +
                 QStringLiteral(" from KH_ZDY where ZdyNo=:No"));
        q.bindValue(QStringLiteral(":No"), no);
        q.open();
        return q.isEmpty() ? QVariant() : q.value(0, 0);
    }
    // Gives the first dataset row whose ZdyName text equals the name, or -1 if there is none. The
    // tests use that index as the grid row as well.
    int rowOf(const QString &name)
    {
        WorkingDataset *cds = dialog->ClientDataSet1;
        const int col = cds->fieldIndex(u"ZdyName");
        for (int r = 0; r < cds->recordCount(); ++r)
            if (cds->text(r, col) == name)
                return r;
        return -1;
    }
    // Reads what the grid displays, which can differ from the dataset's raw value once the grid
    // has formatted it.
    QString shown(int row, const char *column)
    {
        return dialog->grid()->cellText(row, dialog->grid()->column(QString::fromLatin1(column)));
    }

    TestContext session;
    std::unique_ptr<TfrmZDYHelp> dialog;
    MessageRecorder messages;
};

// Each case types a bad number into SY0002's row. Exactly one message must appear, and both the
// stored value and the cell text must stay as they were. Cases with no expected text check only
// that one message came, not its wording.
TEST_P(DictionaryCellValuesTest, ARefusedNumberLeavesTheStoredValueInTheCell)
{
    struct Case
    {
        const char *column;
        const char *field;
        QString typed;
        QString message; // what the user is told (the grid's own refusal or the column's)
    };
    const QList<Case> cases{
        // Not an integer: refused by the grid before anything is written.
        {"V1ZdyFlag", "ZdyFlag", QStringLiteral("1.5"), QString()},
        // An integer the column cannot hold: refused by the column's range.
        {"V1ZdyFlag", "ZdyFlag", QStringLiteral("99999999999"),
         QStringLiteral("标志超出范围（-2147483648～2147483647）！")},
        {"V1ZdyFlag", "ZdyFlag", QStringLiteral("nan"), QString()},
        {"V1OrderNo", "OrderNo", QStringLiteral("nan"), QString()},
        {"V1OrderNo", "OrderNo", QStringLiteral("-inf"), QString()},
        {"V1OrderNo", "OrderNo", QStringLiteral("1e400"), QString()},
        {"V1OrderNo", "OrderNo", QStringLiteral("123456789012345"),
         QStringLiteral("顺序号超出范围（整数部分最多14位）！")},
    };
    const int row = rowOf(QStringLiteral("长绒棉"));
    ASSERT_GE(row, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " into " + c.column);
        // Both the cell text and the stored value are taken afresh for each case, so each refusal
        // is compared with the state the previous case left.
        const QString before = shown(row, c.column);
        const QVariant storedBefore = stored(QString::fromLatin1(c.field));
        messages.clear();
        typeIntoCell(dialog->grid(), row, QString::fromLatin1(c.column), c.typed);
        // Asserting exactly one message stops the loop at a refusal that was silent or reported
        // twice, before the later checks mislead.
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join(u'|').toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages.last().text, c.message);
        }
        EXPECT_EQ(stored(QString::fromLatin1(c.field)), storedBefore);
        EXPECT_EQ(shown(row, c.column), before);
    }
    // After all seven cases, the seeded 3 and 2 are still there, so none of the refused inputs
    // reached the row.
    EXPECT_EQ(stored(QStringLiteral("ZdyFlag")).toInt(), 3);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("OrderNo")).toDouble(), 2.0);
}

// The order number keeps four decimals, so the typed value is rounded before the write. "2.00005"
// gives 2.0001, "-0.00001" gives 0, and full-width "－１．２５" is read as -1.25. Each case types into
// the same row, one after another.
TEST_P(DictionaryCellValuesTest, BothEnginesStoreTheSameRoundedNumberAndTheCellShowsIt)
{
    struct Case
    {
        QString typed;
        double stored;
        QString shown;
    };
    // The order number column holds four decimals: the value is rounded before it is sent,
    // not by one engine and kept whole by the other.
    const QList<Case> cases{
        {QStringLiteral("-0.00001"), 0.0, QStringLiteral("0")},
        {QStringLiteral("2.00005"), 2.0001, QStringLiteral("2.0001")},
        {QStringLiteral("－１．２５"), -1.25, QStringLiteral("-1.25")},
        {QStringLiteral("7"), 7.0, QStringLiteral("7")},
    };
    const int row = rowOf(QStringLiteral("长绒棉"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.clear();
        typeIntoCell(dialog->grid(), row, QStringLiteral("V1OrderNo"), c.typed);
        EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
        const QVariant v = stored(QStringLiteral("OrderNo"));
        EXPECT_DOUBLE_EQ(v.toDouble(), c.stored);
        // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so signbit is what shows the rounded
        // "-0.00001" was stored as a positive zero.
        if (c.stored == 0.0) {
            EXPECT_FALSE(std::signbit(v.toDouble()));
        }
        EXPECT_EQ(shown(row, "V1OrderNo"), c.shown);
    }
}

// 10000 characters go into each text cell, and the stored value must end at the column's declared
// length (200, 200 and 40) with no message raised.
TEST_P(DictionaryCellValuesTest, TextCellsTakeNoMoreThanTheirColumnsHold)
{
    struct Case
    {
        const char *column;
        int length; // as the schema declares the column
    };
    const QList<Case> cases{{"V1Name", 200}, {"V1Note", 200}, {"V1HelpType", 40}};
    const int row = rowOf(QStringLiteral("全棉府绸"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // The editor's limit comes from the schema, so a change to a column's length in the schema
        // shows up here.
        EXPECT_EQ(dialog->grid()->column(QString::fromLatin1(c.column))->maxLength(), c.length);
        typeIntoCell(dialog->grid(), row, QString::fromLatin1(c.column),
                     QString(10000, QChar(u'棉')));
    }
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("ZdyName"), QStringLiteral("SY0001")).toString(),
              QString(200, QChar(u'棉')));
    EXPECT_EQ(stored(QStringLiteral("Note"), QStringLiteral("SY0001")).toString(),
              QString(200, QChar(u'棉')));
    EXPECT_EQ(stored(QStringLiteral("HelpType"), QStringLiteral("SY0001")).toString(),
              QString(40, QChar(u'棉')));
}

// Below the widgets, the stores check lengths and numbers themselves. saveName reports a too-long
// name as a Failed result carrying DbFailure::TooLong, while saveColumn throws DbError.
TEST_P(DictionaryCellValuesTest, StoresRefuseWhatTheColumnCannotHoldOnEveryEngine)
{
    // The user cannot type it; a caller that passes it anyway is refused on SQLite as on
    // PostgreSQL, and the user reads why in Chinese.
    ItemDictionaryStore items(&connection());
    const ItemDictionaryStore::Kind kind{QStringLiteral("YPName"), QStringLiteral("样品名称"),
                                         QString(), QString()};
    // An empty number asks saveName for a new item rather than a rename.
    const auto saved = items.saveName(kind, QString(), QString(10000, QChar(u'x')));
    EXPECT_EQ(saved.result, ItemDictionaryStore::NameResult::Failed);
    EXPECT_EQ(saved.failure.kind, StoreFailure::Kind::Database);
    EXPECT_EQ(saved.failure.failure, DbFailure::TooLong);
    EXPECT_THROW(items.saveColumn(ItemDictionaryStore::Column::Flag, QStringLiteral("SY0002"),
                                  QStringLiteral("nan")),
                 DbError);
    // 41 characters is one more than HelpType's 40.
    EXPECT_THROW(items.saveColumn(ItemDictionaryStore::Column::HelpType, QStringLiteral("SY0002"),
                                  QString(41, QChar(u'x'))),
                 DbError);
    // SY0002's seeded 'B' is still there, so the refused 41-character HelpType wrote nothing.
    EXPECT_EQ(stored(QStringLiteral("HelpType")).toString(), QStringLiteral("B"));

    CategoryStore categories(&connection());
    // 101 characters is one past the category name's limit. The next line saves exactly 100
    // characters, together with a 50-character number.
    const auto tooLong = categories.addTopLevel(QString(101, QChar(u'布')), QStringLiteral("01"));
    EXPECT_EQ(tooLong.result, CategoryStore::SaveResult::Failed);
    EXPECT_EQ(tooLong.failure.failure, DbFailure::TooLong);
    EXPECT_EQ(categories.addTopLevel(QString(100, QChar(u'布')), QString(50, QChar(u'9'))).result,
              CategoryStore::SaveResult::Saved);
}

// A NUL typed into a cell or passed to a store is dropped from the text. The characters around it
// are kept and joined, so "常", NUL, "用品" is stored as "常用品".
TEST_P(DictionaryCellValuesTest, ANulCharacterNeverReachesAStatement)
{
    const int row = rowOf(QStringLiteral("全棉府绸"));
    typeIntoCell(dialog->grid(), row, QStringLiteral("V1Note"),
                 QStringLiteral("常") + QChar(0) + QStringLiteral("用品"));
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("Note"), QStringLiteral("SY0001")).toString(),
              QStringLiteral("常用品"));

    CategoryStore categories(&connection());
    const auto saved =
        categories.addTopLevel(QStringLiteral("面") + QChar(0) + QStringLiteral("料"),
                               QStringLiteral("0") + QChar(0) + QStringLiteral("1"));
    ASSERT_EQ(saved.result, CategoryStore::SaveResult::Saved) << saved.failure.detail.toStdString();
    Query q(&connection());
    q.setSql(QStringLiteral("select CPName, CPNo from CP_Type"));
    q.open();
    // This fixture seeds no category, so the only row in CP_Type is the one just added.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.text(0, 0), QStringLiteral("面料"));
    EXPECT_EQ(q.text(0, 1), QStringLiteral("01"));
}

VORN_ON_EVERY_ENGINE(DictionaryCellValuesTest);

} // namespace
