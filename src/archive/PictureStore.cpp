/*
 * Reads and writes the records of product pictures. XD_File lists each product's files, TP_File
 * holds each picture's thumbnail under the same id, and CP_YDang.TPFlag says whether the product
 * has any picture of type YP. lockProduct holds the product's row until the caller's transaction
 * ends, so that nextPictureNumber and addPicture can run under it. pictureNumber and
 * pictureFileName read and build names of the form "<number>-<n>.<extension>". removePicture runs
 * its own transaction around the deletes and the flag update.
 */
#include "PictureStore.h"

#include "platform/db/Connection.h"
#include "platform/db/Lookup.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <algorithm>

namespace vorn {

PictureStore::PictureStore(Connection *connection) : m_connection(connection) {}

void PictureStore::listFiles(Query &files, const QString &productId, bool allTypes)
{
    // Closed first so that the same Query can be filled again for another product.
    files.close();
    files.setSql(QStringLiteral("select * from XD_File where CYID=:CYID"));
    // With allTypes false only pictures (FileType YP) are listed; either way they come in XFID
    // order.
    if (!allTypes)
        files.addSql(QStringLiteral(" and FileType='YP'"));
    files.addSql(QStringLiteral(" order by XFID"));
    files.bindValue(QStringLiteral(":CYID"), productId.trimmed());
    files.open();
}

int PictureStore::pictureNumber(const QString &fileName, const QString &productNumber)
{
    // Reading a fixed number of characters before the first full stop breaks on product
    // numbers with a full stop and from the 100th picture on; the number is the run of digits
    // between "<product number>-" and the next full stop.
    const QString name = fileName.trimmed();
    const QString prefix = productNumber.trimmed() + QLatin1Char('-');
    // The prefix is compared without case. For "CT0000994-12.jpg" and CT0000994 the full stop is
    // at 12, the digits are "12", and the result is 12.
    if (!productNumber.trimmed().isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive)) {
        const int dot = name.indexOf(QLatin1Char('.'), prefix.size());
        // With no full stop after the prefix, the digits run to the end of the name.
        const QString digits = name.mid(prefix.size(), dot < 0 ? -1 : dot - prefix.size());
        bool ok = false;
        const int n = digits.toInt(&ok);
        // toInt accepts a leading +, which is refused here; zero and negative values fall through
        // to the scan below.
        if (ok && n > 0 && !digits.startsWith(QLatin1Char('+')))
            return n;
    }
    // Renumbered product or a name made elsewhere: the largest "-<digits>." group. Reading too
    // high only skips numbers; it never gives one twice.
    static const QRegularExpression group(QStringLiteral("-(\\d{1,9})\\."));
    int best = 0;
    for (auto it = group.globalMatch(name); it.hasNext();)
        best = std::max(best, it.next().captured(1).toInt());
    return best;
}

QString PictureStore::pictureFileName(const QString &productNumber, int n,
                                      const QString &chosenFileName)
{
    // The extension is everything after the first full stop: ("CT1", 3, "a.b.png") gives
    // "CT1-3.b.png". A name with no full stop becomes the whole extension.
    const int dot = chosenFileName.indexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? chosenFileName : chosenFileName.mid(dot + 1);
    return productNumber.trimmed() + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') +
           extension;
}

bool PictureStore::lockProduct(const QString &productId)
{
    // A write to the row: PostgreSQL and SQL Server lock the row, SQLite the database, until
    // the transaction ends.
    Query q(m_connection);
    // Setting TPFlag to itself changes no data but still counts as a write.
    q.setSql(QStringLiteral("update CP_YDang set TPFlag=TPFlag where CYID=:CYID"));
    q.bindValue(QStringLiteral(":CYID"), productId.trimmed());
    q.execSql();
    // False when no row has that CYID.
    return q.numRowsAffected() > 0;
}

int PictureStore::nextPictureNumber(const QString &productId)
{
    Query q(m_connection);
    q.setSql(QStringLiteral("select FileName, CYNO from XD_File where CYID=:CYID"));
    q.bindValue(QStringLiteral(":CYID"), productId.trimmed());
    q.open();
    int largest = 0;
    for (q.first(); !q.eof(); q.next())
        largest = std::max(largest, pictureNumber(q.fieldText(u"FileName"), q.fieldText(u"CYNO")));
    // 1 for a product with no files.
    return largest + 1;
}

