// vorn-dictionary: opens the item dictionary dialog on its own, as the product entry dialog
// will, for trying it out and for the demo tour.
#include "ConnectionSource.h"
#include "QuietPlatform.h"
#include "common/ModuleContext.h"
#include "common/WorkingDataset.h"
#include "platform/ini/ModuleFolders.h"
#include "reference/TfrmZDYHelp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorn-dictionary"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The item dictionary dialog of VORN"));
    parser.addHelpOption();
    QCommandLineOption connOpt(
        QStringLiteral("connection"),
        QStringLiteral("OLE DB connection string without a password (a string with one comes "
                       "from VORN_CONNECTION, --connection-file or --connection-stdin)."),
        QStringLiteral("string"));
    QCommandLineOption connFileOpt(
        QStringLiteral("connection-file"),
        QStringLiteral("Read the connection string from FILE (readable by its owner only)."),
        QStringLiteral("file"));
    QCommandLineOption connStdinOpt(
        QStringLiteral("connection-stdin"),
        QStringLiteral("Read the connection string from the first line of standard input."));
    QCommandLineOption kindOpt(QStringLiteral("kind"), QStringLiteral("Item kind code."),
                               QStringLiteral("code"), QStringLiteral("YPName"));
    QCommandLineOption titleOpt(QStringLiteral("title"), QStringLiteral("Title of the kind."),
                                QStringLiteral("text"), QStringLiteral("样品名称"));
    QCommandLineOption viewOnlyOpt(QStringLiteral("view-only"),
                                   QStringLiteral("Pick only, no maintenance."));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"),
                               QStringLiteral("Save a screenshot to FILE and exit."),
                               QStringLiteral("file"));
    parser.addOptions(
        {connOpt, connFileOpt, connStdinOpt, kindOpt, titleOpt, viewOnlyOpt, shotOpt});
    parser.process(app);
    // Platform notices are quieted only for screenshot runs, before the dialog is made.
    if (parser.isSet(shotOpt))
        quietPlatformNotices();

    const ConnectionSource::Result connection = ConnectionSource::readGiven(
        parser.value(connOpt), parser.value(connFileOpt), parser.isSet(connStdinOpt));
    // A refused connection string exits with 2 before any window opens, so nothing is shown to the
    // user.
    if (!connection.error.isEmpty()) {
        QTextStream(stderr) << "vorn-dictionary: " << connection.error << Qt::endl;
        return 2;
    }
    vorn::SessionValues session;
    // When no string is given, it falls back to vorn.db in the module's writable data folder,
    // opened through SQLite.
    session.connectionString = connection.connectionString.isEmpty()
                                   ? QStringLiteral("Provider=SQLite;Data Source=") +
                                         vorn::folders::writableFolder(QStringLiteral("data")) +
                                         QStringLiteral("vorn.db")
                                   : connection.connectionString;
    // The dialog has no parent and only the session in its context, so it is deleted by hand at
    // the end.
    auto *dialog = new vorn::TfrmZDYHelp(nullptr, vorn::ModuleContext(nullptr, &session, nullptr));
    // Kind, title and view-only mode are set before the dialog is shown or run; they default to
    // the YPName kind and its title.
    dialog->FItemType = parser.value(kindOpt);
    dialog->FItemTitle = parser.value(titleOpt);
    dialog->FViewOnly = parser.isSet(viewOnlyOpt);
    QTextStream out(stdout);
    int rc = 0;
    if (parser.isSet(shotOpt)) {
        dialog->show();
        // A few rounds of event processing let the shown dialog lay out and paint before it is
        // grabbed.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = QFileInfo(parser.value(shotOpt)).absoluteFilePath();
        // The target's folder is made when missing, and the absolute path is printed so a script
        // can find the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        dialog->grab().save(path);
        out << path << Qt::endl;
    } else if (dialog->exec() == QDialog::Accepted) {
        out << dialog->ClientDataSet1->fieldText(u"ZdyName").trimmed() << Qt::endl;
    } else {
        rc = 1;
    }
    delete dialog;
    return rc;
}
