// The log of what went wrong: what the user was told lands there with its cause, secrets never do,
// and the file stays within its bounds.
#include "platform/text/ModuleLog.h"
#include "platform/ui/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

class Answering : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &) override { return MsgAnswer::Ok; }
};

class ModuleLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ModuleLog::setFile(dir.filePath(QStringLiteral("vorn.log")));
        Messages::setHandler(&answering);
    }
    void TearDown() override
    {
        Messages::setHandler(nullptr);
        ModuleLog::setFile(QString());
        ModuleLog::setLimit(qint64(1) << 20);
    }
    QString read(const QString &name = QStringLiteral("vorn.log")) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    Answering answering;
};

} // namespace

TEST_F(ModuleLogTest, WhatTheUserWasToldIsLoggedWithItsCauseOneLineEach)
{
    Messages::show(MsgIcon::Warning, QStringLiteral("样品管理"),
                   QStringLiteral("保存失败!\n数据库正忙…"), MsgButtons::Ok,
                   QStringLiteral("database is locked"));
    Messages::question(QStringLiteral("样品管理"), QStringLiteral("确定要删除吗？"));
    Messages::information(QStringLiteral("产品类别"), QStringLiteral("请输入类别名称！"));

    const QStringList lines = read().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << read().toStdString(); // the question is a choice, not an event
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("[警告] 样品管理: 保存失败! / 数据库正忙… | database is locked")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("[信息] 产品类别: 请输入类别名称！")));
    EXPECT_TRUE(
        QDateTime::fromString(lines[0].left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
}

TEST_F(ModuleLogTest, SecretsAreMaskedWhereverTheyAppear)
{
    struct Case
    {
        const char *text;
        const char *secret;
    };
    const Case cases[] = {
        {"Provider=PostgreSQL;Data Source=db;User ID=vorn;Password=s3cret;Port=5432", "s3cret"},
        {"PASSWORD = \"p;w d\" ;", "p;w d"},
        {"Provider=SQLOLEDB.1;Pwd=abc123", "abc123"},
        {"could not fetch ftp://store:hunter2@192.168.1.5/CP/a.jpg", "hunter2"},
        {"ftps://user:pa%40ss@files.example/x", "pa%40ss"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString masked = ModuleLog::masked(text);
        EXPECT_FALSE(masked.contains(QString::fromUtf8(c.secret))) << masked.toStdString();
        EXPECT_TRUE(masked.contains(QStringLiteral("***"))) << masked.toStdString();
    }
    // What is not a secret stays readable.
    EXPECT_EQ(ModuleLog::masked(QStringLiteral("Data Source=db;User ID=vorn")),
              QStringLiteral("Data Source=db;User ID=vorn"));

    Messages::show(MsgIcon::Error, QStringLiteral("连接"), QStringLiteral("数据库连接失败！"),
                   MsgButtons::Ok, QStringLiteral("Password=s3cret; host unreachable"));
    EXPECT_FALSE(read().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(read().contains(QStringLiteral("host unreachable")));
}

TEST_F(ModuleLogTest, TheLogKeepsWithinTwiceItsLimitAndTheNewestLines)
{
    ModuleLog::setLimit(4096);
    for (int i = 0; i < 200; ++i)
        ModuleLog::write(ModuleLog::Level::Error, QStringLiteral("第%1条：保存失败!").arg(i));

    const qint64 current = QFileInfo(dir.filePath(QStringLiteral("vorn.log"))).size();
    const qint64 older = QFileInfo(dir.filePath(QStringLiteral("vorn.log.1"))).size();
    EXPECT_LE(current, 4096);
    EXPECT_GT(older, 0);
    EXPECT_LE(older, 4096);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("vorn.log")).size(), 2)
        << "one current file and one older one, whatever the number of rotations";
    EXPECT_TRUE(read().contains(QStringLiteral("第199条")));
    EXPECT_FALSE(read().contains(QStringLiteral("第0条")));
}
