#pragma once

#include "DbTestHelpers.h"
#include "platform/image/Thumbnail.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

namespace vorn::test {

// A striped picture file of the given size, as a phone or a scanner would give one.
inline QString writePicture(const QString &path, int width, int height,
                            const QColor &colour = QColor(40, 90, 160))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int x = 0; x < width; x += 8)
        p.fillRect(x, 0, 4, height, colour);
    p.end();
    image.save(path);
    return path;
}

// A picture file of about `megabytes` MB, as a camera's full-size photo: a small picture whose
// file carries the rest after its end, which readers pass over.
inline QString largePicture(const QString &path, int megabytes)
{
    writePicture(path, 320, 240);
    QFile f(path);
    f.open(QIODevice::Append);
    f.write(QByteArray(qsizetype(megabytes) * 1024 * 1024, '\x5a'));
    return path;
}

inline QString writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture record of a product, with a thumbnail (empty bytes: none).
inline void addPictureRecord(Connection &c, const QString &id, const QString &product,
                             const QString &number, const QString &fileName,
                             const QByteArray &thumbnail)
{
    execWith(c,
             QStringLiteral("insert into XD_File (XFID, CYID, CYNO, FileName, FileType) values "
                            "(?, ?, ?, ?, 'YP')"),
             {id, product, number, fileName});
    execWith(
        c,
        QStringLiteral("insert into TP_File (TFID, WBID, TFType, FilesOther) values "
                       "(?, ?, '样品', ?)"),
        {id, product,
         thumbnail.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(thumbnail)});
}

} // namespace vorn::test
