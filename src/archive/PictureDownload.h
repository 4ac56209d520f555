#pragma once

#include "PictureCache.h"

#include <QString>

namespace vorn {

class ModuleContext;

// The full-size pictures of the products as the windows open them: fetched once into the
// module's picture cache and opened with the desktop's viewer.

// The picture cache of the module's settings.
PictureCache ProductPictureCache(const ModuleContext &context);

// The host's file server as SYSTEMSET.INI gives it, read afresh; a value too short to be an
// address means this machine.
QString PictureServerAddress();

// Fetches the picture into the cache when it is not there yet and opens it; tells the user
// when the server cannot be reached ("无法连接到文件服务器，请检查！") or the picture cannot be
// fetched ("图片下载失败：" + its name). Where no program opens pictures, says where the picture
// was saved and offers to open that folder.
void OpenProductPicture(const ModuleContext &context, const QString &fileName,
                        const QString &address);

// The first picture recorded for the product number, fetched and opened from the file server
// of SYSTEMSET.INI; "样品图片未上传！" when the number has none.
void OpenFirstProductPicture(const ModuleContext &context, const QString &productNumber);

} // namespace vorn
