#pragma once

#include "common/StoreFailure.h"
#include "platform/filestore/FileStoreSettings.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

namespace vorn {

class Connection;

// Uploads pictures of one product: every chosen file is read first, then the files go to the
// store's folder "YP" under new numbered names while their thumbnails are made on the other
// cores, and the file and thumbnail records are written in one transaction with the
// product's row locked, so that two uploads never draw the same number. No widgets: progress
// goes to a callback.
class PictureUpload
{
public:
    struct Request
    {
        QString productId;     // CYID
        QString productNumber; // CYNo: the start of every file name
        QString operatorName;
        QStringList files; // full paths, in the order chosen
        QColor background; // of the thumbnails: the window's button face
    };

    enum class Outcome {
        Uploaded,     // committed; `stored` files are on the store and recorded
        NotPictures,  // a chosen file is not a picture: nothing sent, nothing recorded
        NoConnection, // the store could not be reached or refused the account
        NoSerial,     // no key for a file record (`failure` says why)
        Failed,       // rolled back: a database error or a picture that could not be read
        Cancelled,    // rolled back at the user's wish
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int stored = 0;      // files put and recorded
        QStringList leftOut; // "name: reason" of the files that could not be put
        QString detail;      // the technical reason of a failure, never the password
        // NoSerial: the serial routine's failure. Uploaded: the server's clock could not be
        // read (the records carry no date), which the window tells before its result.
        StoreFailure failure;
        QImage lastThumbnail; // the thumbnail of the last file recorded
    };

    // File `index` of `count` (from 0) is on its way, `done` of `total` bytes sent. Returning
    // false cancels the upload.
    using Progress = std::function<bool(int index, int count, qint64 done, qint64 total)>;

    PictureUpload(Connection *connection, FileStoreSettings store);
    Result run(const Request &request, const Progress &progress = {});

private:
    Connection *m_connection;
    FileStoreSettings m_store;
};

} // namespace vorn
