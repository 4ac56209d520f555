// Two sessions changing quantities of one sample at once: the second one's stock quantity
// counts the first one's movement; and every edit's stamp, on every engine.
#include "query/StockStore.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "common/SerialNumbers.h"
#include "platform/db/Query.h"

#include <QThread>
#include <functional>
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

// A date and a quantity are each stamped with who changed the movement and the server's time
// of the change, as the engine keeps its date-times, and a movement deleted elsewhere is
// reported and gets no stamp.
TEST_P(StockStoreTest, AnEditIsStampedWithTheServersTime)
{
    Connection &c = connection();
    addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("面料"));
    addProduct(c, QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("A100"));
    execWith(c, QStringLiteral("insert into CK_YP_CR (CRID,CYID,CRType,CRFlag) values "
                               "('IN-A','S1','入库',1)"));
    StockStore store(&c);
    Query clock(&c);
    const QString name = QStringLiteral("O'Brien 王");
    struct Edit
    {
        const char *what;
        std::function<bool()> write;
    };
    const Edit edits[] = {
        {"date", [&] { return store.setDate(QStringLiteral("IN-A"), QDate(2026, 3, 4), name); }},
        {"no date", [&] { return store.setDate(QStringLiteral("IN-A"), QDate(), name); }},
        {"quantity",
         [&] {
             return store.setQuantity(QStringLiteral("IN-A"), QStringLiteral("S1"), 2.5, name);
         }},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        execWith(c, QStringLiteral("update CK_YP_CR set Editer=null, Edittime=null"));
        const QDateTime before = GetServerDateTime(clock).value;
        ASSERT_TRUE(e.write());
        const QDateTime after = GetServerDateTime(clock).value;
        Query row(&c);
        row.setSql(QStringLiteral("select Editer, Edittime from CK_YP_CR where CRID='IN-A'"));
        row.open();
        EXPECT_EQ(row.fieldText(u"Editer"), name);
        const QDateTime stamped = row.fieldValue(u"Edittime").toDateTime();
        ASSERT_TRUE(stamped.isValid()) << row.fieldText(u"Edittime").toStdString();
        EXPECT_LE(before, stamped);
        EXPECT_LE(stamped, after);
    }
    EXPECT_EQ(scalar(c, QStringLiteral("select CRTime from CK_YP_CR where CRID='IN-A'")).isNull(),
              true);
    EXPECT_FALSE(store.setDate(QStringLiteral("GONE"), QDate(2026, 3, 4), name));
    EXPECT_FALSE(store.setQuantity(QStringLiteral("GONE"), QStringLiteral("S1"), 1, name));
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from CK_YP_CR")).toInt(), 1);
}

VORN_ON_EVERY_ENGINE(StockStoreTest);

} // namespace
