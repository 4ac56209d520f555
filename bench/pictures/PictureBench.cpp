// The picture side of the archive, as a user meets it, each case in a process of its own:
//
//   bench_pictures make-pictures DIR N        N fabric photographs of 4000 x 3000 as JPEG
//   bench_pictures upload DB ADDRESS USER PASSWORD FILE...
//                                             a fresh SQLite archive with one product, then the
//                                             upload of the files as the dialog runs it
//                                             (files put, thumbnails, records); prints ms
//   bench_pictures thumbs FILE...             only the thumbnails of the files, on all cores
//   bench_pictures strip-setup DB N           a fresh archive with one product of N pictures
//   bench_pictures strip DB RUNS              the archive window's strip of that product,
//                                             built by a click on its row; prints ms per build
//   bench_pictures decode DB RUNS             only decoding the product's stored thumbnails
//
// Timed lines start with "ms"; a "check" line carries what the case produced, so that the
// script compares the two sides' results and not only their times.
#include "archive/PictureUpload.h"
#include "archive/TfrmCPManage.h"
#include "archive/TfrmSLT.h"
#include "common/ModuleContext.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/image/Thumbnail.h"
#include "platform/ui/IconList.h"
#include "server/EngineSetup.h"
#include "server/Schema.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtConcurrent/QtConcurrentMap>
#include <cstdio>

using namespace vorn;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: bench_pictures make-pictures|upload|thumbs|strip-setup|strip|"
                         "decode ...\n");
    return 2;
}

// A photograph of a woven fabric: threads with noise, as a phone camera gives them; noise
// keeps the JPEG about as large as a real 12-megapixel photograph.
QImage fabricPhoto(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    const QColor warp = QColor::fromHsv(random.bounded(360), 120, 180);
    const QColor weft = warp.darker(140);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool over = ((x / 6) + (y / 6)) % 2 == 0;
            const QColor &c = over ? warp : weft;
            const int n = int(random.bounded(48)) - 24;
            line[x] = qRgb(qBound(0, c.red() + n, 255), qBound(0, c.green() + n, 255),
                           qBound(0, c.blue() + n, 255));
        }
    }
    return image;
}

bool openArchive(Connection &connection, const QString &path, bool fresh)
{
    if (fresh)
        QFile::remove(path);
    QString error;
    if (!connection.open(QStringLiteral("Provider=SQLite;Data Source=") + path, &error)) {
        std::fprintf(stderr, "bench_pictures: %s\n", qPrintable(error));
        return false;
    }
    if (fresh) {
        Schema::ensure(connection);
        connection.exec(QStringLiteral("insert into CP_Type (CPID, CPParent, CPLevel, CPOrder, "
                                       "CPName, CPNo) values ('C1', '-1', 0, 1, '面料', 'C1')"));
        connection.exec(QStringLiteral("insert into CP_YDang (CYID, CYType, CYNo, CYName) values "
                                       "('P1', 'C1', 'A1024', '全棉府绸')"));
    }
    return true;
}

