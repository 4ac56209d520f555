// The grid export as a window runs it: the same product list as bench_xls, fetched from a
// SQLite table into a working dataset, shown in a DataGrid of 40 visible columns and exported
// with ExportGridToXls. Prints the time of the export call alone, so that run.sh can set it
// beside bench_xls (the writer on its own) and xlwt.
#include "ProductListGenerator.h"

#include "common/GridExport.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The person at the screen: chooses the file, reads the message.
class Chooser : public vorn::FileDialogHandler
{
public:
    explicit Chooser(QString path) : m_path(std::move(path)) {}
    // Every save request returns the path given at construction, whatever caption, filter or flag
    // is passed, so the export writes to --out without a dialog.
    QString saveFileName(const QString &, const QString &, const QString &, bool) override
    {
        return m_path;
    }
    // Open requests choose nothing.
    QStringList openFileNames(const QString &, const QString &) override { return {}; }

private:
    QString m_path;
};

class Reader : public vorn::MessageHandler
{
public:
    // Keeps the last message's text and always answers Ok, so main can learn after the export what
    // it reported.
    vorn::MsgAnswer show(const vorn::MessageRecord &m) override
    {
        text = m.text;
        return vorn::MsgAnswer::Ok;
    }
    QString text;
};

// Maps a sample value's type to the declared SQL column type, so the table's columns take the
// kinds the generator produces. Strings and any type not listed become VARCHAR(60).
QString declaredType(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
        return QStringLiteral("DECIMAL(18,4)");
    case QMetaType::QDate:
        return QStringLiteral("DATE");
    case QMetaType::QDateTime:
        return QStringLiteral("DATETIME");
    default:
        return QStringLiteral("VARCHAR(60)");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, so the offscreen platform is used and the grid can
    // be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 65535;
    const int columns = 40;
    QString out = QStringLiteral("grid-export.xls");
    const QStringList args = app.arguments();
    // Arguments are read in pairs. A flag with no value after it is ignored, and a --rows value
    // that is not a number gives 0 rows.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == u"--out")
            out = args[i + 1];
    }

    // The database file lives in a temporary directory that is removed when dir goes out of scope
    // at the end of main.
    QTemporaryDir dir;
    vorn::Connection conn;
    if (!conn.open(QStringLiteral("Provider=SQLite;Data Source=") +
                   dir.filePath(QStringLiteral("list.db")))) {
        std::fprintf(stderr, "cannot open the list database\n");
        return 1;
    }
    const vorn::ProductListGenerator generator(columns);
    const QStringList captions = generator.captions();
    // Row 0 serves only as a type sample. Column c has the same kind in every row, so its values
    // decide each column's declared type.
    const QVariantList first = generator.row(0);
    QStringList defs, marks;
    for (int c = 0; c < columns; ++c) {
        defs << QStringLiteral("C%1 %2").arg(c).arg(declaredType(first[c]));
        marks << QStringLiteral("?");
    }
    conn.exec(QStringLiteral("create table L (%1)").arg(defs.join(QLatin1Char(','))));
    // All rows go in within one transaction, through a single prepared statement that is rebound
    // and executed once per row.
    conn.withTransaction([&] {
        QSqlQuery insert(conn.database());
        insert.prepare(
            QStringLiteral("insert into L values (%1)").arg(marks.join(QLatin1Char(','))));
        for (int i = 0; i < rows; ++i) {
            const QVariantList row = generator.row(i);
            for (int c = 0; c < columns; ++c)
                insert.bindValue(c, row[c]);
            insert.exec();
        }
    });

    // Reads the whole table back, builds the working dataset's structure from the query, then
    // fills it. The grid shows it with one column per field and takes the captions from the
    // generator.
    vorn::Query query(&conn);
    query.setSql(QStringLiteral("select * from L"));
    query.open();
    vorn::WorkingDataset cds;
    vorn::CreateWorkingDataset(query, cds);
    vorn::FillWorkingDataset(query, cds);
    auto *grid = new vorn::DataGrid;
    grid->setDataSet(&cds);
    for (int c = 0; c < columns; ++c)
        grid->addColumn(QStringLiteral("v1Column%1").arg(c + 1), QStringLiteral("C%1").arg(c),
                        captions[c]);

    // The handlers are installed just before the timer starts and removed right after it stops, so
    // the timed span covers only ExportGridToXls, with its dialog and message answered in code.
    Chooser chooser(out);
    Reader reader;
    vorn::FileDialogs::setHandler(&chooser);
    vorn::Messages::setHandler(&reader);
    QElapsedTimer timer;
    timer.start();
    vorn::ExportGridToXls(QStringLiteral("样品档案"), grid);
    const qint64 ms = timer.elapsed();
    vorn::Messages::setHandler(nullptr);
    vorn::FileDialogs::setHandler(nullptr);
    // The grid was created with new and no parent, so main deletes it itself.
    delete grid;
    std::printf("export %d rows x %d columns through the grid: %lld ms (%s)\n", rows, columns,
                static_cast<long long>(ms), qPrintable(reader.text));
    // The exit status is 0 only when the message the export showed matches the success text.
    return reader.text == QStringLiteral("成功导出!") ? 0 : 1;
}
