// Two stock windows in two processes book movements of one sample at the same time, on the
// same SQLite file or PostgreSQL database: one books it in, the other out, each changing and
// deleting some of its movements. Afterwards the sample's stock quantity is the signed sum of
// the movements that are left, and each process's movements are the ones it reported.
#include "DbTestHelpers.h"
#include "TestDatabase.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

class StockRaceTest : public DatabaseTest
{
};

TEST_P(StockRaceTest, TwoProcessesBookingOneSampleLeaveTheStockAtTheSignedSum)
{
    constexpr int count = 40;
    addCategory(connection(), QStringLiteral("C1"), QStringLiteral("-1"), 0,
                QStringLiteral("面料"));
    addProduct(connection(), QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("A100"));
    QTemporaryDir dir;
    const QString directions[] = {QStringLiteral("入库"), QStringLiteral("出库")};
    std::vector<std::unique_ptr<QProcess>> bookers;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VORN_STOCK_BOOKER),
                 {QStringLiteral("--connection"), db().connectionString(),
                  QStringLiteral("--sample"), QStringLiteral("S1"), QStringLiteral("--direction"),
                  directions[i], QStringLiteral("--count"), QString::number(count),
                  QStringLiteral("--out"), dir.filePath(QStringLiteral("booked%1.txt").arg(i))});
        bookers.push_back(std::move(p));
    }
    for (auto &p : bookers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p->exitCode(), 0);
    }
    QMap<QString, double> kept;
    int deleted = 0;
    for (int i = 0; i < 2; ++i) {
        QFile f(dir.filePath(QStringLiteral("booked%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), count);
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            ASSERT_FALSE(kept.contains(parts[0])) << "number given twice: " << line.toStdString();
            if (parts[1] == QLatin1String("deleted"))
                ++deleted;
            else
                kept.insert(parts[0], parts[1].toDouble());
        }
    }
    double expected = 0;
    for (double q : kept)
        expected += q;
    EXPECT_EQ(deleted, 2 * (count / 5));
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CK_YP_CR")).toInt(),
              kept.size());
    const double stock =
        scalar(connection(), QStringLiteral("select KCQty from CP_YDang where CYID='S1'"))
            .toDouble();
    EXPECT_EQ(stock, expected);
    EXPECT_EQ(
        stock,
        scalar(connection(), QStringLiteral("select sum(CRQty*CRFlag) from CK_YP_CR")).toDouble());
    // Every movement kept its own quantity and sign.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(scalar(connection(),
                         QStringLiteral("select CRQty*CRFlag from CK_YP_CR where CRID=?"),
                         {it.key()})
                      .toDouble(),
                  it.value())
            << it.key().toStdString();
}

VORN_ON_EVERY_ENGINE(StockRaceTest);
