#include "PictureDownload.h"

#include "PictureStore.h"
#include "PictureUpload.h"
#include "common/ModuleContext.h"
#include "common/ModuleWindow.h"
#include "common/ReadIniString.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"

#include <QApplication>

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
    if (address.trimmed().size() < 6)
        address = QStringLiteral("127.0.0.1");
    return address;
}

void OpenProductPicture(const ModuleContext &context, const QString &fileName,
                        const QString &address)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PictureCache::Result r =
        ProductPictureCache(context).fetch(pictureStoreSettings(context, address), fileName);
    QApplication::restoreOverrideCursor();
    switch (r.status) {
    case PictureCache::Status::Cached:
    case PictureCache::Status::Downloaded:
        Shell::openFile(r.path);
        return;
    case PictureCache::Status::NoConnection:
        Messages::show(MsgIcon::Warning, ModuleWindow::messageTitle(),
                       QStringLiteral("无法连接到文件服务器，请检查！"), MsgButtons::Ok, r.detail);
        return;
    case PictureCache::Status::BadName:
    case PictureCache::Status::NoFolder:
    case PictureCache::Status::Failed:
        Messages::show(MsgIcon::Warning, ModuleWindow::messageTitle(),
                       QStringLiteral("图片下载失败：") + fileName.trimmed(), MsgButtons::Ok,
                       r.detail);
        return;
    }
}

void OpenFirstProductPicture(const ModuleContext &context, const QString &productNumber)
{
    const QString fileName = PictureStore(context.connection()).firstFileOfNumber(productNumber);
    if (fileName.isEmpty()) {
        Messages::plain(ModuleWindow::messageTitle(), QStringLiteral("样品图片未上传！"));
        return;
    }
    OpenProductPicture(context, fileName, PictureServerAddress());
}

} // namespace vorn
