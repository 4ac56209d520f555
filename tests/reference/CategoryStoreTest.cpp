// The category store without widgets, on every engine: what each save leaves in CP_Type and
// what it reports.
#include "reference/CategoryStore.h"
#include "BlankNumbers.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Seeds four rows: T1 at the top (parent "-1", level 0), C1 and C2 under T1 at level 1, and L1
// under C1 at level 2. C2 gets 2 as the last argument, the others 1.
class CategoryStoreTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skipped engine has no database to seed, so setup stops before touching connection().
        if (IsSkipped())
            return;
        addCategory(connection(), QStringLiteral("T1"), QStringLiteral("-1"), 0,
                    QStringLiteral("面料"), 1);
        addCategory(connection(), QStringLiteral("C1"), QStringLiteral("T1"), 1,
                    QStringLiteral("棉布"), 1);
        addCategory(connection(), QStringLiteral("L1"), QStringLiteral("C1"), 2,
                    QStringLiteral("府绸"), 1);
        addCategory(connection(), QStringLiteral("C2"), QStringLiteral("T1"), 1,
                    QStringLiteral("化纤"), 2);
        store = std::make_unique<CategoryStore>(&connection());
    }
    int categories()
    {
        // With the seed this is 4 until a test adds or removes rows.
        return scalar(connection(), QStringLiteral("select count(*) from CP_Type")).toInt();
    }

    std::unique_ptr<CategoryStore> store;
    MessageRecorder messages;
};

// Parent C2 is at level 1, so the new row must land at level 2. Spaces around name and code are
// trimmed, since the row is found by '涤纶' and the code reads "0201". The key is "CP", today's
// digits and "0001", the first number drawn on this database. The store must also leave no
// transaction open.
TEST_P(CategoryStoreTest, AddDrawsACpNumberOneLevelBelowTheParent)
{
    ASSERT_EQ(
        store->add(QStringLiteral("C2"), 1, QStringLiteral(" 涤纶 "), QStringLiteral(" 0201 "))
            .result,
        CategoryStore::SaveResult::Saved);
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select CPID, CPParent, CPLevel, CPName, CPNo from CP_Type "
                                      "where CPName='涤纶'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("CP") + todayDigits() + QStringLiteral("0001"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("C2"));
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("0201"));
    EXPECT_FALSE(connection().inTransaction());
}

// Updating an existing id rewrites only name and code. An unknown id reports Missing instead of
// inserting, which the unchanged count of 4 confirms.
TEST_P(CategoryStoreTest, UpdateRenamesAndReportsACategoryDeletedMeanwhile)
{
    EXPECT_EQ(
        store->update(QStringLiteral("L1"), QStringLiteral("府绸布"), QStringLiteral("X1")).result,
        CategoryStore::SaveResult::Saved);
    EXPECT_EQ(scalar(connection(), QStringLiteral("select CPName||'/'||CPNo from CP_Type "
                                                  "where CPID='L1'"))
                  .toString(),
              QStringLiteral("府绸布/X1"));
    EXPECT_EQ(
        store->update(QStringLiteral("GONE"), QStringLiteral("x"), QStringLiteral("y")).result,
        CategoryStore::SaveResult::Missing);
    EXPECT_EQ(categories(), 4);
    EXPECT_FALSE(connection().inTransaction());
}

// While BlankNumbers is in scope for this engine, add reports NoNumber with a SerialNumber failure
// and its words. It shows nothing itself and writes no row. It also leaves no transaction open, so
// the caller can tell the user afterwards.
TEST_P(CategoryStoreTest, AddWithoutANumberWritesNothingAndSaysWhyWithoutAMessage)
{
    BlankNumbers blank(connection().engine());
    const auto saved =
        store->add(QStringLiteral("C2"), 1, QStringLiteral("涤纶"), QStringLiteral("0201"));
    EXPECT_EQ(saved.result, CategoryStore::SaveResult::NoNumber);
    EXPECT_EQ(saved.failure.kind, StoreFailure::Kind::SerialNumber);
    EXPECT_EQ(saved.failure.words, QStringLiteral("无法生成流水号(CP)"));
    EXPECT_TRUE(messages.empty()) << "the window tells it, after the rollback";
    EXPECT_EQ(categories(), 4);
    EXPECT_FALSE(connection().inTransaction());
}

// P1 is filed under C2, which makes C2 used. Each case is checked against the seed: T1 is refused
// for being top level, C1 because L1 hangs under it, C2 for its product, and only the leaf L1 is
// allowed.
TEST_P(CategoryStoreTest, DeleteChecksAndRemovesTheCategoryWithItsChildren)
{
    addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C2"), QStringLiteral("A1"));
    const struct
    {
        const char *id;
        int level;
        CategoryStore::DeleteCheck check;
    } cases[] = {
        {"T1", 0, CategoryStore::DeleteCheck::TopLevel},
        {"C1", 1, CategoryStore::DeleteCheck::HasChildren},
        {"C2", 1, CategoryStore::DeleteCheck::HasProducts},
        {"L1", 2, CategoryStore::DeleteCheck::Allowed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(store->checkDelete(QString::fromLatin1(c.id), c.level), c.check) << c.id;
    // remove() is called on C1 even though checkDelete refused it. Both C1 and its child L1 go,
    // leaving T1 and C2.
    store->remove(QStringLiteral("C1"));
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_Type where CPID in "
                                                  "('C1','L1')"))
                  .toInt(),
              0);
    EXPECT_EQ(categories(), 2);
}

// Rows come level by level: T1, then C1 and C2 in their seeded order, then L1. nameOf gives an
// empty string for "-1", which has no row of its own.
TEST_P(CategoryStoreTest, TreeOpensTopLevelsFirstInTheirOrder)
{
    Query tree(&connection());
    store->openTree(tree);
    QStringList ids;
    for (int r = 0; r < tree.recordCount(); ++r)
        ids << tree.text(r, tree.fieldIndex(u"CPID"));
    EXPECT_EQ(ids, (QStringList{QStringLiteral("T1"), QStringLiteral("C1"), QStringLiteral("C2"),
                                QStringLiteral("L1")}));
    EXPECT_EQ(store->nameOf(QStringLiteral("C1")), QStringLiteral("棉布"));
    EXPECT_EQ(store->nameOf(QStringLiteral("-1")), QString());
}

VORN_ON_EVERY_ENGINE(CategoryStoreTest);

} // namespace
