/*
 * Draws fabric-like pictures with QPainter and records them against products already in the
 * database. fill takes the first category in tree order, lists its products through the server's
 * product query, and walks them from the last row backwards. For each product it draws one to four
 * pictures with drawFabric, saves them as JPEG files in the store's YP folder, and inserts a file
 * row and a thumbnail row that share one key. It then sets the product's picture flag. All the
 * inserts and updates run inside one connection transaction.
 */
#include "DemoPictures.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/image/Thumbnail.h"
#include "server/Server.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlError>
#include <QSqlQuery>

namespace vorn {

namespace {

// A ground colour and a thread colour; each pattern paints thread over a ground-filled image.
struct Palette
{
    QColor ground;
    QColor thread;
};

// Indexed by (kind + seed) modulo the six entries; within one product both kind and seed rise by
// one per picture, so consecutive pictures step two entries apart and never share colours.
const Palette kPalettes[] = {
    {QColor(238, 232, 218), QColor(196, 178, 150)}, // natural linen
    {QColor(36, 58, 110), QColor(210, 214, 228)},   // navy with white
    {QColor(150, 28, 40), QColor(236, 206, 196)},   // red check
    {QColor(62, 96, 60), QColor(178, 196, 150)},    // olive twill
    {QColor(240, 240, 244), QColor(120, 150, 200)}, // shirting stripe
    {QColor(90, 70, 58), QColor(176, 146, 112)},    // brown herringbone
};

// Small irregularities of yarn, so that the pictures look woven rather than printed.
int jitter(int x, int y, int seed)
{
    // Mixes the three inputs into one 32-bit value with unsigned wrap-around, so the same cell and
    // seed always give the same jitter.
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u + quint32(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The top four bits give 0..15, and subtracting 8 centres them; drawFabric adds this to 100 as
    // a lighter() factor of 92..107, where a factor under 100 darkens.
    return int(h >> 28) - 8; // -8..7
}

// kind % 4 picks the pattern, kind with seed picks the palette, and seed also varies the spacing;
// the result is an opaque RGB32 image of the given size.
QImage drawFabric(int kind, int seed, QSize size)
{
    const Palette &p = kPalettes[(kind + seed) % std::size(kPalettes)];
    QImage image(size, QImage::Format_RGB32);
    image.fill(p.ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int w = size.width(), h = size.height();
    switch (kind % 4) {
    case 0: { // plain weave: threads over and under one another
        // Cells are 10..14 px, and each is filled one pixel in from its edges, so the ground shows
        // as a grid between the threads.
        const int step = 10 + seed % 5;
        for (int y = 0; y < h; y += step)
            for (int x = 0; x < w; x += step) {
                // Checkerboard: a cell is thread where its column and row indices have an even
                // sum, otherwise slightly darkened ground.
                const bool over = ((x / step) + (y / step)) % 2 == 0;
                QColor c = over ? p.thread : p.ground.darker(108);
                c = c.lighter(100 + jitter(x, y, seed));
                painter.fillRect(x + 1, y + 1, step - 2, step - 2, c);
            }
        break;
    }
    case 1: { // stripes of two widths
        // Only the odd bands are painted; even ones just advance. With seed % 4 == 1, wide is 30:
        // x moves 0 to 45, a 6 px stripe is painted at 45, then x moves to 66 and on to 111.
        // Stripes therefore repeat every 66 px.
        const int wide = 24 + 6 * (seed % 4), narrow = 6;
        for (int x = 0, i = 0; x < w; ++i) {
            const int band = i % 2 ? narrow : wide;
            if (i % 2)
                painter.fillRect(x, 0, band, h, p.thread);
            x += band + wide / 2;
        }
        // Faint black lines on every third row give the stripes a woven texture.
        for (int y = 0; y < h; y += 3)
            painter.fillRect(0, y, w, 1, QColor(0, 0, 0, 14));
        break;
    }
    case 2: { // gingham check
        // Cells are 40, 50 or 60 px. Half-transparent bands run every second cell both ways, so
        // crossings, being painted twice, come out darker than single bands.
        const int cell = 40 + 10 * (seed % 3);
        QColor band = p.thread;
        band.setAlpha(150);
        for (int x = 0; x < w; x += 2 * cell)
            painter.fillRect(x, 0, cell, h, band);
        for (int y = 0; y < h; y += 2 * cell)
            painter.fillRect(0, y, w, cell, band);
        break;
    }
    default: { // twill: diagonal ribs
        QPen pen(p.thread, 5);
        painter.setPen(pen);
        const int step = 12 + seed % 4;
        // Lines run at 45 degrees from (x, h) up to (x + h, 0); starting at -h lets the ribs also
        // cover the bottom-left triangle.
        for (int x = -h; x < w; x += step)
            painter.drawLine(x, h, x + h, 0);
        break;
    }
    }
    // A soft light from one corner, as a photograph on a table has.
    QRadialGradient light(QPointF(w * 0.3, h * 0.25), std::max(w, h));
    // The gradient's centre sits 30% across and 25% down, with the longer side as radius. It fades
    // from faint white into a darker veil towards the far corner.
    light.setColorAt(0, QColor(255, 255, 255, 40));
    light.setColorAt(1, QColor(0, 0, 0, 60));
    painter.fillRect(image.rect(), light);
    return image;
}

} // namespace

DemoPictures::Summary DemoPictures::fill(Connection &connection, const QString &storeFolder,
                                         int products)
{
    Summary summary;
    // mkpath also returns true when the folder already exists, so a second run reuses it.
    const QString folder = QDir(storeFolder).filePath(QStringLiteral("YP"));
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("cannot create ") + folder);

    Query tree(&connection);
    tree.setSql(QStringLiteral("select CPID from CP_Type ") + categoryTreeOrderBy());
    tree.open();
    // With no category there are no products to picture, so the zero summary returns before any
    // transaction.
    if (tree.isEmpty())
        return summary;
    Query list(&connection);
    // Lists the products of the first category in the tree's order.
    Server::of(list).selectProducts(list, QString(), 0, tree.fieldText(u"CPID").trimmed());
    const int rows = list.recordCount();
    const QDate today = QDate::currentDate();
    connection.withTransaction([&] {
        int picture = 0;
        for (int i = 0; i < products && i < rows; ++i) {
            // Walks backwards from the last row. With 10 requested and 25 rows, rows 24 down to 15
            // get pictures; when there are fewer rows than requested, every row gets them.
            list.setRecNo(rows - 1 - i);
            const QString id = list.fieldText(u"CYID").trimmed();
            const QString number = list.fieldText(u"CYNo").trimmed();
            // With the default 10 products this gives 4+3+2+1+4+3+2+1+4+3 = 30 pictures.
            const int count = 4 - i % 4; // 4, 3, 2, 1, 4, ...
            for (int n = 1; n <= count; ++n) {
                ++picture;
                // picture counts across all products, so every fifth picture is a 900×1200
                // portrait and the rest are 1200×900 landscapes.
                const bool portrait = picture % 5 == 0;
                const QImage image =
                    drawFabric(i + n, picture, portrait ? QSize(900, 1200) : QSize(1200, 900));
                const QString name = QStringLiteral("%1-%2.jpg").arg(number).arg(n);
                // Saved at JPEG quality 85. A failed write throws out of the transaction just as a
                // database error does.
                if (!image.save(QDir(folder).filePath(name), "JPEG", 85))
                    throw DbError(QStringLiteral("cannot write ") + name);
                // The running picture number keeps keys unique within one run: picture 7 becomes
                // YPD000007.
                const QString key = QStringLiteral("YPD%1").arg(picture, 6, 10, QLatin1Char('0'));
                QSqlQuery q(connection.database());
                q.prepare(QStringLiteral("insert into XD_File (XFID, CYID, CYNO, FileName, "
                                         "FileDate, FileType) values (?, ?, ?, ?, ?, 'YP')"));
                for (const QVariant &v : {QVariant(key), QVariant(id), QVariant(number),
                                          QVariant(name), QVariant(today)})
                    q.addBindValue(v);
                if (!q.exec())
                    throw DbError(q.lastError().text());
                // The same query object is prepared again for the thumbnail row. It reuses the
                // file row's key and points at the product through WBID.
                q.prepare(QStringLiteral("insert into TP_File (TFID, WBID, TFType, FilesOther, "
                                         "Filler) values (?, ?, '样品', ?, 'demo')"));
                q.addBindValue(key);
                q.addBindValue(id);
                q.addBindValue(encodeThumbnail(MakeThumbnail(image, QColor(239, 239, 239))));
                if (!q.exec())
                    throw DbError(q.lastError().text());
            }
            QSqlQuery flag(connection.database());
            // Marks the product as having pictures, once per product after all its rows are
            // written.
            flag.prepare(QStringLiteral("update CP_YDang set TPFlag=1 where CYID=?"));
            flag.addBindValue(id);
            if (!flag.exec())
                throw DbError(flag.lastError().text());
            ++summary.products;
            summary.pictures += count;
        }
    });
    return summary;
}

} // namespace vorn
