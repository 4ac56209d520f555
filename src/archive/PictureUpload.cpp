/*
 * Uploads the chosen files as pictures of one product and records them. Every file is first
 * checked to be a readable picture, then the file store is connected and thumbnails start on the
 * module's thread pool while the files are sent one by one. All database work runs in one
 * transaction that first locks the product row, draws picture numbers and record keys, and writes
 * a file and thumbnail record per stored file. A cancel, a missing key or a thumbnail that could
 * not be made rolls everything back and resets the stored count; the thumbnail work is always
 * stopped and awaited, and the store disconnected, before returning.
 */
#include "PictureUpload.h"

#include "PictureStore.h"
#include "common/SerialNumbers.h"
#include "common/StoreRefusal.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ModuleThreads.h"
#include "platform/db/Query.h"
#include "platform/filestore/FileStore.h"
#include "platform/image/Thumbnail.h"

#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentMap>

namespace vorn {

namespace {

// The thumbnail made for one file; a null image means it failed and `error` says why.
struct Made
{
    QImage thumbnail;
    QString error;
};

// Why a file cannot be uploaded as a picture; empty when it can. Only the header is read.
QString notAPicture(const QString &path)
{
    // canRead only inspects the header, so a damaged body can still fail later when the thumbnail
    // is made.
    QImageReader reader(path);
    if (!reader.canRead())
        return QFileInfo(path).fileName() + QStringLiteral(": ") + reader.errorString();
    return {};
}

} // namespace

PictureUpload::PictureUpload(Connection *connection, FileStoreSettings store)
    : m_connection(connection), m_store(std::move(store))
{
}

PictureUpload::Result PictureUpload::run(const Request &request, const Progress &progress)
{
    Result result;
    QStringList refused;
    // Every file is checked before anything is sent, and all refusal reasons are gathered, one per
    // line, so the user sees every bad file at once.
    for (const QString &path : request.files) {
        const QString why = notAPicture(path);
        if (!why.isEmpty())
            refused.append(why);
    }
    if (!refused.isEmpty()) {
        result.outcome = Outcome::NotPictures;
        result.detail = refused.join(QLatin1Char('\n'));
        return result;
    }

    FileStore store(m_store);
    // Disconnect is called even after a failed connect so the store is left in a closed state.
    if (!store.connect()) {
        store.disconnect();
        result.outcome = Outcome::NoConnection;
        result.detail = store.errorString();
        return result;
    }

    // The thumbnails are made on the other cores while the files travel, on the module's own
    // threads: an upload given up leaves them running, and the module's unload waits for them.
    const QColor background = request.background;
    // mapped keeps the results in the order of request.files, so resultAt(i) below belongs to file
    // i.
    QFuture<Made> thumbnails = QtConcurrent::mapped(
        moduleThreads::pool(), request.files, [background](const QString &path) {
            Made made;
            made.thumbnail = makeThumbnailFromFile(path, background, &made.error);
            return made;
        });

    PictureStore pictures(m_connection);
    const int count = int(request.files.size());
    try {
        m_connection->withTransaction([&] {
            // The lock must come before nextPictureNumber, or two uploads of one product could
            // read the same largest number.
            if (!pictures.lockProduct(request.productId))
                throw DbError(QStringLiteral("The product no longer exists"));
            int n = pictures.nextPictureNumber(request.productId);
            Query temp(m_connection);
            const auto today = GetServerDate(temp);
            const auto now = GetServerDateTime(temp);
            // An unreadable server clock does not stop the upload; the failure is kept in the
            // result while the outcome can still become Uploaded.
            if (!today.ok() || !now.ok())
                result.failure = today.ok() ? now.failure : today.failure;
            // n grows for every file, even one that is left out: with n starting at 3 and the
            // second of three files failing, the others are named -3 and -5.
            for (int i = 0; i < count; ++i, ++n) {
                const QString &path = request.files.at(i);
                // Asked once per file with 0 of 0 bytes before sending; a false answer rolls back
                // the whole transaction.
                if (progress && !progress(i, count, 0, 0))
                    throw StoreRefusal<Outcome>{Outcome::Cancelled};
                const QString name = PictureStore::pictureFileName(request.productNumber, n,
                                                                   QFileInfo(path).fileName());
                if (!store.connected()) {
                    result.leftOut.append(QFileInfo(path).fileName() +
                                          QStringLiteral(": the session was lost"));
                    continue;
                }
                bool cancelled = false;
                const bool put =
                    store.put(path, QStringLiteral("YP/") + name, [&](qint64 done, qint64 total) {
                        if (progress && !progress(i, count, done, total))
                            cancelled = true;
                        return !cancelled;
                    });
                if (cancelled)
                    throw StoreRefusal<Outcome>{Outcome::Cancelled};
                if (!put) {
                    result.leftOut.append(QFileInfo(path).fileName() + QStringLiteral(": ") +
                                          store.errorString());
                    continue;
                }
                // The key is drawn only after the file is on the store, so a left-out file uses no
                // key.
                const auto key =
                    GetSerialNumber(temp, QStringLiteral("YP"), QStringLiteral("XD_File"), 4, 1);
                if (!key.ok())
                    throw StoreRefusal<Outcome>{Outcome::NoSerial, key.failure};
                // resultAt waits until this file's thumbnail is done, if it is still being made.
                const Made &made = thumbnails.resultAt(i);
                // A file that passed the header check but cannot be made into a thumbnail fails
                // the whole upload.
                if (made.thumbnail.isNull())
                    throw DbError(QFileInfo(path).fileName() + QStringLiteral(": ") + made.error);
                PictureStore::Picture picture;
                picture.pictureId = key.value;
                picture.productId = request.productId;
                picture.productNumber = request.productNumber;
                picture.fileName = name;
                picture.fileDate = today.value.date();
                picture.thumbnail = encodeThumbnail(made.thumbnail);
                picture.operatorName = request.operatorName;
                picture.now = now.value;
                pictures.addPicture(picture);
                result.lastThumbnail = made.thumbnail;
                ++result.stored;
            }
            // TPFlag is only touched when at least one record was written.
            if (result.stored > 0)
                pictures.updatePictureFlag(request.productId);
        });
        // Uploaded is set even when every file was left out; stored is then 0 and leftOut says
        // why.
        result.outcome = Outcome::Uploaded;
    } catch (const StoreRefusal<Outcome> &refusal) {
        result.outcome = refusal.reason;
        // The transaction was rolled back, so no record of this run remains and the count goes
        // back to 0.
        result.stored = 0;
        if (refusal.failure.failed()) {
            result.failure = refusal.failure;
            result.detail = refusal.failure.words;
        }
    } catch (const DbError &e) {
        result.outcome = Outcome::Failed;
        result.detail = e.message();
        result.stored = 0;
    } catch (const std::exception &e) {
        result.outcome = Outcome::Failed;
        result.detail = QString::fromUtf8(e.what());
        result.stored = 0;
    }
    // Thumbnails not yet started are dropped and the running ones are awaited, so no thumbnail
    // work continues after run returns.
    thumbnails.cancel();
    thumbnails.waitForFinished();
    store.disconnect();
    return result;
}

} // namespace vorn
