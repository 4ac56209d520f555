// vorn-demo-data: gives a database the module's tables and, unless told otherwise, a made-up
// sample archive of the size asked for.
//
//   vorn-demo-data --connection "Provider=SQLite;Data Source=/tmp/vorn.db" --products 1000
//   VORN_CONNECTION="Provider=PostgreSQL;Data Source=127.0.0.1;Port=5432;Initial Catalog=vorn;
//                    User ID=vorn;Password=..." vorn-demo-data --schema-only
//   vorn-demo-data ... --pictures out/demo/store   (pictures in a local file store too)
//
// The connection string comes as the host takes it: a string with a password from the
// environment, a file only its owner can read or standard input, never the command line.
#include "ConnectionSource.h"
#include "DemoDataGenerator.h"
#include "DemoPictures.h"
#include "platform/db/DbError.h"
#include "server/EngineSetup.h"
#include "server/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace vorn;

namespace {

// Prints the reason on standard error under the program's name and returns 1, the exit code for
// bad options and database failures.
int fail(const QString &why)
{
    std::fprintf(stderr, "vorn-demo-data: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorn-demo-data"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates the module's tables when they are missing and fills the database with a "
        "made-up sample archive (the same seed gives the same rows)."));
    parser.addHelpOption();
    const QCommandLineOption connectionOpt(
        QStringLiteral("connection"),
        QStringLiteral("OLE DB connection string without a password (Provider=SQLite or "
                       "Provider=PostgreSQL). A string with a password comes from the "
                       "environment variable VORN_CONNECTION, --connection-file or "
                       "--connection-stdin."),
        QStringLiteral("string"));
    const QCommandLineOption connectionFileOpt(
        QStringLiteral("connection-file"),
        QStringLiteral("Read the connection string from FILE (first line); the file must be "
                       "readable by its owner only."),
        QStringLiteral("file"));
    const QCommandLineOption connectionStdinOpt(
        QStringLiteral("connection-stdin"),
        QStringLiteral("Read the connection string from the first line of standard input."));
    const QCommandLineOption productsOpt(QStringLiteral("products"),
                                         QStringLiteral("Number of products (default 1000)."),
                                         QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("Seed of the made-up data (default 1)."),
                                     QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption todayOpt(QStringLiteral("today"),
                                      QStringLiteral("The day the dates lead up to, yyyy-MM-dd "
                                                     "(default: today)."),
                                      QStringLiteral("date"));
    const QCommandLineOption schemaOnlyOpt(QStringLiteral("schema-only"),
                                           QStringLiteral("Only create the tables."));
    const QCommandLineOption clearOpt(QStringLiteral("clear"),
                                      QStringLiteral("Empty the module's tables first."));
    const QCommandLineOption picturesOpt(
        QStringLiteral("pictures"),
        QStringLiteral("Also draw fabric pictures into this local file store folder, with their "
                       "records and thumbnails."),
        QStringLiteral("folder"));
    parser.addOptions({connectionOpt, connectionFileOpt, connectionStdinOpt, productsOpt, seedOpt,
                       todayOpt, schemaOnlyOpt, clearOpt, picturesOpt});
    parser.process(app);

    // Only one source is used: standard input first, then the file, then VORN_CONNECTION, then
    // --connection.
    const ConnectionSource::Result given =
        ConnectionSource::readGiven(parser.value(connectionOpt), parser.value(connectionFileOpt),
                                    parser.isSet(connectionStdinOpt));
    // A refused string, such as a password on the command line or a file others can read, exits
    // with 2 rather than 1, as the dictionary host does.
    if (!given.error.isEmpty()) {
        fail(given.error);
        return 2;
    }
    // Unlike the dictionary host, this program has no default database, so a missing string is an
    // error.
    if (given.connectionString.isEmpty())
        return fail(QStringLiteral("no connection string: give one in %1, --connection-file, "
                                   "--connection-stdin or (without a password) --connection")
                        .arg(QString::fromLatin1(ConnectionSource::environmentVariable())));
    bool ok = false;
    DemoDataGenerator::Options options;
    // 0 is accepted. toInt leaves ok false on text or on a number too large for int.
    options.products = parser.value(productsOpt).toInt(&ok);
    if (!ok || options.products < 0)
        return fail(QStringLiteral("--products needs a number of 0 or more"));
    // toULongLong rejects a negative or non-numeric seed.
    options.seed = parser.value(seedOpt).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed needs a whole number"));
    if (parser.isSet(todayOpt)) {
        // Only the strict yyyy-MM-dd form parses; an impossible day such as the thirtieth of
        // February gives an invalid date and is refused.
        options.today = QDate::fromString(parser.value(todayOpt), Qt::ISODate);
        if (!options.today.isValid())
            return fail(QStringLiteral("--today needs a date as yyyy-MM-dd"));
    }

    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(given.connectionString, &error))
        return fail(QStringLiteral("cannot open the database: ") + error);
    try {
        // Creates any missing tables first, so both --schema-only and the fill can work on an
        // empty database.
        Schema::ensure(connection);
        if (parser.isSet(schemaOnlyOpt)) {
            std::printf("schema ready (%s)\n", qPrintable(engineName(connection.engine())));
            return 0;
        }
        // --clear empties the tables and serial-number counters first. Without it, a database
        // holding any row is refused rather than mixed with new rows, since the same options give
        // the same keys again.
        if (parser.isSet(clearOpt))
            DemoDataGenerator::clear(connection);
        else if (DemoDataGenerator::hasData(connection))
            return fail(
                QStringLiteral("the database already holds rows; add --clear to replace them"));

        // The timer covers the fill and its progress lines; the picture step after it is not
        // timed.
        QElapsedTimer timer;
        timer.start();
        DemoDataGenerator generator(options);
        // Progress goes to standard error, so standard output carries only the summary lines.
        const auto summary = generator.fill(connection, [&](int written) {
            std::fprintf(stderr, "  %d products (%.1f s)\n", written, timer.elapsed() / 1000.0);
        });
        std::printf("%s: %d categories, %d products, %d dictionary items, %d sample-taking "
                    "documents with %d lines, %d stock movements in %.1f s\n"
                    "largest top-level category: %s with %d products\n",
                    qPrintable(engineName(connection.engine())), summary.categories,
                    summary.products, summary.dictionaryItems, summary.documents,
                    summary.sampleTakingLines, summary.stockMovements, timer.elapsed() / 1000.0,
                    qPrintable(summary.largestCategory), summary.largestCategoryProducts);
        // Pictures are drawn only after fill has returned, in their own transaction, for the
        // default 10 products. They need the products the fill has just written.
        if (parser.isSet(picturesOpt)) {
            const auto pictures = DemoPictures::fill(connection, parser.value(picturesOpt));
            std::printf("%d pictures of %d products in %s\n", pictures.pictures, pictures.products,
                        qPrintable(parser.value(picturesOpt)));
        }
    } catch (const DbError &e) {
        // Only DbError is caught here. A failure in the schema, clear, fill or picture step ends
        // with exit code 1.
        return fail(e.message());
    }
    return 0;
}
