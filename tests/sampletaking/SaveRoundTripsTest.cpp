// What a sample-taking document's save costs a workstation far from its PostgreSQL server, in
// requests that each wait for the server (counted on the wire by a relay in front of it): the
// same for 2 lines as for 500, nothing for an unchanged document.
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "RoundTripCounter.h"
#include "SampleFixtures.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/SerialNumbers.h"
#include "common/WorkingDataset.h"
#include "sampletaking/TfrmKHGetCPAdd.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Seeds the test database through connection() and saves through `far`, a second connection routed
// through a counting relay. Only the window's traffic is counted, never the seeding or the
// checking queries.
class SaveRoundTripsTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skipped engine has no database to seed, so SetUp stops before touching connection().
        if (IsSkipped())
            return;
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("棉布"), 1);
        // All 500 products go in one transaction, so seeding is a single commit rather than 500.
        c.withTransaction([&] {
            for (int i = 1; i <= kProducts; ++i)
                addPricedProduct(c, productKey(i), QStringLiteral("A%1").arg(i), 100, 100, 10);
        });
        session.session.operatorName = QStringLiteral("李四");
        // The relay listens in front of the server's own port, and `far` opens through the relay's
        // port. Every request it sends is counted before it reaches PostgreSQL.
        counter =
            std::make_unique<RoundTripCounter>(RoundTripCounter::portOf(db().connectionString()));
        ASSERT_TRUE(far.open(RoundTripCounter::through(db().connectionString(), counter->port())));
    }

    // Zero-pads to four digits, so 7 gives "P0007" and 500 gives "P0500".
    static QString productKey(int i) { return QStringLiteral("P%1").arg(i, 4, 10, QChar(u'0')); }

    // An empty number opens a new document, and any other number loads the saved document with
    // that CKNO. In both cases the window works over `far`.
    std::unique_ptr<TfrmKHGetCPAdd> open(const QString &number = QString())
    {
        auto window = std::make_unique<TfrmKHGetCPAdd>(nullptr, session.over(&far));
        window->FKeyCKNO = number;
        window->show();
        return window;
    }
    static QLineEdit *box(TfrmKHGetCPAdd &window, const char *name)
    {
        return window.findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    // The requests the window's 保存 sends, and that it saved.
    int save(TfrmKHGetCPAdd &window)
    {
        // Messages and the counter are cleared first, so the returned count covers only this one
        // click of 保存. The single expected message confirms the save succeeded.
        messages.clear();
        counter->reset();
        window.findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
        const int requests = counter->count();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
        return requests;
    }
    int saveNewDocument(int lines)
    {
        auto window = open();
        box(*window, "KHName")->setText(QStringLiteral("远方客户"));
        box(*window, "HuiLv")->setText(QStringLiteral("5"));
        box(*window, "LiRunLv")->setText(QStringLiteral("2"));
        // Each product key typed and confirmed with Return adds one line, so `lines` keys should
        // give exactly `lines` grid rows.
        for (int i = 1; i <= lines; ++i) {
            box(*window, "CYID")->setText(productKey(i));
            QTest::keyClick(box(*window, "CYID"), Qt::Key_Return);
        }
        EXPECT_EQ(window->CDS_Sub->recordCount(), lines);
        return save(*window);
    }

    static constexpr int kProducts = 500;
    TestContext session;
    MessageRecorder messages;
    std::unique_ptr<RoundTripCounter> counter;
    Connection far;
};

TEST_P(SaveRoundTripsTest, ADocumentOf500LinesCostsWhatOneOf2Costs)
{
    // The first save pays for preparing statements on the session. The two measured saves after it
    // then compare only their per-save requests.
    saveNewDocument(1); // the session prepares its statements once
    const int two = saveNewDocument(2);
    const int many = saveNewDocument(kProducts);
    EXPECT_EQ(many, two);
    // Begin, the document's number, the lines' keys, the lines, commit.
    EXPECT_LE(two, 5);
    // Three new documents were saved, with 1, 2 and 500 lines, so the table holds 503 rows.
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_YDang_KHGet")).toInt(),
              1 + 2 + kProducts);

    // The 500-line document is the only CKNO with 500 rows, which finds its number without the
    // window reporting it.
    const QString number =
        scalar(connection(), QStringLiteral("select CKNO from CP_YDang_KHGet group by CKNO"
                                            " having count(*) = %1")
                                 .arg(kProducts))
            .toString();
    auto window = open(number);
    ASSERT_EQ(window->CDS_Sub->recordCount(), kProducts);
    EXPECT_EQ(save(*window), 0) << "an unchanged document sends nothing";

    // The first change prepares its statement; from then on: begin, the changed lines, commit.
    for (const int row : {7, 300}) {
        window = open(number);
        typeIntoCell(window->grid(), row, QStringLiteral("CKNote"), QStringLiteral("改"));
        typeIntoCell(window->grid(), row + 1, QStringLiteral("CKNote"), QStringLiteral("改"));
        EXPECT_LE(save(*window), row == 7 ? 5 : 3);
    }
    // Two passes of two edited rows each leave four rows noted 改.
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_YDang_KHGet"
                                                  " where CKNote = '改'"))
                  .toInt(),
              4);
}

TEST_P(SaveRoundTripsTest, ASerialNumberIsOneRequest)
{
    Query q(&far);
    // The first draw prepares the statement, so the counter is reset only after it.
    ASSERT_TRUE(GetSerialNumber(q, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1).ok());
    counter->reset();
    const auto drawn = GetSerialNumber(q, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1);
    EXPECT_EQ(counter->count(), 1);
    // The second draw of the same counter ends in 0002, after the prefix and today's digits,
    // padded to the 4 digits asked for.
    EXPECT_EQ(drawn.value, QStringLiteral("CP") + todayDigits() + QStringLiteral("0002"));
    counter->reset();
    // A block of 300 numbers must come in at most two requests, not one request per number.
    const auto block =
        GetSerialNumbers(q, QStringLiteral("CK"), QStringLiteral("CP_YDang_KHGet"), 4, 300);
    EXPECT_EQ(block.value.size(), 300);
    EXPECT_LE(counter->count(), 2) << "its first use prepares it";
}

} // namespace

// Only PostgreSQL is listed, because the relay counts requests on its wire protocol port.
INSTANTIATE_TEST_SUITE_P(Engines, SaveRoundTripsTest,
                         ::testing::Values(::vorn::test::DbEngine::PostgreSQL),
                         ::vorn::test::engineParamName);
