// Writes a product list of --rows data rows and --cols columns to --out with XlsWriter and
// prints the time spent filling the writer and saving. run.sh compares the whole process
// with python3-xlwt writing the same cells.
#include "ProductListGenerator.h"

#include "platform/xls/XlsWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 65535;
    int columns = 40;
    QString out = QStringLiteral("bench.xls");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == u"--cols")
            columns = args[i + 1].toInt();
        else if (args[i] == u"--out")
            out = args[i + 1];
    }

    QElapsedTimer timer;
    timer.start();
    const vorn::ProductListGenerator generator(columns);
    vorn::XlsWriter writer(generator.captions());
    for (int i = 0; i < rows; ++i)
        writer.addRow(generator.row(i));
    const qint64 filled = timer.elapsed();
    QString error;
    if (!writer.save(out, &error)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d rows x %d columns, %d sheet(s): rows added in %lld ms, saved in %lld ms\n",
                rows, columns, writer.sheetCount(), filled, timer.elapsed() - filled);
    return 0;
}
