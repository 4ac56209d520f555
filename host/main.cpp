// vorn-host: a small MDI host program that loads libVORN at run time.
#include "ConnectionSource.h"
#include "HostWindow.h"
#include "QuietPlatform.h"
#include "Tour.h"
#include "platform/ini/ModuleFolders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    // The application object must exist before any widget and before the module loads, since
    // HostWindow hands QApplication::instance() to the module.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorn-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Host program of the VORN sample archive module"));
    parser.addHelpOption();
    QCommandLineOption kindOpt(QStringLiteral("kind"),
                               QStringLiteral("Open window kind N (1-4); may repeat."),
                               QStringLiteral("N"));
    QCommandLineOption opOpt(QStringLiteral("operator"), QStringLiteral("Operator name."),
                             QStringLiteral("name"), QStringLiteral("管理员"));
    QCommandLineOption capOpt(QStringLiteral("caption"),
                              QStringLiteral("Window caption (default: the window's name)."),
                              QStringLiteral("text"));
    QCommandLineOption roOpt(QStringLiteral("read-only"),
                             QStringLiteral("Browse-only flag (\"1\" hides editing buttons)."),
                             QStringLiteral("flag"), QStringLiteral("0"));
    QCommandLineOption styleOpt(
        QStringLiteral("style-flag"),
        QStringLiteral("Style flag: 0 = maximised MDI child, other = hidden top-level window (Qt "
                       "takes --style for itself)."),
        QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption connOpt(
        QStringLiteral("connection"),
        QStringLiteral("OLE DB connection string without a password (default: embedded SQLite "
                       "in the data folder). A string with a password comes from the "
                       "environment variable VORN_CONNECTION, --connection-file or "
                       "--connection-stdin."),
        QStringLiteral("string"));
    QCommandLineOption connFileOpt(
        QStringLiteral("connection-file"),
        QStringLiteral("Read the connection string from FILE (first line); the file must be "
                       "readable by its owner only."),
        QStringLiteral("file"));
    QCommandLineOption connStdinOpt(
        QStringLiteral("connection-stdin"),
        QStringLiteral("Read the connection string from the first line of standard input."));
    // The defaults of --data and --library come from the folder helpers and are computed here,
    // whether or not the options are given.
    QCommandLineOption dataOpt(
        QStringLiteral("data"), QStringLiteral("Data folder for the embedded database."),
        QStringLiteral("dir"), vorn::folders::writableFolder(QStringLiteral("data")));
    QCommandLineOption libOpt(QStringLiteral("library"), QStringLiteral("Path of libVORN.so."),
                              QStringLiteral("path"),
                              vorn::folders::libraryFile(QStringLiteral("libVORN.so")));
    QCommandLineOption tourOpt(
        QStringLiteral("tour"),
        QStringLiteral(
            "Open every window kind, save a screenshot of each "
            "into DIR, print the paths and exit; a message box on the way is printed and "
            "ends the tour with status 3."),
        QStringLiteral("dir"));
    parser.addOptions({kindOpt, opOpt, capOpt, roOpt, styleOpt, connOpt, connFileOpt, connStdinOpt,
                       dataOpt, libOpt, tourOpt});
    // process() answers --help itself and ends the program on unknown options; Qt's own options
    // such as --style were already taken out by QApplication.
    parser.process(app);
    // Only a tour drops the platform notices; an interactive run keeps every warning.
    if (parser.isSet(tourOpt))
        quietPlatformNotices();

    HostWindow::Options options;
    options.libraryPath = parser.value(libOpt);
    options.operatorName = parser.value(opOpt);
    options.caption = parser.value(capOpt);
    options.readOnlyFlag = parser.value(roOpt);
    // A non-numeric --style-flag turns into 0, the maximised MDI child.
    options.styleFlag = parser.value(styleOpt).toInt();
    QTextStream err(stderr);
    // ConnectionSource chooses among --connection, --connection-file and --connection-stdin; an
    // error from it ends the run with status 2 before any window is created.
    const ConnectionSource::Result connection = ConnectionSource::readGiven(
        parser.value(connOpt), parser.value(connFileOpt), parser.isSet(connStdinOpt));
    if (!connection.error.isEmpty()) {
        err << "vorn-host: " << connection.error << Qt::endl;
        return 2;
    }
    options.connectionString = connection.connectionString;
    // With no string from any source the embedded SQLite database is used, e.g. --data ./d gives
    // "Provider=SQLite;Data Source=" followed by the absolute path of ./d/vorn.db; the folder is
    // created first so the database file can be made there.
    if (options.connectionString.isEmpty()) {
        const QString dataDir = parser.value(dataOpt);
        QDir().mkpath(dataDir);
        options.connectionString =
            QStringLiteral("Provider=SQLite;Data Source=") +
            QFileInfo(dataDir + QStringLiteral("/vorn.db")).absoluteFilePath();
    }

    QTextStream out(stdout);
    // The window is deleted by hand on every path below, so its destructor closes the MDI children
    // before main returns.
    auto *host = new HostWindow(options);
    QString error;
    // A library that fails to load or lacks GetDllForm ends the run with status 1 and the loader's
    // message.
    if (!host->loadModule(&error)) {
        err << "vorn-host: " << error << Qt::endl;
        delete host;
        return 1;
    }
    host->show();

    if (parser.isSet(tourOpt)) {
        // The tour runs without app.exec(), pumping events itself; the exit status is 0 when no
        // message box appeared and 3 otherwise.
        const TourResult tour = runTour(host, QFileInfo(parser.value(tourOpt)).absoluteFilePath());
        delete host;
        return tour.messages.isEmpty() ? 0 : 3;
    }

    // Each --kind opens in order; a non-numeric value becomes kind 0, for which the module returns
    // 0 and the host may say the window is not provided.
    for (const QString &k : parser.values(kindOpt))
        host->openKind(k.toInt());
    const int rc = app.exec();
    delete host;
    return rc;
}
