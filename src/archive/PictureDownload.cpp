/*
 * Connects the product windows to the picture cache. The cache folder comes from the module's
 * settings and the server address from SYSTEMSET.INI. OpenProductPicture fetches through
 * PictureCache and hands the result either to the desktop's viewer or to a message box.
 * OpenFirstProductPicture looks up the product's first recorded file name through PictureStore and
 * then takes the same path.
 */
#include "PictureDownload.h"

#include "PictureStore.h"
#include "PictureStoreSettings.h"
#include "PictureUpload.h"
#include "common/ModuleContext.h"
#include "common/ModuleWindow.h"
#include "common/ReadIniString.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace vorn {

PictureCache ProductPictureCache(const ModuleContext &context)
{
    return PictureCache(context.settings().pictureCache);
}

QString PictureServerAddress()
{
    QString address;
    ReadIniString(QStringLiteral("SYSTEMSET.INI"), QStringLiteral("SERVER"),
                  QStringLiteral("服务器地址"), address, QStringLiteral("127.0.0.1"));
    // Anything under six characters falls back to this machine: an empty or blank value, or one
    // like "1.2.3".
    if (address.trimmed().size() < 6)
        address = QStringLiteral("127.0.0.1");
    return address;
}

namespace {

// Opens the fetched picture with the desktop's viewer. Where no program is set to open
// pictures the desktop does nothing visible (a line on the terminal at most), so the user is
// told where the picture lies and may open that folder instead.
void showPicture(const QString &path)
{
    if (Shell::openFile(path))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    const MsgAnswer answer = Messages::question(
        ModuleWindow::messageTitle(),
        QStringLiteral("无法打开图片：本机没有设置打开图片的程序。\n图片已保存在：%1"
                       "（关闭窗口时删除）\n是否打开图片所在的文件夹？")
            .arg(QDir::toNativeSeparators(path)));
    // Only a Yes whose folder then fails to open reaches the warning.
    if (answer != MsgAnswer::Yes || Shell::openFile(folder))
        return;
    Messages::warning(ModuleWindow::messageTitle(),
                      QStringLiteral("无法打开文件夹：") + QDir::toNativeSeparators(folder));
}

} // namespace

void OpenProductPicture(const ModuleContext &context, const QString &fileName,
                        const QString &address)
{
    // The wait cursor covers the connection and download, which block here; it is restored before
    // any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PictureCache::Result r =
        ProductPictureCache(context).fetch(pictureStoreSettings(context, address), fileName);
    QApplication::restoreOverrideCursor();
    // Each Status value has its own case, and each case returns.
    switch (r.status) {
    case PictureCache::Status::Cached:
    case PictureCache::Status::Downloaded:
        showPicture(r.path);
        return;
    case PictureCache::Status::NoConnection:
        Messages::show(MsgIcon::Warning, ModuleWindow::messageTitle(),
                       QStringLiteral("无法连接到文件服务器，请检查！"), MsgButtons::Ok, r.detail);
        return;
    case PictureCache::Status::BadName:
    case PictureCache::Status::NoFolder:
    // A bad name, a cache folder that cannot be written and a failed transfer share one message;
    // r.detail tells them apart.
    case PictureCache::Status::Failed:
        Messages::show(MsgIcon::Warning, ModuleWindow::messageTitle(),
                       QStringLiteral("图片下载失败：") + fileName.trimmed(), MsgButtons::Ok,
                       r.detail);
        return;
    }
}

void OpenFirstProductPicture(const ModuleContext &context, const QString &productNumber)
{
    // The earliest recorded file of the number, or empty when it has none.
    const QString fileName = PictureStore(context.connection()).firstFileOfNumber(productNumber);
    if (fileName.isEmpty()) {
        Messages::plain(ModuleWindow::messageTitle(), QStringLiteral("样品图片未上传！"));
        return;
    }
    OpenProductPicture(context, fileName, PictureServerAddress());
}

} // namespace vorn
