#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vorn::test {

// Bytes that a text-mode transfer would change: CR LF and lone LF and CR, NUL, high bytes,
// in a pseudo-random mix of the given length (the same for the same seed).
QByteArray binaryBytes(qsizetype length, quint32 seed = 1);
bool writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; an empty array with `exists` false when it is missing.
QByteArray readFile(const QString &path, bool *exists = nullptr);
// Every file and folder below `folder`, as paths relative to it, sorted.
QStringList listTree(const QString &folder);
// A name no other test run uses.
QString uniqueName(const QString &stem);

} // namespace vorn::test
