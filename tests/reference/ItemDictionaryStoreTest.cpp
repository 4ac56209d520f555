// The item dictionary store without widgets, on every engine.
#include "reference/ItemDictionaryStore.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// The store works on the fixture's connection directly, with no dialog. In the Kind, the first
// field is the type and the second the header's title; the first test shows the fourth field
// written as each new item's Note, and the colour test shows the third field read back as
// MainType.
class ItemDictionaryStoreTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        store = std::make_unique<ItemDictionaryStore>(&connection());
        kind = {QStringLiteral("YPName"), QStringLiteral("样品名称"), QString(),
                QStringLiteral("默认")};
    }
    // Both helpers read the first value of the first row, so the SQL given must select exactly one
    // scalar.
    QString text(const QString &sql) { return scalar(connection(), sql).toString(); }
    int count(const QString &sql) { return scalar(connection(), sql).toInt(); }

    std::unique_ptr<ItemDictionaryStore> store;
    ItemDictionaryStore::Kind kind;
    MessageRecorder messages;
};

// The first save of a kind also writes the kind's header row (ZDYNo = type, Type = 'Main', name =
// title); the second save finds it and adds none. Afterwards no transaction is left open on the
// shared connection.
TEST_P(ItemDictionaryStoreTest, FirstItemBringsTheKindsHeaderAndAnSyNumber)
{
    const auto saved = store->saveName(kind, QString(), QStringLiteral("全棉府绸"));
    ASSERT_EQ(saved.result, ItemDictionaryStore::NameResult::Saved);
    // The number is "SY", then todayDigits(), then "001" for the first item saved on an empty
    // table.
    EXPECT_EQ(saved.number, QStringLiteral("SY") + todayDigits() + QStringLiteral("001"));
    EXPECT_EQ(text(QStringLiteral("select ZDYName from KH_ZDY where ZDYNo='YPName' and "
                                  "Type='Main'")),
              QStringLiteral("样品名称"));
    EXPECT_EQ(text(QStringLiteral("select Note from KH_ZDY where ZDYName='全棉府绸'")),
              QStringLiteral("默认"));
    // The second item finds the header in place.
    ASSERT_EQ(store->saveName(kind, QString(), QStringLiteral("涤棉")).result,
              ItemDictionaryStore::NameResult::Saved);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KH_ZDY where Type='Main'")), 1);
    EXPECT_FALSE(connection().inTransaction());
}

TEST_P(ItemDictionaryStoreTest, RenameKeepsTheOtherColumnsAndADuplicateChangesNothing)
{
    // Saving with an empty number creates the item and returns its new number, which the rest of
    // the test uses to address it.
    const QString no = store->saveName(kind, QString(), QStringLiteral("全棉府绸")).number;
    ASSERT_FALSE(no.isEmpty());
    store->saveColumn(ItemDictionaryStore::Column::OrderNo, no, 7.5);
    store->saveColumn(ItemDictionaryStore::Column::Flag, no, 2);
    store->saveColumn(ItemDictionaryStore::Column::HelpType, no, QStringLiteral("常用"));
    // The apostrophe checks that the note reaches the database intact, with no quoting fault.
    store->saveColumn(ItemDictionaryStore::Column::Note, no, QStringLiteral("客户's 样"));
    ASSERT_EQ(store->saveName(kind, QString(), QStringLiteral("涤棉")).result,
              ItemDictionaryStore::NameResult::Saved);

    // Passing the existing number makes saveName a rename. The result keeps that number, and
    // OrderNo, ZdyFlag, HelpType and Note set above must survive.
    const auto renamed = store->saveName(kind, no, QStringLiteral("精梳府绸"));
    ASSERT_EQ(renamed.result, ItemDictionaryStore::NameResult::Saved);
    EXPECT_EQ(renamed.number, no);
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select OrderNo, ZdyFlag, HelpType, Note from KH_ZDY "
                                      "where ZDYName='精梳府绸'")));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 7.5);
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("常用"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("客户's 样"));

    // Renaming to a name another item of the kind holds gives Duplicate and leaves the stored name
    // as it was.
    const auto clash = store->saveName(kind, no, QStringLiteral("涤棉"));
    EXPECT_EQ(clash.result, ItemDictionaryStore::NameResult::Duplicate);
    EXPECT_EQ(
        text(QStringLiteral("select ZDYName from KH_ZDY where ZDYNo='") + no + QStringLiteral("'")),
        QStringLiteral("精梳府绸"));
    // Two items means the duplicate rename neither added a row nor removed one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KH_ZDY where Type='YPName'")), 2);
    EXPECT_FALSE(connection().inTransaction());
}

// The same name may exist once per kind. A second "白色" under Color is refused even though YPName
// also holds one.
TEST_P(ItemDictionaryStoreTest, NamesAreUniquePerKindAndMainKindOnly)
{
    ASSERT_EQ(store->saveName(kind, QString(), QStringLiteral("白色")).result,
              ItemDictionaryStore::NameResult::Saved);
    ItemDictionaryStore::Kind colour{QStringLiteral("Color"), QStringLiteral("颜色"),
                                     QStringLiteral("面料"), QString()};
    EXPECT_EQ(store->saveName(colour, QString(), QStringLiteral("白色")).result,
              ItemDictionaryStore::NameResult::Saved);
    EXPECT_EQ(store->saveName(colour, QString(), QStringLiteral("白色")).result,
              ItemDictionaryStore::NameResult::Duplicate);

    Query items(&connection());
    store->openItems(items, colour);
    ASSERT_EQ(items.recordCount(), 1);
    EXPECT_EQ(items.fieldText(u"MainType"), QStringLiteral("面料"));
    // remove needs both the number and the kind. Given the wrong kind, it leaves the Color row in
    // place.
    store->remove(items.fieldText(u"ZDYNo"), QStringLiteral("YPName")); // another kind: kept
    EXPECT_EQ(count(QStringLiteral("select count(*) from KH_ZDY where Type='Color'")), 1);
    store->remove(items.fieldText(u"ZDYNo"), QStringLiteral("Color"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KH_ZDY where Type='Color'")), 0);
}

VORN_ON_EVERY_ENGINE(ItemDictionaryStoreTest);

} // namespace
