// Two processes upload pictures of one product at the same moment, on the same SQLite file or
// PostgreSQL database: every picture gets a number of its own and no file replaces another.
#include "PictureFixtures.h"
#include "TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

class PictureUploadRaceTest : public DatabaseTest
{
};

TEST_P(PictureUploadRaceTest, TwoUploadsOfOneProductNeverShareANumber)
{
    constexpr int perUpload = 4;
    addCategory(connection(), QStringLiteral("C1"), QStringLiteral("-1"), 0,
                QStringLiteral("面料"));
    addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("A1024"));
    QTemporaryDir files, store;
    QDir(store.path()).mkpath(QStringLiteral("YP"));
    std::vector<std::unique_ptr<QProcess>> uploads;
    for (int u = 0; u < 2; ++u) {
        QStringList args{QStringLiteral("--connection"), db().connectionString(),
                         QStringLiteral("--store"),      store.path(),
                         QStringLiteral("--product"),    QStringLiteral("P1"),
                         QStringLiteral("--number"),     QStringLiteral("A1024"),
                         QStringLiteral("--pause-ms"),   QStringLiteral("40")};
        // Each upload's files differ, so a replaced file shows in its bytes.
        for (int i = 0; i < perUpload; ++i)
            args << writePicture(files.filePath(QStringLiteral("u%1-%2.jpg").arg(u).arg(i)), 64, 48,
                                 QColor(60 * i, 100 * u, 30));
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VORN_PICTURE_UPLOADER), args);
        uploads.push_back(std::move(p));
    }
    for (auto &p : uploads) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(p->readAllStandardOutput().trimmed(), QByteArray::number(perUpload));
    }
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select FileName from XD_File")));
    QSet<QString> names;
    while (q.next())
        names.insert(q.value(0).toString());
    EXPECT_EQ(names.size(), 2 * perUpload);
    EXPECT_EQ(QDir(store.filePath(QStringLiteral("YP"))).entryList(QDir::Files).size(),
              2 * perUpload);
}

VORN_ON_EVERY_ENGINE(PictureUploadRaceTest);