void PictureStore::addPicture(const Picture &picture)
{
    Query file(m_connection);
    file.setSql(QStringLiteral("insert into XD_File (XFID, CYID, CYNO, FileName, FileDate, "
                               "FileType) values (:XFID, :CYID, :CYNO, :FileName, :FileDate, "
                               "'YP')"));
    file.bindValue(QStringLiteral(":XFID"), picture.pictureId);
    file.bindValue(QStringLiteral(":CYID"), picture.productId.trimmed());
    file.bindValue(QStringLiteral(":CYNO"), picture.productNumber.trimmed());
    file.bindValue(QStringLiteral(":FileName"), picture.fileName);
    file.bindValue(QStringLiteral(":FileDate"), picture.fileDate);
    file.execSql();

    Query existing(m_connection);
    existing.setSql(QStringLiteral("select count(*) as N from TP_File where TFID=:TFID"));
    existing.bindValue(QStringLiteral(":TFID"), picture.pictureId);
    existing.open();
    Query thumb(m_connection);
    // A TP_File row already holding this id is updated rather than inserted a second time. :Who
    // fills Filler on insert and Editer on update, and only the update records the time.
    if (existing.fieldValue(u"N").toInt() == 0) {
        thumb.setSql(QStringLiteral("insert into TP_File (TFID, WBID, TFType, FilesOther, Filler) "
                                    "values (:TFID, :WBID, '样品', :FilesOther, :Who)"));
    } else {
        thumb.setSql(QStringLiteral("update TP_File set WBID=:WBID, TFType='样品', "
                                    "FilesOther=:FilesOther, Editer=:Who, EditTime=:Now "
                                    "where TFID=:TFID"));
        // :Now is bound only where the update uses it.
        thumb.bindValue(QStringLiteral(":Now"), picture.now);
    }
    thumb.bindValue(QStringLiteral(":TFID"), picture.pictureId);
    thumb.bindValue(QStringLiteral(":WBID"), picture.productId.trimmed());
    thumb.bindValue(QStringLiteral(":FilesOther"), picture.thumbnail);
    thumb.bindValue(QStringLiteral(":Who"), picture.operatorName.trimmed());
    thumb.execSql();
}

bool PictureStore::updatePictureFlag(const QString &productId)
{
    Query count(m_connection);
    count.setSql(
        QStringLiteral("select count(*) as N from XD_File where CYID=:CYID and FileType='YP'"));
    count.bindValue(QStringLiteral(":CYID"), productId.trimmed());
    count.open();
    // Only files of type YP count toward the flag.
    const bool has = count.fieldValue(u"N").toInt() > 0;
    Query flag(m_connection);
    flag.setSql(QStringLiteral("update CP_YDang set TPFlag=:F where CYID=:CYID"));
    flag.bindValue(QStringLiteral(":F"), has ? 1 : 0);
    flag.bindValue(QStringLiteral(":CYID"), productId.trimmed());
    flag.execSql();
    return has;
}

bool PictureStore::removePicture(const QString &pictureId, const QString &productId)
{
    bool has = false;
    // Both deletes and the flag update run in one transaction.
    m_connection->withTransaction([&] {
        for (const auto &sql : {QStringLiteral("delete from XD_File where XFID=:ID"),
                                QStringLiteral("delete from TP_File where TFID=:ID")}) {
            Query q(m_connection);
            q.setSql(sql);
            q.bindValue(QStringLiteral(":ID"), pictureId.trimmed());
            q.execSql();
        }
        // Whether the product still has pictures after the delete.
        has = updatePictureFlag(productId);
    });
    return has;
}

QList<PictureStore::Thumbnail> PictureStore::thumbnails(const QString &productId)
{
    Query q(m_connection);
    // An inner join, so a thumbnail without its XD_File row is not listed.
    q.setSql(QStringLiteral("select A.TFID, A.FilesOther, B.FileName from TP_File A, XD_File B "
                            "where A.TFID=B.XFID and A.WBID=:WBID order by A.TFID"));
    q.bindValue(QStringLiteral(":WBID"), productId.trimmed());
    q.open();
    QList<Thumbnail> list;
    list.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        list.append({q.fieldText(u"TFID").trimmed(), q.fieldText(u"FileName").trimmed(),
                     q.fieldValue(u"FilesOther").toByteArray()});
    return list;
}

QString PictureStore::firstFileOfNumber(const QString &productNumber)
{
    // The first FileName by XFID among the files recorded under that number.
    return lookupText(m_connection,
                      QStringLiteral("select FileName from XD_File where CYNO=:CYNO order by XFID"),
                      QStringLiteral(":CYNO"), productNumber);
}

} // namespace vorn
