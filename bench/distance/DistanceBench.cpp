// The actions a branch office waits for, run through the module's entry and its real windows in
// one fresh process per group (run.sh runs each group through the delaying proxy):
//
//   bench_distance --case <group> [--product CYID]      (connection string in VORN_CONNECTION)
//
//   entry   - connect: the module's connection opened as GetDllForm opens it (the session's
//             settings and the schema's version check included); open2: the archive window
//             (kind 2) made by GetDllForm, shown and painted;
//   sample  - scan20: 20 products scanned into a new sample-taking document; save20: that
//             document saved (保存); resave: the saved document opened again and saved
//             unchanged;
//   stock   - stockopen: the stock window opened for a product (its list and the movement it
//             books at once); book: a date picked and a quantity typed into that movement;
//   product - entrysave: a product opened in the entry dialog and saved unchanged.
//
// Every group but entry runs its actions twice: "first" meets every statement for the first
// time in the process, "again" once the session has prepared them. Each action prints one line:
//   <action> <first|again> <monotonic start ns> <monotonic end ns> <epoch start ns> <epoch end ns>
// for run.sh to count what the proxy and the server logged inside that window.
#include "DataLink.h"
#include "GridDriver.h"
#include "ModuleEntry.h"
#include "ModuleWindows.h"
#include "Session.h"
#include "archive/TfrmCPAdd.h"
#include "common/WorkingDataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "query/TfrmYPCR.h"
#include "sampletaking/TfrmKHGetCPAdd.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <time.h>

using namespace vorn;

namespace {

constexpr int kScans = 20;

class Silent : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &m) override
    {
        if (m.text != u"保存成功！")
            std::fprintf(stderr, "message: %s %s\n", qPrintable(m.text), qPrintable(m.detail));
        return MsgAnswer::Yes;
    }
};

long long clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Runs `action` and prints its window on both clocks.
void timed(const char *action, const char *pass, const std::function<void()> &work)
{
    const long long mono = clockNs(CLOCK_MONOTONIC), real = clockNs(CLOCK_REALTIME);
    work();
    const long long monoEnd = clockNs(CLOCK_MONOTONIC), realEnd = clockNs(CLOCK_REALTIME);
    std::printf("%s %s %lld %lld %lld %lld\n", action, pass, mono, monoEnd, real, realEnd);
    std::fflush(stdout);
}

// Lets the windows lay out and paint what the user would wait for.
void settle()
{
    QApplication::processEvents();
}

void connectModule()
{
    if (!ConnectDatabase())
        throw DbError(QStringLiteral("the module did not connect"));
    DataLink_VORN->session = readSessionValues();
}

QString productKey(int n)
{
    return QStringLiteral("YD%1").arg(n, 7, 10, QLatin1Char('0'));
}

void runEntry()
{
    timed("connect", "first", [] { connectModule(); });
    timed("open2", "first", [] {
        HostCall call;
        call.kind = 2;
        call.styleFlag = 1; // a window of its own, as a host without MDI shows it
        call.operatorName = QStringLiteral("李四");
        call.connectionString = gConnectionString;
        if (!runGetDllForm(call))
            throw DbError(QStringLiteral("GetDllForm opened no window"));
        WindowKinds::instance(2)->show();
        settle();
    });
}

