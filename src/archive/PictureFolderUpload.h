#pragma once

#include "PictureUpload.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vorn {

class Connection;

// Pictures of many products from one folder: every picture whose file name begins with a
// product number ("CT0000994.jpg", "CT0000994-2.jpg", "CT0000994 正面.jpg") belongs to that
// product; the longest number that fits wins. Each product's pictures go up through the
// upload of one product (PictureUpload), numbered, stored, recorded and thumbnailed exactly
// as the upload dialog does it. No widgets.
class PictureFolderUpload
{
public:
    struct Product
    {
        QString productId;
        QString productNumber;
        QStringList files; // full paths, by file name
    };
    struct Scan
    {
        QList<Product> products; // in the order of their numbers
        QStringList unmatched;   // file names of pictures that name no product
        QStringList skipped;     // file names that are no picture a thumbnail can be made of
        int matchedFiles() const;
    };
    // The pictures of `folder` (not its sub-folders) matched to products.
    static Scan scan(Connection *connection, const QString &folder);

    struct Result
    {
        int stored = 0;   // pictures put on the store and recorded
        int products = 0; // products that got pictures
        bool cancelled = false;
        QStringList failed; // "CT0000994: reason" of the products whose upload failed
        QStringList leftOut;
        PictureUpload::Outcome lastFailure = PictureUpload::Outcome::Uploaded;
    };
    // File `index` of `count` of the whole run is on its way; false cancels: the product
    // being uploaded gets nothing, the ones before keep theirs.
    using Progress = std::function<bool(int index, int count, qint64 done, qint64 total)>;
    static Result upload(Connection *connection, const FileStoreSettings &store, const Scan &scan,
                         const QString &operatorName, const QColor &background,
                         const Progress &progress = {});
};

} // namespace vorn
