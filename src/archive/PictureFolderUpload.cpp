/*
 * Matches a folder's picture files to products and uploads them product by product. scan() sorts
 * the files in natural order and sets aside those whose suffix no image reader supports. It
 * derives candidate numbers from each base name, looks up all the candidates in CP_YDang in
 * batches, and files each picture under its longest existing candidate. upload() then runs one
 * PictureUpload per product of the scan. It maps each product's progress onto a file index over
 * the whole run and collects the counts, the files left out and the failures.
 */
#include "PictureFolderUpload.h"

#include "platform/db/Query.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QSet>

namespace vorn {

namespace {

// Keeps each IN list at no more than 500 placeholders per query.
constexpr int kLookupBatch = 500;

// A product number ends where the file name goes on with a separator: a blank (of either
// width), a hyphen, an underscore, a bracket or a dot. Every such place gives a candidate,
// longest first, so that "TC-R-01-2.jpg" finds TC-R-01 before TC-R.
QStringList candidates(const QString &baseName)
{
    // The whole base name comes first, as the longest candidate.
    QStringList out{baseName};
    // The walk goes right to left and stops before index 0, so each cut gives a shorter prefix.
    // For "TC-R-01-2" the cuts at 7, 4 and 2 give TC-R-01, TC-R and TC.
    for (qsizetype i = baseName.size() - 1; i > 0; --i) {
        const QChar c = baseName[i];
        if (c.isSpace() || c == u'-' || c == u'_' || c == u'(' || c == u'（' || c == u'.' ||
            c == u'[')
            out << baseName.left(i).trimmed();
    }
    // Trimming can leave an empty candidate, and two cuts can give the same one ("A -1" gives "A"
    // twice). Both are dropped, and the first, longer place is kept.
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

} // namespace

int PictureFolderUpload::Scan::matchedFiles() const
{
    int n = 0;
    for (const Product &p : products)
        n += int(p.files.size());
    return n;
}

PictureFolderUpload::Scan PictureFolderUpload::scan(Connection *connection, const QString &folder)
{
    Scan scan;
    QDir dir(folder);
    QCollator order;
    order.setNumericMode(true);
    // NoSort, because the entries are sorted just below with a numeric collator, so "x-2" comes
    // before "x-10".
    QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), [&](const QFileInfo &a, const QFileInfo &b) {
        return order.compare(a.fileName(), b.fileName()) < 0;
    });
    QSet<QString> formats;
    // Formats and suffixes are both lowered, so "PHOTO.JPG" counts as a picture.
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        formats.insert(QString::fromLatin1(f).toLower());

    struct File
    {
        QString path, name;
        QStringList candidates;
    };
    QList<File> files;
    QSet<QString> wanted;
    for (const QFileInfo &info : entries) {
        if (!formats.contains(info.suffix().toLower())) {
            scan.skipped << info.fileName();
            continue;
        }
        // completeBaseName strips only the last suffix, so a dot inside the name stays and becomes
        // a cut place: "A.B.jpg" gives A.B and A.
        File f{info.absoluteFilePath(), info.fileName(), candidates(info.completeBaseName())};
        for (const QString &c : std::as_const(f.candidates))
            wanted.insert(c);
        files.append(f);
    }

    // The numbers that exist, asked a batch at a time (the archive may hold a million).
    QHash<QString, QString> idOf;
    // wanted holds each candidate once across all files, so each number is asked for once however
    // many files share it.
    const QStringList all(wanted.cbegin(), wanted.cend());
    for (qsizetype from = 0; from < all.size(); from += kLookupBatch) {
        const QStringList part = all.mid(from, kLookupBatch);
        QStringList params;
        for (qsizetype i = 0; i < part.size(); ++i)
            params << QStringLiteral(":N%1").arg(i);
        Query q(connection);
        q.setSql(QStringLiteral("select CYID, CYNo from CP_YDang where CYNo in (%1)")
                     .arg(params.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < part.size(); ++i)
            q.bindValue(params[i], part[i]);
        q.open();
        for (q.first(); !q.eof(); q.next())
            idOf.insert(q.fieldText(u"CYNo"), q.fieldText(u"CYID").trimmed());
    }

    QMap<QString, int> byNumber; // product number -> index in scan.products
    for (const File &f : std::as_const(files)) {
        QString number;
        // The candidates run longest first, so the first one found is the longest existing number.
        for (const QString &c : f.candidates) {
            if (idOf.contains(c)) {
                number = c;
                break;
            }
        }
        if (number.isEmpty()) {
            scan.unmatched << f.name;
            continue;
        }
        // byNumber only maps a number to its position; scan.products keeps the order in which each
        // product's first file was met in the sorted list.
        auto at = byNumber.find(number);
        if (at == byNumber.end()) {
            at = byNumber.insert(number, int(scan.products.size()));
            scan.products.append({idOf.value(number), number, {}});
        }
        scan.products[*at].files << f.path;
    }
    return scan;
}

PictureFolderUpload::Result
PictureFolderUpload::upload(Connection *connection, const FileStoreSettings &store,
                            const Scan &scan, const QString &operatorName, const QColor &background,
                            const Progress &progress)
{
    Result result;
    // The total over all products is the count passed in every progress call.
    const int count = scan.matchedFiles();
    int before = 0; // files of the products already done
    for (const Product &product : scan.products) {
        PictureUpload::Request request;
        request.productId = product.productId;
        request.productNumber = product.productNumber;
        request.operatorName = operatorName;
        request.files = product.files;
        request.background = background;
        PictureUpload upload(connection, store);
        const PictureUpload::Result r =
            upload.run(request, [&](int index, int, qint64 done, qint64 total) {
                // The index within the product plus the files of the earlier products gives the
                // index over the whole run; with no Progress the run is never cancelled.
                return !progress || progress(before + index, count, done, total);
            });
        // Advanced whatever the outcome, so a failed product still moves the later indices on by
        // its file count.
        before += int(product.files.size());
        switch (r.outcome) {
        case PictureUpload::Outcome::Cancelled:
            result.cancelled = true;
            return result;
        case PictureUpload::Outcome::Uploaded:
            result.stored += r.stored;
            // A product counts only when at least one of its pictures was stored.
            result.products += r.stored > 0;
            for (const QString &left : r.leftOut)
                result.leftOut << product.productNumber + QStringLiteral(" ") + left;
            break;
        case PictureUpload::Outcome::NoConnection:
            // The store is out of reach: the other products would fail alike.
            result.failed << product.productNumber + QStringLiteral(": ") + r.detail;
            result.lastFailure = r.outcome;
            return result;
        // Any other failure stays with its product and the loop goes on with the next one;
        // lastFailure keeps the most recent such outcome.
        default:
            result.failed << product.productNumber + QStringLiteral(": ") + r.detail;
            result.lastFailure = r.outcome;
            break;
        }
    }
    return result;
}

} // namespace vorn
