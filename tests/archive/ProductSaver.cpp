// Saves products in a process of its own, as a second workstation would: product numbers
// RACE-1 to RACE-n, each through the entry dialog's store, one transaction each.
//
//   product_saver --connection "<OLE DB string>" --count 50 --out results.txt
//
// Each line of the output is the number and what the save answered (Saved, Duplicate, ...).
#include "archive/ProductStore.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "server/EngineSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace vorn;

namespace {

// Nobody is at the screen: a message goes to the error output.
class PrintedMessages : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &m) override
    {
        std::fprintf(stderr, "product_saver: %s\n", qPrintable(m.text));
        return MsgAnswer::Ok;
    }
};

const char *resultName(ProductStore::SaveResult r)
{
    switch (r) {
    case ProductStore::SaveResult::Saved:
        return "Saved";
    case ProductStore::SaveResult::Duplicate:
        return "Duplicate";
    case ProductStore::SaveResult::NoNumber:
        return "NoNumber";
    case ProductStore::SaveResult::NotAFileName:
        return "NotAFileName";
    case ProductStore::SaveResult::CopyFailed:
        return "CopyFailed";
    case ProductStore::SaveResult::Failed:
        return "Failed";
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption connectionOpt(
        QStringLiteral("connection"), QStringLiteral("OLE DB string"), QStringLiteral("string"));
    const QCommandLineOption countOpt(QStringLiteral("count"), QStringLiteral("products"),
                                      QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("output file"),
                                    QStringLiteral("file"));
    parser.addOptions({connectionOpt, countOpt, outOpt});
    parser.process(app);

    PrintedMessages printed;
    Messages::setHandler(&printed);
    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(parser.value(connectionOpt), &error)) {
        std::fprintf(stderr, "product_saver: %s\n", qPrintable(error));
        return 2;
    }
    QFile out(parser.value(outOpt));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    ProductStore store(&connection);
    Query source(&connection);
    store.openProduct(source, QString());
    WorkingDataset entry;
    CreateWorkingDataset(source, entry);
    entry.append();
    entry.post();
    const int count = parser.value(countOpt).toInt();
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("RACE-%1").arg(i);
        entry.setFieldValue(u"CYNo", number);
        const auto saved = store.save({QString(), QStringLiteral("C1")}, entry, [&](DataSet &row) {
            row.setFieldValue(u"CYNo", number);
            return StoreFailure();
        });
        out.write(number.toUtf8() + ' ' + resultName(saved.result) + '\n');
    }
    Messages::setHandler(nullptr);
    return 0;
}
