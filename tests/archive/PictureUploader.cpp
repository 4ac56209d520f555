// Uploads pictures of one product in a process of its own, as a second workstation would.
//
//   picture_uploader --connection "<OLE DB string>" --store <folder> --product P1
//                    --number A1024 --pause-ms 40 file...
//
// Prints the number of files stored; exits with 0 when the upload was committed.
#include "archive/PictureUpload.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "server/EngineSetup.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>

using namespace vorn;

namespace {

// Writes each message to stderr and answers Ok, so no message in this process waits for a click.
class PrintedMessages : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &m) override
    {
        std::fprintf(stderr, "picture_uploader: %s\n", qPrintable(m.text));
        return MsgAnswer::Ok;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption connectionOpt(QStringLiteral("connection"), QStringLiteral("OLE DB"),
                                           QStringLiteral("string"));
    const QCommandLineOption storeOpt(QStringLiteral("store"), QStringLiteral("folder"),
                                      QStringLiteral("folder"));
    const QCommandLineOption productOpt(QStringLiteral("product"), QStringLiteral("key"),
                                        QStringLiteral("key"));
    const QCommandLineOption numberOpt(QStringLiteral("number"), QStringLiteral("number"),
                                       QStringLiteral("number"));
    const QCommandLineOption pauseOpt(QStringLiteral("pause-ms"), QStringLiteral("pause"),
                                      QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({connectionOpt, storeOpt, productOpt, numberOpt, pauseOpt});
    parser.process(app);

    PrintedMessages printed;
    // Installed before the connection opens, so even the first message goes to stderr.
    Messages::setHandler(&printed);
    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(parser.value(connectionOpt), &error)) {
        std::fprintf(stderr, "picture_uploader: %s\n", qPrintable(error));
        // Exit code 2 for a connection that fails to open, apart from 1 for an upload that did not
        // end Uploaded.
        return 2;
    }
    FileStoreSettings store;
    store.address = parser.value(storeOpt);
    PictureUpload upload(&connection, store);
    // toInt gives 0 for text that is not a number, which means no pause.
    const int pause = parser.value(pauseOpt).toInt();
    const auto r =
        upload.run({parser.value(productOpt), parser.value(numberOpt), QStringLiteral("uploader"),
                    parser.positionalArguments(), QColor(240, 240, 240)},
                   [pause](int, int, qint64, qint64) {
                       // Slow enough that the two uploads overlap.
                       QThread::msleep(pause);
                       // Always true, so the upload is never cancelled from here.
                       return true;
                   });
    // Only the count goes to stdout; the race test compares it with the number of files passed.
    // Errors go to stderr.
    std::printf("%d\n", r.stored);
    if (r.outcome != PictureUpload::Outcome::Uploaded)
        std::fprintf(stderr, "picture_uploader: %s\n", qPrintable(r.detail));
    return r.outcome == PictureUpload::Outcome::Uploaded ? 0 : 1;
}
