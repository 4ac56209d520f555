// The product store without widgets, on every engine: what a save writes, what it refuses, and
// what a delete leaves.
#include "archive/ProductStore.h"
#include "BlankNumbers.h"
#include "DbTestHelpers.h"
#include "RoundTripCounter.h"
#include "TableWrites.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Every test starts with T1 holding categories C1 and C2, one product P1 numbered A100 in C1, and
// a fresh store on the test's connection.
class ProductStoreTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When DatabaseTest::SetUp skipped this engine, no tables are there to fill.
        if (IsSkipped())
            return;
        addCategory(connection(), QStringLiteral("T1"), QStringLiteral("-1"), 0,
                    QStringLiteral("面料"), 1);
        addCategory(connection(), QStringLiteral("C1"), QStringLiteral("T1"), 1,
                    QStringLiteral("棉布"), 1);
        addCategory(connection(), QStringLiteral("C2"), QStringLiteral("T1"), 1,
                    QStringLiteral("化纤"), 2);
        addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"),
                   QStringLiteral("A100"));
        store = std::make_unique<ProductStore>(&connection());
    }

    // An entry row as the dialog holds it: every column of the product, loaded by key.
    void loadEntry(const QString &productId)
    {
        // The query is kept as a member because some tests hand it to save as the product as read,
        // which the store compares against.
        source = std::make_unique<Query>(&connection());
        store->openProduct(*source, productId);
        entry = std::make_unique<WorkingDataset>();
        CreateWorkingDataset(*source, *entry);
        FillWorkingDataset(*source, *entry);
        // An empty key finds no product, so one blank row is appended and posted to give set() a
        // row to write into.
        if (entry->isEmpty()) {
            entry->append();
            entry->post();
        }
    }
    void set(QStringView field, const QVariant &value) { entry->setFieldValue(field, value); }

    // The columns the dialog shows are copied back; the key and the category are the store's.
    ProductStore::Saved save(const QString &productId, const QString &category,
                             const DataSet *loaded = nullptr)
    {
        // The copy-back writes six columns from the entry into the store's row, turning a null
        // cell into a null value rather than copying it as typed.
        return store->save(
            {productId, category}, *entry,
            [this](DataSet &row) {
                for (const char *f : {"CYNo", "CYName", "CYMF", "CYKZ", "CYNote", "defstr6"})
                    row.setFieldValue(QString::fromLatin1(f),
                                      entry->fieldIsNull(QString::fromLatin1(f))
                                          ? QVariant()
                                          : entry->fieldValue(QString::fromLatin1(f)));
                // An empty StoreFailure tells the store that the copy-back succeeded.
                return StoreFailure();
            },
            loaded);
    }
    QVariant value(const QString &sql) { return scalar(connection(), sql); }
    int products() { return value(QStringLiteral("select count(*) from CP_YDang")).toInt(); }

    std::unique_ptr<ProductStore> store;
    std::unique_ptr<Query> source;
    std::unique_ptr<WorkingDataset> entry;
    // Records every message that would have been shown, so tests can check that a save or a
    // failure shows none.
    MessageRecorder messages;
};

