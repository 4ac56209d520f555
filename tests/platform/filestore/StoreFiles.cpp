/*
 * Helpers for the file store tests: seeded binary data, writing and reading whole files, a sorted
 * recursive listing of a folder, and fresh names.
 */
#include "StoreFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

namespace vorn::test {

QByteArray binaryBytes(qsizetype length, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(random.bounded(256));
    // Every 97 bytes, starting at 0, these five bytes overwrite the random ones, so each test file
    // certainly holds CR LF, a lone LF, a lone CR and NUL.
    static const char kLineEnds[] = {'\r', '\n', '\n', '\r', '\0'};
    // The i + 5 < length check keeps each copy inside the array. For 17 bytes, only offset 0 is
    // written; for 5 bytes or fewer, none is.
    for (qsizetype i = 0; i + 5 < length; i += 97)
        memcpy(bytes.data() + i, kLineEnds, sizeof kLineEnds);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // This is true only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path, bool *exists)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    return opened ? file.readAll() : QByteArray();
}

QStringList listTree(const QString &folder)
{
    QStringList entries;
    const QDir base(folder);
    // Hidden and System bring in dot-files. NoDotAndDotDot keeps "." and ".." out.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << base.relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QString uniqueName(const QString &stem)
{
    // Id128 gives 32 hex digits without braces, and the first 12 are kept, as in "YP-" followed by
    // 12 hex digits.
    return stem + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace vorn::test
