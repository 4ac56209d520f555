/*
 * Tests RemotePath::parse, which accepts a bare file name or a name inside one folder and refuses
 * every other shape, and toUrlPath, which turns an accepted path into URL path bytes. Each table
 * case is parsed once. An accepted case must split into the expected folder and name and rebuild
 * its original text. A refused case must carry an error and an empty name.
 */
#include "platform/filestore/RemotePath.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A null folder marks a case that must be refused; its name is then never read.
struct PathCase
{
    const char16_t *text;
    const char16_t *folder; // nullptr: refused
    const char16_t *name;
};

QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(RemotePath, AcceptsAFileOrAFileInOneFolderAndRefusesEverythingElse)
{
    // A name that starts with a dot or holds two dots inside it is accepted, while "." or ".." as
    // a whole part is refused. Tab and CR LF are refused too, because a line end would start a
    // second FTP command.
    const PathCase cases[] = {
        {u"YP/A1024-3.JPG", u"YP", u"A1024-3.JPG"},
        {u"A1024-3.JPG", u"", u"A1024-3.JPG"},
        {u"YP/样品 1.jpg", u"YP", u"样品 1.jpg"},
        {u"YP/.hidden", u"YP", u".hidden"},
        {u"YP/a..b.jpg", u"YP", u"a..b.jpg"},
        {u"", nullptr, nullptr},
        {u"YP/", nullptr, nullptr},
        {u"/YP/x.jpg", nullptr, nullptr},
        {u"..", nullptr, nullptr},
        {u".", nullptr, nullptr},
        {u"YP/..", nullptr, nullptr},
        {u"../x.jpg", nullptr, nullptr},
        {u"YP/../x.jpg", nullptr, nullptr},
        {u"YP/a/b.jpg", nullptr, nullptr},
        {u"YP\\x.jpg", nullptr, nullptr},
        {u"\\YP\\x.jpg", nullptr, nullptr},
        {u"YP/x.jpg\r\nDELE y.jpg", nullptr, nullptr},
        {u"YP/x\ty.jpg", nullptr, nullptr},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(str(c.text).toStdString());
        const RemotePath path = RemotePath::parse(str(c.text));
        if (!c.folder) {
            EXPECT_FALSE(path.isValid());
            EXPECT_FALSE(path.error().isEmpty());
            EXPECT_TRUE(path.name().isEmpty());
            continue;
        }
        ASSERT_TRUE(path.isValid()) << path.error().toStdString();
        EXPECT_EQ(path.folder(), str(c.folder));
        EXPECT_EQ(path.name(), str(c.name));
        // An accepted path gives back exactly the text it was parsed from.
        EXPECT_EQ(path.toString(), str(c.text));
    }
}

// A URL parser reads ";type=a" at the end of an FTP path as "transfer as text", "#" as the
// start of a fragment and "%" as an escape: none of them may survive unencoded.
TEST(RemotePath, UrlPathEncodesEverythingAUrlParserWouldRead)
{
    const struct
    {
        const char16_t *text;
        const char *url;
    } cases[] = {
        {u"YP/A1024-3.JPG", "YP/A1024-3.JPG"},
        {u"YP/a;type=a", "YP/a%3Btype%3Da"},
        {u"YP/#1 100%.jpg", "YP/%231%20100%25.jpg"},
        {u"YP/样.jpg", "YP/%E6%A0%B7.jpg"},
        {u"x?.jpg", "x%3F.jpg"},
    };
    for (const auto &c : cases) {
        const RemotePath path = RemotePath::parse(str(c.text));
        ASSERT_TRUE(path.isValid());
        EXPECT_EQ(path.toUrlPath(), QByteArray(c.url)) << str(c.text).toStdString();
    }
}
