// libpinyin's folder of its own lies in the user's data location, and nothing of libpinyin's
// reaches the terminal. The first use in this process is the one watched.
#include "platform/pinyin/PinyinInitials.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(PinyinUserFolder, LiesInTheUsersDataLocationAndPrintsNothing)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    // What the first use writes on standard output and standard error goes into a file.
    const QString captured = data.filePath(QStringLiteral("terminal.txt"));
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    FILE *sink = std::fopen(QFile::encodeName(captured).constData(), "w");
    ASSERT_NE(sink, nullptr);
    ::dup2(::fileno(sink), 1);
    ::dup2(::fileno(sink), 2);
    const QString initials = vorn::pinyinInitials(u"长绒棉");
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    std::fclose(sink);

    EXPECT_EQ(initials, QStringLiteral("CRM"));
    QFile terminal(captured);
    ASSERT_TRUE(terminal.open(QIODevice::ReadOnly));
    EXPECT_EQ(terminal.readAll(), QByteArray());

    const QString folder = data.filePath(QStringLiteral("vorn/pinyin"));
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // Its owner's alone.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/user.conf")));
}

} // namespace