QByteArray digestOfRows(Connection &connection, const QString &sql)
{
    QSqlQuery q(connection.database());
    q.exec(sql);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            hash.addData(q.value(i).toByteArray() + '\x1f');
    return hash.result().toHex().left(12);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString mode = args.value(0);
    installEngineSetup();
    const QColor face(239, 239, 239);

    if (mode == u"make-pictures" && args.size() == 3) {
        QDir().mkpath(args[1]);
        for (int i = 1; i <= args[2].toInt(); ++i)
            fabricPhoto(i).save(QDir(args[1]).filePath(
                                    QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                                "JPEG", 92);
        return 0;
    }
    if (mode == u"upload" && args.size() >= 6) {
        Connection connection;
        if (!openArchive(connection, args[1], true))
            return 1;
        FileStoreSettings store;
        store.address = args[2];
        store.user = args[3];
        store.password = args[4];
        PictureUpload upload(&connection, store);
        QElapsedTimer timer;
        timer.start();
        const auto r = upload.run({QStringLiteral("P1"), QStringLiteral("A1024"),
                                   QStringLiteral("bench"), args.mid(5), face});
        const double ms = timer.nsecsElapsed() / 1e6;
        if (r.outcome != PictureUpload::Outcome::Uploaded || r.stored != args.size() - 5) {
            std::fprintf(stderr, "bench_pictures: upload failed: %s\n", qPrintable(r.detail));
            return 1;
        }
        std::printf("ms %.2f\n", ms);
        // The thumbnails as recorded, so that the script compares them with the floor's.
        std::printf(
            "check %s\n",
            digestOfRows(connection, QStringLiteral("select B.FileName, length(A.FilesOther) > 0 "
                                                    "from TP_File A, XD_File B where "
                                                    "A.TFID=B.XFID order by B.FileName"))
                .constData());
        return 0;
    }
    if (mode == u"thumbs" && args.size() >= 2) {
        const QStringList files = args.mid(1);
        QElapsedTimer timer;
        timer.start();
        const QList<QByteArray> jpegs =
            QtConcurrent::blockingMapped<QList<QByteArray>>(files, [face](const QString &path) {
                return encodeThumbnail(makeThumbnailFromFile(path, face));
            });
        const double ms = timer.nsecsElapsed() / 1e6;
        int made = 0;
        for (const QByteArray &j : jpegs)
            made += j.isEmpty() ? 0 : 1;
        std::printf("ms %.2f\n", ms);
        std::printf("made %d\n", made);
        return made == files.size() ? 0 : 1;
    }
    if (mode == u"strip-setup" && args.size() == 3) {
        Connection connection;
        if (!openArchive(connection, args[1], true))
            return 1;
        const int n = args[2].toInt();
        for (int i = 1; i <= n; ++i) {
            QImage small = fabricPhoto(i).scaled(800, 600);
            QSqlQuery q(connection.database());
            const QString key = QStringLiteral("YP%1").arg(i, 4, 10, QLatin1Char('0'));
            q.prepare(QStringLiteral("insert into XD_File (XFID, CYID, CYNO, FileName, FileType) "
                                     "values (?, 'P1', 'A1024', ?, 'YP')"));
            q.addBindValue(key);
            q.addBindValue(QStringLiteral("A1024-%1.jpg").arg(i));
            q.exec();
            q.prepare(QStringLiteral("insert into TP_File (TFID, WBID, TFType, FilesOther) values "
                                     "(?, 'P1', '样品', ?)"));
            q.addBindValue(key);
            q.addBindValue(encodeThumbnail(MakeThumbnail(small, face)));
            q.exec();
        }
        return 0;
    }
    if ((mode == u"strip" || mode == u"decode") && args.size() == 3) {
        Connection connection;
        if (!openArchive(connection, args[1], false))
            return 1;
        const int runs = args[2].toInt();
        if (mode == u"decode") {
            // The floor: the stored bytes already in memory, only decoded.
            QList<QByteArray> stored;
            QSqlQuery q(connection.database());
            q.exec(QStringLiteral("select FilesOther from TP_File order by TFID"));
            while (q.next())
                stored << q.value(0).toByteArray();
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                qint64 pixels = 0;
                for (const QByteArray &bytes : stored)
                    pixels += decodeThumbnail(bytes).width();
                std::printf("ms %.3f\n", timer.nsecsElapsed() / 1e6);
                if (r == 0)
                    std::printf("check %d %lld\n", int(stored.size()), pixels);
            }
            return 0;
        }
        SessionValues session;
        IconList icons;
        ModuleSettings settings;
        TfrmCPManage window(nullptr, ModuleContext(&connection, &session, &icons,
                                                   &DisplayStyles::standard(), &settings));
        window.resize(1280, 800);
        window.show();
        window.categories()->locate(u"CPID", QStringLiteral("C1"));
        window.cxDBTreeList1DblClick();
        app.processEvents();
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            window.Tv1CellClick();
            app.processEvents(); // the strip painted, as the user sees it
            std::printf("ms %.3f\n", timer.nsecsElapsed() / 1e6);
        }
        int tiles = 0;
        qint64 pixels = 0;
        for (TfrmSLT *tile : window.thumbTiles())
            if (tile) {
                ++tiles;
                pixels += tile->image()->picture().width();
            }
        std::printf("check %d %lld\n", tiles, pixels);
        return 0;
    }
    return usage();
}