TEST_P(ProductStoreTest, ANewProductGetsAKeyItsCategoryAndZeroForEmptyPrices)
{
    loadEntry(QString());
    set(u"CYNo", QStringLiteral("B'200"));
    set(u"CYName", QStringLiteral("客户's 府绸"));
    // The spaces around C2 are dropped: the saved product and the answer both name "C2".
    const auto saved = save(QString(), QStringLiteral(" C2 "));
    ASSERT_EQ(saved.result, ProductStore::SaveResult::Saved);
    // A new key is today's digits followed by a four-digit serial; the first product of the day
    // ends in 0001.
    EXPECT_EQ(saved.productId, todayDigits() + QStringLiteral("0001"));
    EXPECT_EQ(saved.categoryId, QStringLiteral("C2"));
    EXPECT_EQ(saved.categoryName, QStringLiteral("化纤"));

    QSqlQuery q(connection().database());
    // The quote in B'200 is doubled here only for this literal query; the save itself stored it as
    // typed.
    ASSERT_TRUE(q.exec(QStringLiteral("select * from CP_YDang where CYNo='B''200'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().value(QStringLiteral("CYID")).toString(), saved.productId);
    EXPECT_EQ(q.record().value(QStringLiteral("CYType")).toString(), QStringLiteral("C2"));
    EXPECT_EQ(q.record().value(QStringLiteral("CYName")).toString(), QStringLiteral("客户's 府绸"));
    // None of these prices was set on the entry, yet each is stored as 0 rather than NULL.
    for (const char *price : {"CYPriceKg", "CYPriceM", "Price1", "Price2", "Price3", "Price4",
                              "Price5", "Price6", "Price7"}) {
        const QVariant v = q.record().value(QString::fromLatin1(price));
        EXPECT_FALSE(v.isNull()) << price;
        EXPECT_EQ(v.toDouble(), 0.0) << price;
    }
    // The save opens and ends its own transaction, leaving none behind.
    EXPECT_FALSE(connection().inTransaction());
}

TEST_P(ProductStoreTest, AnEditedProductKeepsItsKeyAndItsOwnCategory)
{
    loadEntry(QStringLiteral("P1"));
    set(u"CYName", QStringLiteral("精梳府绸"));
    set(u"CYPriceKg", 33.5);
    set(u"Price6", QStringLiteral("12.5"));
    // C2 is asked for, but an edit keeps the category the product already has, and the answer
    // reports C1 and its name.
    const auto saved = save(QStringLiteral("P1"), QStringLiteral("C2"));
    ASSERT_EQ(saved.result, ProductStore::SaveResult::Saved);
    EXPECT_EQ(saved.productId, QStringLiteral("P1"));
    EXPECT_EQ(saved.categoryId, QStringLiteral("C1"));
    EXPECT_EQ(saved.categoryName, QStringLiteral("棉布"));
    EXPECT_EQ(value(QStringLiteral("select CYType from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("C1"));
    EXPECT_EQ(value(QStringLiteral("select CYName from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("精梳府绸"));
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select CYPriceKg from CP_YDang where CYID='P1'")).toDouble(), 33.5);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select Price6 from CP_YDang where CYID='P1'")).toDouble(), 12.5);
    // The edit updated P1 in place; no second product was inserted.
    EXPECT_EQ(products(), 1);
}

TEST_P(ProductStoreTest, RefusedSavesWriteNothing)
{
    // A copy saved without a new number.
    loadEntry(QStringLiteral("P1"));
    // An empty key with P1's loaded row means a new product numbered A100, which P1 already holds,
    // so the save is refused and nothing is inserted.
    EXPECT_EQ(save(QString(), QStringLiteral("C1")).result, ProductStore::SaveResult::Duplicate);
    EXPECT_EQ(products(), 1);
    // An edit of a product another workstation deleted meanwhile is not saved as a new one.
    execWith(connection(), QStringLiteral("delete from CP_YDang where CYID='P1'"));
    // With P1 gone, an edit keyed P1 finds no row and is answered Failed instead of turning into
    // an insert.
    EXPECT_EQ(save(QStringLiteral("P1"), QStringLiteral("C1")).result,
              ProductStore::SaveResult::Failed);
    EXPECT_EQ(products(), 0);
    EXPECT_FALSE(connection().inTransaction());
    // The number series is given back by the rollback: the next product takes the first key.
    loadEntry(QString());
    set(u"CYNo", QStringLiteral("B400"));
    // Even after the two refused saves above, the first new product of the day still ends in 0001.
    EXPECT_EQ(save(QString(), QStringLiteral("C1")).productId,
              todayDigits() + QStringLiteral("0001"));
}

TEST_P(ProductStoreTest, NoNumberAndAFailedCopyBackAbandonTheSaveAndSayWhyWithoutAMessage)
{
    loadEntry(QString());
    set(u"CYNo", QStringLiteral("B500"));
    {
        // While this object lives, number generation on this engine yields nothing; leaving the
        // block restores it.
        BlankNumbers blank(connection().engine());
        const auto saved = save(QString(), QStringLiteral("C1"));
        EXPECT_EQ(saved.result, ProductStore::SaveResult::NoNumber);
        EXPECT_EQ(saved.failure.kind, StoreFailure::Kind::SerialNumber);
        EXPECT_EQ(saved.failure.words, QStringLiteral("无法生成流水号()"));
    }
    const StoreFailure copyFailure =
        StoreFailure::of(StoreFailure::Kind::CopyBack, QStringLiteral("设置Cds保存信息失败!"));
    // The copy-back reports a failure instead of writing, so the store has to roll back what it
    // began.
    const auto saved = store->save({QString(), QStringLiteral("C1")}, *entry,
                                   [&](DataSet &) { return copyFailure; });
    EXPECT_EQ(saved.result, ProductStore::SaveResult::CopyFailed);
    EXPECT_EQ(saved.failure.words, copyFailure.words) << "the copy-back's own words go up";
    EXPECT_TRUE(messages.empty()) << "the dialog tells it, after the rollback";
    // Only P1 from SetUp remains: neither attempt at B500 left a row.
    EXPECT_EQ(products(), 1);
    EXPECT_FALSE(connection().inTransaction());
}

TEST_P(ProductStoreTest, AnEditWritesOnlyWhatDiffersFromTheProductAsRead)
{
    addProduct(connection(), QStringLiteral("P2"), QStringLiteral("C1"), QStringLiteral("A200"));
    // Records the writes made to CP_YDang by their CYID, e.g. "UPDATE P1"; taken() hands them over
    // and starts a new list.
    TableWrites writes(connection(), QStringLiteral("CP_YDang"), QStringLiteral("CYID"));
    using Result = ProductStore::SaveResult;
    // Each case names a change made after loading P1, the answer expected from the save and the
    // exact writes expected.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        Result result;
        QStringList written;
    };
    const std::vector<Case> cases{
        {"nothing changed", [] {}, Result::Saved, {}},
        {"a price typed as the number it holds",
         [&] { set(u"CYPriceKg", QStringLiteral("30.50")); },
         Result::Saved,
         {}},
        {"one cell changed",
         [&] { set(u"CYName", QStringLiteral("精梳府绸")); },
         Result::Saved,
         {QStringLiteral("UPDATE P1")}},
        {"the number of another product",
         [&] { set(u"CYNo", QStringLiteral("A200")); },
         Result::Duplicate,
         {}},
        {"changed after another workstation deleted it",
         [&] {
             set(u"CYName", QStringLiteral("精梳府绸"));
             execWith(connection(), QStringLiteral("delete from CP_YDang where CYID='P1'"));
         },
         Result::Failed,
         {QStringLiteral("DELETE P1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly added P1, so an earlier case's update or delete does not
        // carry over.
        execWith(connection(), QStringLiteral("delete from CP_YDang where CYID='P1'"));
        addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"),
                   QStringLiteral("A100"));
        // As a save leaves it: an empty price is stored as 0.
        execWith(connection(), QStringLiteral("update CP_YDang set CYPriceM=0, Price1=0, Price2=0,"
                                              " Price3=0, Price4=0, Price5=0, Price7=0"));
        // Discards the delete and insert of the reset, so only the save's own writes are compared.
        writes.taken();
        loadEntry(QStringLiteral("P1"));
        c.change();
        // Passing the loaded query lets the store compare against the product as read; C2 is again
        // ignored for an edit.
        const auto saved = save(QStringLiteral("P1"), QStringLiteral("C2"), source.get());
        EXPECT_EQ(saved.result, c.result);
        // For example, "one cell changed" must give exactly ["UPDATE P1"], and "nothing changed"
        // must give an empty list.
        EXPECT_EQ(writes.taken(), c.written);
        if (c.result == Result::Saved) {
            EXPECT_EQ(saved.categoryId, QStringLiteral("C1"));
            EXPECT_EQ(saved.categoryName, QStringLiteral("棉布"));
        }
        EXPECT_FALSE(connection().inTransaction());
    }
    // The refused case that used A200 wrote nothing into P2, which keeps the name it was added
    // with.
    EXPECT_EQ(value(QStringLiteral("select CYName from CP_YDang where CYID='P2'")).toString(),
              QStringLiteral("全棉府绸"));
}

TEST_P(ProductStoreTest, DeleteKeepsProductsThatHistoryRefersTo)
{
    addProduct(connection(), QStringLiteral("P2"), QStringLiteral("C1"), QStringLiteral("A200"));
    addProduct(connection(), QStringLiteral("P3"), QStringLiteral("C1"), QStringLiteral("A300"));
    // A row in CP_YDang_KHGet points at P2, and below, a row in CK_YP_CR points at P3.
    execWith(connection(),
             QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO, CYID) values (?, ?, ?)"),
             {QStringLiteral("CK1"), QStringLiteral("N1"), QStringLiteral("P2")});
    execWith(connection(),
             QStringLiteral("insert into CK_YP_CR (CRID, CYID, CRQty) values (?, ?, ?)"),
             {QStringLiteral("RK1"), QStringLiteral("P3"), 2});
    // A product with a row pointing at it in either table is answered Referenced and stays in the
    // table.
    EXPECT_EQ(store->remove(QStringLiteral("P2")), ProductStore::DeleteResult::Referenced);
    EXPECT_EQ(store->remove(QStringLiteral("P3")), ProductStore::DeleteResult::Referenced);
    EXPECT_EQ(store->remove(QStringLiteral("P1")), ProductStore::DeleteResult::Deleted);
    EXPECT_EQ(products(), 2);
    // Only the unreferenced P1 was deleted: two products remain and none with key P1.
    EXPECT_EQ(value(QStringLiteral("select count(*) from CP_YDang where CYID='P1'")).toInt(), 0);
}

TEST_P(ProductStoreTest, SelectionsByCategoryScanAndNumber)
{
    // L1 sits one level below C1, so its product P2 (A1234) belongs to C1 as well.
    addCategory(connection(), QStringLiteral("L1"), QStringLiteral("C1"), 2, QStringLiteral("府绸"),
                1);
    addProduct(connection(), QStringLiteral("P2"), QStringLiteral("L1"), QStringLiteral("A1234"));
    addProduct(connection(), QStringLiteral("P3"), QStringLiteral("C2"), QStringLiteral("X1234Y"));
    Query q(&connection());
    auto numbers = [&q] {
        QStringList n;
        for (int r = 0; r < q.recordCount(); ++r)
            n << q.text(r, q.fieldIndex(u"CYNo"));
        return n;
    };
    store->selectCategory(q, QStringLiteral(" C1 "));
    // Choosing C1 lists its own product and its sub-category's, in number order, and not C2's
    // X1234Y.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A100"), QStringLiteral("A1234")}));
    EXPECT_TRUE(q.hasField(u"CPName"));
    store->selectCategory(q, QStringLiteral("XXXXXXX"));
    EXPECT_TRUE(q.isEmpty());
    // An unknown category yields no rows, but the full set of product columns is still there.
    EXPECT_TRUE(q.hasField(u"Price7"));
    // Scanning matches by key after trimming, so " P3 " finds X1234Y.
    store->selectScanned(q, QStringLiteral(" P3 "));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X1234Y")});
    store->selectByNumber(q, QStringLiteral("1234"));
    // A number search matches "1234" anywhere in the number: A1234 and X1234Y are found, A100 is
    // not.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A1234"), QStringLiteral("X1234Y")}));
}

// What an edit in the entry dialog costs a workstation far from its PostgreSQL server, in
// requests that each wait for the server (counted on the wire by a relay in front of it).
TEST_P(ProductStoreTest, AnEditSendsOneStatementAndTheCategoryQuestion)
{
    if (!isPostgres())
        GTEST_SKIP() << "round trips are waits on a server only";
    // The prices are set to 0 as a save would leave them, so an unchanged edit has nothing to
    // write.
    execWith(connection(), QStringLiteral("update CP_YDang set CYPriceM=0, Price1=0, Price2=0,"
                                          " Price3=0, Price4=0, Price5=0, Price7=0"));
    // A relay listens in front of the server's port; the far connection goes through it, and every
    // request it passes is counted.
    RoundTripCounter counter(RoundTripCounter::portOf(db().connectionString()));
    Connection far;
    ASSERT_TRUE(far.open(RoundTripCounter::through(db().connectionString(), counter.port())));
    ProductStore farStore(&far);
    const auto edit = [&](const QString &name) {
        Query read(&far);
        farStore.openProduct(read, QStringLiteral("P1"));
        WorkingDataset row;
        CreateWorkingDataset(read, row);
        FillWorkingDataset(read, row);
        row.setFieldValue(u"CYName", name);
        // Counting starts after the product is read, so only the save's own requests are measured.
        counter.reset();
        const auto saved = farStore.save(
            {QStringLiteral("P1"), QStringLiteral("C1")}, row,
            [&](DataSet &out) {
                for (const char16_t *f : {u"CYNo", u"CYName"})
                    out.setFieldValue(QStringView(f), row.fieldValue(QStringView(f)));
                return StoreFailure();
            },
            &read);
        EXPECT_EQ(saved.result, ProductStore::SaveResult::Saved);
        EXPECT_EQ(saved.categoryName, QStringLiteral("棉布"));
        return counter.count();
    };
    // The first edit is not counted; it also sets the name, so the second edit below changes
    // nothing.
    edit(QStringLiteral("精梳府绸")); // the session prepares its statements once
    EXPECT_EQ(edit(QStringLiteral("精梳府绸")), 1) << "unchanged: the category's name only";
    EXPECT_EQ(edit(QStringLiteral("府绸")), 2) << "the update and the category's name";
    EXPECT_EQ(value(QStringLiteral("select CYName from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("府绸"));
}

VORN_ON_EVERY_ENGINE(ProductStoreTest);

} // namespace
