// Two processes save products with the same numbers at the same moment, on the same SQLite
// file or PostgreSQL database: each number ends as one product, one save says so and the
// other is told the number is taken.
#include "DbTestHelpers.h"
#include "TestDatabase.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

class ProductSaveRaceTest : public DatabaseTest
{
};

TEST_P(ProductSaveRaceTest, TwoSavesOfOneNumberGiveOneProductAndOneDuplicate)
{
    // Both savers use the same numbers RACE-1 to RACE-60, so every number is fought over once by
    // each process and the results must name exactly 60 distinct numbers.
    constexpr int count = 60;
    // The saver files every product under category C1, so that category has to exist before either
    // process starts.
    addCategory(connection(), QStringLiteral("C1"), QStringLiteral("-1"), 0,
                QStringLiteral("面料"));
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        // The saver's printed messages reach the test's error output, and its answers go to its
        // own results file.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both processes are started before either is waited on, so their saves overlap; process i
        // writes results0.txt or results1.txt.
        p->start(QStringLiteral(VORN_PRODUCT_SAVER),
                 {QStringLiteral("--connection"), db().connectionString(),
                  QStringLiteral("--count"), QString::number(count), QStringLiteral("--out"),
                  dir.filePath(QStringLiteral("results%1.txt").arg(i))});
        savers.push_back(std::move(p));
    }
    for (auto &p : savers) {
        // Five minutes per process; a hung saver fails the test instead of blocking it.
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p->exitCode(), 0);
    }
    QMap<QString, QStringList> answers;
    for (int i = 0; i < 2; ++i) {
        QFile f(dir.filePath(QStringLiteral("results%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString &line :
             QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            // Each line reads "RACE-n Answer"; the answers of both processes gather under the
            // number, e.g. "RACE-7" → ["Saved", "Duplicate"].
            answers[parts[0]] << parts[1];
        }
    }
    ASSERT_EQ(answers.size(), count);
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        QStringList got = it.value();
        // Sorting makes the check independent of which process won; "Duplicate" sorts before
        // "Saved".
        got.sort();
        EXPECT_EQ(got, (QStringList{QStringLiteral("Duplicate"), QStringLiteral("Saved")}))
            << it.key().toStdString();
    }
    // Together with the distinct count, this shows that no number reached the table twice and none
    // was lost.
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_YDang")).toInt(), count);
    EXPECT_EQ(
        scalar(connection(), QStringLiteral("select count(distinct CYNo) from CP_YDang")).toInt(),
        count);
}

VORN_ON_EVERY_ENGINE(ProductSaveRaceTest);
