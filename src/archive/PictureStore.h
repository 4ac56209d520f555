#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace vorn {

class Connection;
class Query;

// The picture records of products: one XD_File row (the file on the file store) and one
// TP_File row (its 160 x 120 thumbnail) per picture, and the product's TPFlag. No widgets and
// no file transfers: the upload and the windows ask and tell.
class PictureStore
{
public:
    explicit PictureStore(Connection *connection);

    // The product's file records into `files`; only its pictures (FileType "YP") unless
    // `allTypes`.
    void listFiles(Query &files, const QString &productId, bool allTypes = false);

    // The number n of a picture file name "<product number>-<n>.<extension part>", 0 when the
    // name carries none. The product number may itself hold "-" and "."; a record whose
    // product was renumbered since is read by its last "-<digits>." group.
    static int pictureNumber(const QString &fileName, const QString &productNumber);
    // The name of the n-th picture of a product for a chosen file: the product number, "-",
    // n, "." and the part of the chosen file's name after its first full stop (the whole name
    // when it has none).
    static QString pictureFileName(const QString &productNumber, int n,
                                   const QString &chosenFileName);

    // The rest runs inside the caller's transaction.

    // Takes the product's row for this transaction, so that two uploads of one product draw
    // their numbers one after the other. False when no product has this key.
    bool lockProduct(const QString &productId);
    // One more than the largest picture number among all the product's file records.
    int nextPictureNumber(const QString &productId);

    struct Picture
    {
        QString pictureId; // XFID = TFID
        QString productId;
        QString productNumber;
        QString fileName;
        QDate fileDate;
        QByteArray thumbnail; // JPEG
        QString operatorName;
        QDateTime now;
    };
    // Writes the file record and the thumbnail record of one picture (a thumbnail row with
    // the key already there is overwritten, with the editor and time).
    void addPicture(const Picture &picture);
    // Sets TPFlag from whether the product has pictures left; returns that.
    bool updatePictureFlag(const QString &productId);

    // Deletes one picture's two records in one transaction and brings TPFlag up to date.
    // Returns whether the product still has pictures. The file on the store is kept.
    bool removePicture(const QString &pictureId, const QString &productId);

    struct Thumbnail
    {
        QString pictureId;
        QString fileName;
        QByteArray jpeg; // empty when none was stored
    };
    // The thumbnails of a product, in the order of their keys (the order of upload).
    QList<Thumbnail> thumbnails(const QString &productId);

    // The first picture file name recorded for a product number; empty when none.
    QString firstFileOfNumber(const QString &productNumber);

private:
    Connection *m_connection;
};

} // namespace vorn