void runSample(const QString &pass, int products, int round)
{
    const ModuleContext context = DataLink_VORN->context();
    const QString customer =
        QStringLiteral("分店%1-%2").arg(QCoreApplication::applicationPid()).arg(round);
    auto entry = std::make_unique<TfrmKHGetCPAdd>(nullptr, context);
    entry->show();
    entry->findChild<QLineEdit *>(QStringLiteral("KHName"))->setText(customer);
    entry->findChild<QLineEdit *>(QStringLiteral("CIF"))->setText(QStringLiteral("0.5"));
    entry->findChild<QLineEdit *>(QStringLiteral("HuiLv"))->setText(QStringLiteral("7.1"));
    entry->findChild<QLineEdit *>(QStringLiteral("LiRunLv"))->setText(QStringLiteral("1.2"));
    settle();
    auto *box = entry->findChild<QLineEdit *>(QStringLiteral("CYID"));
    timed("scan20", qPrintable(pass), [&] {
        for (int i = 0; i < kScans; ++i) {
            box->setText(productKey(1 + (round * kScans + i) * 37 % products));
            entry->CYIDKeyPress();
        }
        settle();
    });
    if (entry->CDS_Sub->recordCount() != kScans)
        throw DbError(QStringLiteral("the scans gave %1 lines").arg(entry->CDS_Sub->recordCount()));
    timed("save20", qPrintable(pass), [&] {
        entry->ToolButton1Click();
        settle();
    });
    if (entry->result() != QDialog::Accepted)
        throw DbError(QStringLiteral("the document was not saved"));
    entry.reset();
    Query saved(context.connection());
    saved.setSql(
        QStringLiteral("select max(CKNO) as CKNO from CP_YDang_KHGet where KHName=:KHName"));
    saved.bindValue(QStringLiteral(":KHName"), customer);
    saved.open();
    const QString number = saved.fieldText(u"CKNO");

    auto again = std::make_unique<TfrmKHGetCPAdd>(nullptr, context);
    again->FKeyCKNO = number;
    again->FOpenMode = EntryMode::Edit;
    again->show();
    settle();
    timed("resave", qPrintable(pass), [&] {
        again->ToolButton1Click();
        settle();
    });
    if (again->result() != QDialog::Accepted)
        throw DbError(QStringLiteral("the document was not saved again"));
}

void runStock(const QString &pass, const QString &productId, int round)
{
    const ModuleContext context = DataLink_VORN->context();
    Query product(context.connection());
    product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID"));
    product.bindValue(QStringLiteral(":CYID"), productId);
    product.open();
    std::unique_ptr<TfrmYPCR> window;
    timed("stockopen", qPrintable(pass), [&] {
        window = std::make_unique<TfrmYPCR>(nullptr, context);
        window->prepare(product, QStringLiteral("入库"));
        window->show();
        settle();
    });
    const int row = window->movements()->recordCount() - 1;
    timed("book", qPrintable(pass), [&] {
        test::pickDateInCell(window->grid(), row, QStringLiteral("cxGridDBColumn1"),
                             QDate::currentDate());
        test::typeIntoCell(window->grid(), row, QStringLiteral("cxGridDBColumn5"),
                           QString::number(round + 2));
        settle();
    });
    window->button(QStringLiteral("TBClose"))->click();
}

void runProduct(const QString &pass, const QString &productId)
{
    const ModuleContext context = DataLink_VORN->context();
    TfrmCPAdd dialog(nullptr, context);
    dialog.FKeyCYID = productId;
    dialog.FOpenMode = EntryMode::Edit;
    dialog.show();
    settle();
    timed("entrysave", qPrintable(pass), [&] {
        dialog.findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
        settle();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString group, productId;
    int products = 1000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--case")
            group = args[i + 1];
        else if (args[i] == u"--products")
            products = args[i + 1].toInt();
    }
    productId = productKey(products / 2);
    gConnectionString = QString::fromUtf8(qgetenv("VORN_CONNECTION"));
    if (group.isEmpty() || gConnectionString.isEmpty() || products < 1) {
        std::fprintf(stderr,
                     "usage: VORN_CONNECTION=... %s --case entry|sample|stock|product"
                     " [--products N]\n",
                     argv[0]);
        return 2;
    }
    Silent silent;
    Messages::setHandler(&silent);
    registerModuleWindows();
    int status = 0;
    try {
        if (group == u"entry") {
            runEntry();
        } else {
            connectModule();
            for (int round = 0; round < 2; ++round) {
                const QString pass = round == 0 ? QStringLiteral("first") : QStringLiteral("again");
                if (group == u"sample")
                    runSample(pass, products, round);
                else if (group == u"stock")
                    runStock(pass, productId, round);
                else if (group == u"product")
                    runProduct(pass, productId);
                else
                    throw DbError(QStringLiteral("no such case: ") + group);
            }
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        status = 1;
    }
    unloadModule();
    Messages::setHandler(nullptr);
    return status;
}
