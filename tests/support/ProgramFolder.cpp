/*
 * Builds a throwaway program folder: the installed .rmf templates are copied into its Report
 * subfolder and, when asked, the QR library beside them, all from the folder fixed at build time.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>

namespace vorn::test {

QString ProgramFolder::installed()
{
    return QStringLiteral(VORN_INSTALLED_PROGRAM_FOLDER);
}

ProgramFolder::ProgramFolder(bool withLibrary)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Report"));
    const QDir shipped(installed() + QStringLiteral("/Report"));
    for (const QString &f : shipped.entryList({QStringLiteral("*.rmf")}, QDir::Files))
        QFile::copy(shipped.filePath(f), path() + QStringLiteral("/Report/") + f);
    if (withLibrary)
        QFile::copy(installed() + QStringLiteral("/libMakeQRBarcode.so"), library());
}

} // namespace vorn::test
