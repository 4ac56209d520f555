#include "platform/filestore/FileStoreAddress.h"

#include <gtest/gtest.h>

using namespace vorn;
using Kind = FileStoreAddress::Kind;

namespace {

struct AddressCase
{
    const char16_t *address;
    Kind kind;
    const char *rootUrl;
    const char16_t *displayName;
};

QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(FileStoreAddress, ReadsHostsUrlsAndFolders)
{
    const AddressCase cases[] = {
        {u"127.0.0.1", Kind::Ftp, "ftp://127.0.0.1:21/", u"ftp://127.0.0.1:21"},
        {u" 192.168.1.20 ", Kind::Ftp, "ftp://192.168.1.20:21/", u"ftp://192.168.1.20:21"},
        {u"files.example.com:2121", Kind::Ftp, "ftp://files.example.com:2121/",
         u"ftp://files.example.com:2121"},
        {u"[::1]:2121", Kind::Ftp, "ftp://[::1]:2121/", u"ftp://[::1]:2121"},
        {u"::1", Kind::Ftp, "ftp://[::1]:21/", u"ftp://[::1]:21"},
        {u"ftp://nas.local", Kind::Ftp, "ftp://nas.local:21/", u"ftp://nas.local:21"},
        {u"FTP://NAS.local:2100/图片/vorn/", Kind::Ftp,
         "ftp://nas.local:2100/%E5%9B%BE%E7%89%87/vorn/", u"ftp://nas.local:2100/图片/vorn"},
        // Explicit TLS starts on a plain FTP connection.
        {u"ftps://files.example.com", Kind::Ftps, "ftp://files.example.com:21/",
         u"ftps://files.example.com:21"},
        {u"ftps://127.0.0.1:990", Kind::Ftps, "ftp://127.0.0.1:990/", u"ftps://127.0.0.1:990"},
        {u"/srv/vorn/pictures", Kind::LocalFolder, "file:///srv/vorn/pictures/",
         u"/srv/vorn/pictures"},
        {u"/srv/vorn/../样品 图片/", Kind::LocalFolder,
         "file:///srv/%E6%A0%B7%E5%93%81%20%E5%9B%BE%E7%89%87/", u"/srv/样品 图片"},
        {u"file:///srv/vorn%20pictures", Kind::LocalFolder, "file:///srv/vorn%20pictures/",
         u"/srv/vorn pictures"},
        {u"file://localhost/srv/x", Kind::LocalFolder, "file:///srv/x/", u"/srv/x"},
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(str(c.address).toStdString());
        const FileStoreAddress address = FileStoreAddress::parse(str(c.address));
        ASSERT_TRUE(address.isValid()) << address.error().toStdString();
        EXPECT_EQ(address.kind(), c.kind);
        EXPECT_EQ(address.rootUrl(), QByteArray(c.rootUrl));
        EXPECT_EQ(address.displayName(), str(c.displayName));
    }
}

TEST(FileStoreAddress, RefusesWhatItCannotReachSafely)
{
    const char16_t *const cases[] = {
        u"",
        u"   ",
        u"http://files.example.com/",
        u"sftp://files.example.com/",
        u"ftp://quarn:583927@files.example.com/", // an account belongs in the settings
        u"ftp://files.example.com/YP?x=1",
        u"ftp://files.example.com/YP#top",
        u"ftp://files.example.com/a/../../etc",
        u"ftp:///YP",
        u"file://otherhost/srv/x",
        u"host:0",
        u"host:70000",
        u"host:ftp",
        u"[::1",
        u"[::1]x",
        u"bad host",
        u"relative/folder",
    };
    for (const char16_t *text : cases) {
        SCOPED_TRACE(str(text).toStdString());
        const FileStoreAddress address = FileStoreAddress::parse(str(text));
        EXPECT_FALSE(address.isValid());
        EXPECT_EQ(address.kind(), Kind::Invalid);
        EXPECT_FALSE(address.error().isEmpty());
        EXPECT_TRUE(address.rootUrl().isEmpty());
    }
}

TEST(FileStoreAddress, FileUrlsJoinTheRootAndTheEncodedPath)
{
    const RemotePath path = RemotePath::parse(QStringLiteral("YP/A 1.jpg"));
    EXPECT_EQ(FileStoreAddress::parse(QStringLiteral("ftp://h:2121/base")).fileUrl(path),
              QByteArray("ftp://h:2121/base/YP/A%201.jpg"));
    EXPECT_EQ(FileStoreAddress::parse(QStringLiteral("/srv/p")).fileUrl(path),
              QByteArray("file:///srv/p/YP/A%201.jpg"));
}
