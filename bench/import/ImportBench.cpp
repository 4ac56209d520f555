// One import of products as a user runs it, from the file to the commit: the spreadsheet read,
// every row checked against the database by the entry dialog's rules, the rows written in one
// transaction. Prints what was done, so that run.sh can compare the outcome with the file.
//
// usage: bench_import --connection "Provider=SQLite;Data Source=..." --file rows.xlsx
//                     --category CPID [--update]
#include "archive/ImportSheet.h"
#include "archive/ProductImport.h"
#include "platform/db/Connection.h"
#include "platform/sheet/SheetReader.h"
#include "server/EngineSetup.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vorn;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString connectionString, file, category;
    bool update = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &k = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (k == u"--connection")
            connectionString = v, ++i;
        else if (k == u"--file")
            file = v, ++i;
        else if (k == u"--category")
            category = v, ++i;
        else if (k == u"--update")
            update = true;
    }
    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(connectionString, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 2;
    }
    std::unique_ptr<SheetReader> reader = SheetReader::open(file, &error);
    if (!reader) {
        std::fprintf(stderr, "read: %s\n", qPrintable(error));
        return 2;
    }
    ImportSheet sheet;
    if (!sheet.read(*reader, 0, &error)) {
        std::fprintf(stderr, "read: %s\n", qPrintable(error));
        return 2;
    }
    // What the reader holds of the file is not needed once the rows are in.
    reader.reset();
    ProductImport import(&connection);
    const ProductImport::Plan plan = import.plan(sheet, sheet.defaultMapping(), {category, false});
    const ProductImport::Result r = import.write(
        sheet, plan, update ? ProductImport::Mode::AddAndUpdate : ProductImport::Mode::AddOnly);
    if (r.outcome != ProductImport::Outcome::Written) {
        std::fprintf(stderr, "write failed: %s\n", qPrintable(r.failure.detail));
        return 1;
    }
    std::printf("rows %d added %d updated %d unchanged %d refused %d clashes %d\n",
                int(plan.rows.size()), r.added, r.updated, r.unchanged, r.refused,
                int(r.clashes.size()));
    return 0;
}
