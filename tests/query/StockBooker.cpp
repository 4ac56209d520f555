// Books stock movements of one sample through the stock window, in a process of its own, as a
// second workstation would: each booking opens the window (one new movement), gives it a date
// and a quantity in the grid, changes the quantity once, deletes every fifth booking and
// leaves with 关闭.
//
//   stock_booker --connection "<OLE DB string>" --sample S1 --direction 出库 --count 30
//                --out results.txt
//
// Each line of the output is a movement and its final signed quantity, or "deleted".
#include "common/ModuleContext.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/IconList.h"
#include "platform/ui/Messages.h"
#include "query/StockStore.h"
#include "query/TfrmYPCR.h"
#include "server/EngineSetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

using namespace vorn;

namespace {

// Nobody is at the screen: the delete question is answered Yes, anything else is an error
// that fails the run.
class AnsweringMessages : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &m) override
    {
        if (m.text == QStringLiteral("确定要删除数据吗？"))
            return MsgAnswer::Yes;
        std::fprintf(stderr, "stock_booker: %s %s\n", qPrintable(m.text), qPrintable(m.detail));
        ++unexpected;
        return MsgAnswer::Ok;
    }
    int unexpected = 0;
};

// Commits a value into a cell the way the grid's editor does when the user leaves it.
void enter(DataGrid *grid, int row, const char *column, const QVariant &value, const QString &text)
{
    grid->commitCell(grid->viewIndex(row, grid->column(QString::fromLatin1(column))), value, text);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption connectionOpt(
        QStringLiteral("connection"), QStringLiteral("OLE DB string"), QStringLiteral("string"));
    const QCommandLineOption sampleOpt(QStringLiteral("sample"), QStringLiteral("CYID"),
                                       QStringLiteral("id"));
    const QCommandLineOption directionOpt(QStringLiteral("direction"),
                                          QStringLiteral("入库 or 出库"), QStringLiteral("text"));
    const QCommandLineOption countOpt(QStringLiteral("count"), QStringLiteral("bookings"),
                                      QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("output file"),
                                    QStringLiteral("file"));
    parser.addOptions({connectionOpt, sampleOpt, directionOpt, countOpt, outOpt});
    parser.process(app);

    AnsweringMessages answers;
    Messages::setHandler(&answers);
    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(parser.value(connectionOpt), &error)) {
        std::fprintf(stderr, "stock_booker: %s\n", qPrintable(error));
        return 2;
    }
    QFile out(parser.value(outOpt));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;

    SessionValues session;
    session.operatorName = QStringLiteral("booker");
    IconList icons;
    const ModuleContext context(&connection, &session, &icons);
    Query product(&connection);
    product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID"));
    product.bindValue(QStringLiteral(":CYID"), parser.value(sampleOpt));
    product.open();
    const QString direction = parser.value(directionOpt);
    const int sign = StockStore::signOf(direction);
    const QDate today = QDate::currentDate();
    const int count = parser.value(countOpt).toInt();
    for (int i = 1; i <= count; ++i) {
        TfrmYPCR window(nullptr, context);
        window.prepare(product, direction);
        window.show();
        WorkingDataset *rows = window.movements();
        const int row = rows->recordCount() - 1;
        const QString id = rows->text(row, rows->fieldIndex(u"CRID"));
        DataGrid *grid = window.grid();
        enter(grid, row, "cxGridDBColumn1", today, today.toString(Qt::ISODate));
        const int first = i % 9 + 1, last = i % 4 + 1;
        enter(grid, row, "cxGridDBColumn5", double(first), QString::number(first));
        enter(grid, row, "cxGridDBColumn5", double(last), QString::number(last));
        if (i % 5 == 0) {
            rows->setRecNo(row);
            window.TBDelClick();
            out.write(id.toUtf8() + " deleted\n");
        } else {
            out.write(id.toUtf8() + ' ' + QByteArray::number(sign * last) + '\n');
        }
        window.TBCloseClick();
    }
    Messages::setHandler(nullptr);
    return answers.unexpected == 0 ? 0 : 1;
}
