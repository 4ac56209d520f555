// Two sessions changing quantities of one sample at once: the second one's stock quantity
// counts the first one's movement, on every engine.
#include "query/StockStore.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace vorn;
using namespace vorn::test;

namespace {

class StockStoreTest : public DatabaseTest
{
};

TEST_P(StockStoreTest, AChangeThatWaitsForAnotherOneCountsItsQuantity)
{
    Connection &c = connection();
    addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("面料"));
    addProduct(c, QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("A100"));
    for (const char *id : {"IN-A", "IN-B"})
        execWith(c,
                 QStringLiteral("insert into CK_YP_CR (CRID,CYID,CRType,CRFlag) values "
                                "(?,'S1','入库',1)"),
                 {QString::fromLatin1(id)});

    // The first change is made and not yet committed when the second one starts.
    c.beginTransaction();
    ASSERT_TRUE(StockStore(&c).setQuantity(QStringLiteral("IN-A"), QStringLiteral("S1"), 5,
                                           QStringLiteral("甲")));
    std::string failure;
    std::thread second([&] {
        try {
            std::unique_ptr<Connection> other = db().openSession();
            if (!StockStore(other.get())
                     .setQuantity(QStringLiteral("IN-B"), QStringLiteral("S1"), 3,
                                  QStringLiteral("乙")))
                failure = "IN-B was not found";
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    // Time for the second session to reach the sample and wait there; had it not, the test
    // would pass without showing anything, never fail wrongly.
    QThread::msleep(400);
    c.commit();
    second.join();
    ASSERT_EQ(failure, "");
    EXPECT_EQ(scalar(c, QStringLiteral("select KCQty from CP_YDang where CYID='S1'")).toDouble(),
              8.0);
}

VORN_ON_EVERY_ENGINE(StockStoreTest);

} // namespace
