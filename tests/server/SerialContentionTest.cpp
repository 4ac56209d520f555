// Two processes draw numbers of one series at the same time, on the same SQLite file or
// PostgreSQL database: together they get as many distinct numbers as they asked for, and the
// numbers their rolled-back transactions gave back are drawn again, leaving no gap.
#include "DbTestHelpers.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

class SerialContentionTest : public DatabaseTest
{
};

TEST_P(SerialContentionTest, TwoProcessesDrawDistinctNumbersWithoutGaps)
{
    constexpr int perProcess = 500;
    QTemporaryDir dir;
    const QString day = todayDigits();
    std::vector<std::unique_ptr<QProcess>> drawers;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VORN_SERIAL_DRAWER),
                 {QStringLiteral("--connection"), db().connectionString(),
                  QStringLiteral("--count"), QString::number(perProcess), QStringLiteral("--out"),
                  dir.filePath(QStringLiteral("numbers%1.txt").arg(i)),
                  QStringLiteral("--rollback-every"), QString::number(7 + i * 4)});
        drawers.push_back(std::move(p));
    }
    for (auto &p : drawers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p->exitCode(), 0);
    }
    if (todayDigits() != day)
        GTEST_SKIP() << "the day changed while drawing";

    QSet<QString> numbers;
    QSet<int> sequences;
    int lines = 0;
    static const QRegularExpression form(QStringLiteral("^CP(\\d{6})(\\d{4})$"));
    for (int i = 0; i < 2; ++i) {
        QFile f(dir.filePath(QStringLiteral("numbers%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList got =
            QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(got.size(), perProcess);
        for (const QString &n : got) {
            const auto m = form.match(n);
            ASSERT_TRUE(m.hasMatch()) << n.toStdString();
            EXPECT_EQ(m.captured(1), day);
            numbers.insert(n);
            sequences.insert(m.captured(2).toInt());
            ++lines;
        }
    }
    EXPECT_EQ(lines, 2 * perProcess);
    EXPECT_EQ(numbers.size(), 2 * perProcess);
    // Numbers given back by a rollback were drawn again: 1 to 1000 without a hole.
    for (int s = 1; s <= 2 * perProcess; ++s)
        EXPECT_TRUE(sequences.contains(s)) << "sequence " << s << " missing";
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_Type")).toInt(),
              2 * perProcess);
}

VORN_ON_EVERY_ENGINE(SerialContentionTest);
