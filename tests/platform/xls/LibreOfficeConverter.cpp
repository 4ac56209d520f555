/*
 * Runs soffice headless to convert a workbook into one CSV file per sheet under workDir/csv, then
 * reads those files back, keyed by sheet name. A user profile folder under workDir is handed to
 * LibreOffice through -env:UserInstallation. A failed or timed-out run, or one that leaves no
 * matching CSV files, sets *error.
 */
#include "LibreOfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vorn {

QString LibreOfficeConverter::executable()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QMap<QString, QString> LibreOfficeConverter::sheetsAsCsv(const QString &workbook,
                                                         const QString &workDir, QString *error)
{
    const QDir dir(workDir);
    const QString outDir = dir.filePath(QStringLiteral("csv"));
    const QString profile = dir.filePath(QStringLiteral("lo-profile"));
    dir.mkpath(outDir);
    // Comma, double quote, UTF-8, from line 1, raw values, all sheets into separate files
    // (the last token, -1, needs LibreOffice 7.2 or later).
    const QString filter = QStringLiteral(
        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The profile must be given as a file URL, hence QUrl::fromLocalFile. Standard output and
    // error are merged so that a failure message carries both.
    p.start(executable(),
            {QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
             QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, workbook});
    // Ten-minute limit. A timeout or a nonzero exit code returns an empty map with soffice's
    // output as the error.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        *error = QStringLiteral("soffice failed: ") + QString::fromUtf8(p.readAll());
        return {};
    }
    const QString output = QString::fromUtf8(p.readAll());

    // Each sheet lands in "<base>-<sheet>.csv".
    QMap<QString, QString> sheets;
    // completeBaseName drops only the last suffix, so "lo.xls" gives the prefix "lo-". mid and
    // chopped(4) then turn "lo-Sheet1.csv" into the key "Sheet1".
    const QString prefix = QFileInfo(workbook).completeBaseName() + u'-';
    const QStringList files =
        QDir(outDir).entryList({prefix + QStringLiteral("*.csv")}, QDir::Files);
    for (const QString &name : files) {
        QFile file(QDir(outDir).filePath(name));
        // A file that cannot be opened is skipped rather than failing the whole conversion.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        sheets.insert(name.mid(prefix.size()).chopped(4), QString::fromUtf8(file.readAll()));
    }
    // A successful exit that produced no matching files still reports an error, quoting soffice's
    // output.
    if (sheets.isEmpty())
        *error = QStringLiteral("soffice wrote no CSV: ") + output;
    return sheets;
}

} // namespace vorn
