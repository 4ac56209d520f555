// Sample taking against its peers, one measurement per process (run.sh alternates ours and
// the peer and compares what each produced):
//   save   - saving a new 500-line document through the entry window ("保存") against
//            inserting the same 500 rows with one statement prepared through SQLite's C
//            interface, in one transaction;
//   scan   - adding one line by scanning into a document of 500 lines, against the product
//            look-up alone; the figure is the median of 100 scans;
//   list   - listing 100,000 lines by date range in the list window ("刷新": the procedure,
//            the working dataset, the grid) against iterating the procedure's rows with a
//            forward-only QSqlQuery;
//   filter - one keystroke in the customer box over those 100,000 lines, against a plain
//            loop testing every line's customer for the typed text.
//
// Usage: bench_sampletaking prepare <sqlite file> <lines>
//        bench_sampletaking <case> <ours|peer> <sqlite file>
// Prints: <case> <side> <milliseconds> <digest of the output>.
#include "common/ModuleContext.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/IconList.h"
#include "platform/ui/Messages.h"
#include "sampletaking/SampleTakingStore.h"
#include "sampletaking/TfrmKHGetCPAdd.h"
#include "sampletaking/TfrmKHGetCPManage.h"
#include "server/EngineSetup.h"
#include "server/Server.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace vorn;

namespace {

// The product table holds 2000 products, so every product number that prepare, Entry::fill and
// runScan derive falls in 1..2000.
constexpr int kProducts = 2000;
constexpr int kDocumentLines = 500;
constexpr int kScans = 100;
const QDate kFirstDay(2026, 1, 1);
const QDate kLastDay(2026, 1, 31);

// Answers Yes to every message, so confirmations raised during a save or scan let the run go on
// without a user. Every message except the save-success text is echoed to stderr.
class Silent : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &m) override
    {
        if (m.text != u"保存成功！")
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return MsgAnswer::Yes;
    }
};

// Turns a failed statement into a DbError. main catches it, prints the text and exits with status
// 1.
void exec(QSqlQuery &q)
{
    if (!q.exec())
        throw DbError(q.lastError().text());
}

// Product key with a seven-digit, zero-padded number, e.g. 42 gives "YD0000042". prepare,
// Entry::scan and runScan build keys through this one function so that they agree.
QString productKey(int n)
{
    return QStringLiteral("YD%1").arg(n, 7, 10, QLatin1Char('0'));
}

// Fills the file in one transaction: 2000 products, then `lines` sample-taking lines in documents
// of five. Line i belongs to document i / 5, and that document number picks its customer and its
// day in the month. For example i = 12 gives document NY0000002, customer "O'Neil Textiles", day
// kFirstDay + 2 at 12:12, product YD0000013, cost 22, RMB 26.4 and USD 26.4 / 7.1 + 0.5 ≈ 4.218.
void prepare(Connection &c, int lines)
{
    const QString customers[] = {QStringLiteral("上海华联纺织"), QStringLiteral("宁波外贸"),
                                 QStringLiteral("O'Neil Textiles"), QStringLiteral("广州布行"),
                                 QStringLiteral("Milano Tessuti")};
    const QString types[] = {QStringLiteral("公斤价"), QStringLiteral("米价"),
                             QStringLiteral("码价")};
    c.withTransaction([&] {
        QSqlQuery p(c.database());
        p.prepare(QStringLiteral(
            "insert into CP_YDang (CYID, CYType, CYNo, CYName, CYEName, CYSpec, CYCF, CYECF,"
            " CYMF, CYKZ, CYColor, CYColorEng, Price6, CYPriceKg, CYPriceM)"
            " values (?, 'C1', ?, '全棉府绸', 'Cotton poplin', '40x40/133x72', '100%棉',"
            " '100% cotton', '150CM', '120g/㎡', '白色', 'white', ?, ?, ?)"));
        for (int n = 1; n <= kProducts; ++n) {
            p.bindValue(0, productKey(n));
            p.bindValue(1, QStringLiteral("CT%1").arg(n, 5, 10, QLatin1Char('0')));
            p.bindValue(2, 10.0 + n % 90);
            p.bindValue(3, 30.0 + n % 50);
            p.bindValue(4, 8.0 + (n % 40) / 4.0);
            exec(p);
        }
        QSqlQuery l(c.database());
        l.prepare(QStringLiteral(
            "insert into CP_YDang_KHGet (CKID, CKNO, CYID, KHName, CKYwy, CKDate, CostPrice,"
            " PriceType, CIF, HuiLv, LiRunLv, RMBPrice, USDPrice, CKNote)"
            " values (?, ?, ?, ?, '张三', ?, ?, ?, 0.5, 7.1, 1.2, ?, ?, null)"));
        for (int i = 0; i < lines; ++i) {
            const double cost = 10.0 + i % 90;
            l.bindValue(0, QStringLiteral("NL%1").arg(i, 8, 10, QLatin1Char('0')));
            l.bindValue(1, QStringLiteral("NY%1").arg(i / 5, 7, 10, QLatin1Char('0')));
            l.bindValue(2, productKey(1 + i % kProducts));
            l.bindValue(3, customers[(i / 5) % 5]);
            l.bindValue(4, QDateTime(kFirstDay.addDays((i / 5) % 31), QTime(9 + i % 9, i % 60)));
            l.bindValue(5, cost);
            l.bindValue(6, types[i % 3]);
            l.bindValue(7, cost * 1.2);
            l.bindValue(8, cost * 1.2 / 7.1 + 0.5);
            exec(l);
        }
    });
}

// Both sides pass their output through this, so equal outputs give equal 12-hex-digit MD5 prefixes
// and run.sh can compare them.
QString digest(const QStringList &parts)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Md5)
            .toHex()
            .left(12));
}

// The saved document's rows in line order, keys left out (ours and the peer's differ).
QString savedRows(Connection &c, const QString &number)
{
    // Doubles are printed with four decimals, so the two sides compare by value, not by how each
    // one formats a double.
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral(
        "select CYID, KHName, CKYwy, CKDate, CostPrice, PriceType, CIF, HuiLv, LiRunLv,"
        " RMBPrice, USDPrice, CKNote from CP_YDang_KHGet where CKNO=? order by CKID"));
    q.addBindValue(number);
    exec(q);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).metaType().id() == QMetaType::Double
                          ? QString::number(q.value(i).toDouble(), 'f', 4)
                          : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return digest(out) + QStringLiteral(" rows=") + QString::number(out.size());
}

// One entry window kept alive for a whole case. fill must run before scan, because scan reaches
// through `window`.
struct Entry
{
    std::unique_ptr<TfrmKHGetCPAdd> window;
    void fill(const ModuleContext &context, int lines)
    {
        window = std::make_unique<TfrmKHGetCPAdd>(nullptr, context);
        window->show();
        window->findChild<QLineEdit *>(QStringLiteral("KHName"))->setText(QStringLiteral("O'Neil"));
        window->findChild<QLineEdit *>(QStringLiteral("CIF"))->setText(QStringLiteral("0.5"));
        window->findChild<QLineEdit *>(QStringLiteral("HuiLv"))->setText(QStringLiteral("7.1"));
        window->findChild<QLineEdit *>(QStringLiteral("LiRunLv"))->setText(QStringLiteral("1.2"));
        // The step of 7 shares no factor with 2000, so the 500 lines name 500 distinct products;
        // for example i = 3 gives product 22.
        for (int i = 0; i < lines; ++i)
            scan(1 + (i * 7) % kProducts);
    }
    void scan(int product)
    {
        // A scan is the product key typed into the CYID box, then the key-press handler that adds
        // the line.
        window->findChild<QLineEdit *>(QStringLiteral("CYID"))->setText(productKey(product));
        window->CYIDKeyPress();
    }
};

// Both sides first build the same 500-line document in the window, outside the timer. Ours times
// only the save button. The peer times inserting the window's lines directly, then hashes its rows
// under the number 'PEER'.
double runSave(Connection &c, const ModuleContext &context, bool ours, QString &out)
{
    Entry e;
    e.fill(context, kDocumentLines);
    WorkingDataset &lines = *e.window->CDS_Sub;
    QElapsedTimer t;
    if (ours) {
        t.start();
        e.window->ToolButton1Click();
        const double ms = t.nsecsElapsed() / 1e6;
        if (e.window->result() != QDialog::Accepted)
            throw DbError(QStringLiteral("not saved"));
        // Ours is looked up under today's yyMMdd followed by 001, the number this check expects
        // the first document of the day to get.
        out = savedRows(c, QDate::currentDate().toString(QStringLiteral("yyMMdd")) +
                               QStringLiteral("001"));
        return ms;
    }
    const QDateTime when =
        e.window->findChild<QDateTimeEdit *>(QStringLiteral("CKDate"))->dateTime();
    // The fastest honest floor: one statement prepared through SQLite's own C interface and
    // stepped once per line inside one transaction, the values read by column index and bound
    // as Qt's driver would bind them (so that the saved rows compare equal).
    sqlite3 *db = *static_cast<sqlite3 *const *>(c.database().driver()->handle().data());
    static const char16_t *const cols[] = {u"CYID",     u"CKYwy", u"CostPrice", u"PriceType",
                                           u"CIF",      u"HuiLv", u"LiRunLv",   u"RMBPrice",
                                           u"USDPrice", u"CKNote"};
    // Column indexes are looked up once, before timing, so the loop reads values by position.
    // index[k] maps to statement parameter 3 + k for k ≥ 2.
    int index[10];
    for (int k = 0; k < 10; ++k)
        index[k] = lines.fieldIndex(QStringView(cols[k]));
    // The date is formatted once; it stays alive through the whole loop, which is why it can be
    // bound with SQLITE_STATIC below.
    const QByteArray whenText = when.toString(Qt::ISODateWithMs).toUtf8();
    t.start();
    c.withTransaction([&] {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "insert into CP_YDang_KHGet (CKID, CKNO, CYID, KHName, CKYwy, CKDate,"
                " CostPrice, PriceType, CIF, HuiLv, LiRunLv, RMBPrice, USDPrice,"
                " CKNote) values (?, 'PEER', ?, 'O''Neil', ?, ?, ?, ?, ?, ?, ?, ?,"
                " ?, ?)",
                -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        // Binds the way the Qt driver does: doubles as REAL, integers as INTEGER, null as NULL,
        // everything else as UTF-8 text. The text is copied by SQLite (SQLITE_TRANSIENT) because
        // `text` dies at the end of the call.
        const auto bind = [&](int at, const QVariant &v) {
            switch (v.typeId()) {
            case QMetaType::Double:
                sqlite3_bind_double(stmt, at, v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            default:
                if (v.isNull()) {
                    sqlite3_bind_null(stmt, at);
                } else {
                    const QByteArray text = v.toString().toUtf8();
                    sqlite3_bind_text(stmt, at, text.constData(), int(text.size()),
                                      SQLITE_TRANSIENT);
                }
            }
        };
        const int count = lines.recordCount();
        for (int i = 0; i < count; ++i) {
            char key[16];
            // Peer keys run P00000, P00001, … and sort in line order, so savedRows' order by CKID
            // gives the same sequence as ours.
            std::snprintf(key, sizeof key, "P%05d", i);
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
            bind(2, lines.value(i, index[0]));
            bind(3, lines.value(i, index[1]));
            sqlite3_bind_text(stmt, 4, whenText.constData(), int(whenText.size()), SQLITE_STATIC);
            for (int k = 2; k < 10; ++k)
                bind(3 + k, lines.value(i, index[k]));
            // The statement is finalized before throwing, so the failure leaves no open statement
            // behind when withTransaction unwinds.
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                const QString why = QString::fromUtf8(sqlite3_errmsg(db));
                sqlite3_finalize(stmt);
                throw DbError(why);
            }
            // Reset is needed before the next step can rebind and run the statement again;
            // bindings not overwritten would otherwise carry over.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    });
    const double ms = t.nsecsElapsed() / 1e6;
    out = savedRows(c, QStringLiteral("PEER"));
    return ms;
}

// Each of 100 scans adds a line to a document that already has 500 lines, so ours pays for a full
// document. The peer times only SampleTakingStore::findProduct on one reused Query. Both record
// CYID|CYNo, so the digests match when the look-ups agree.
double runScan(Connection &c, const ModuleContext &context, bool ours, QString &out)
{
    Entry e;
    e.fill(context, kDocumentLines);
    std::vector<double> times;
    QStringList added;
    SampleTakingStore store(&c);
    Query product(&c);
    for (int i = 0; i < kScans; ++i) {
        // A step of 13 through the products, e.g. i = 5 gives product 66.
        const int n = 1 + (i * 13) % kProducts;
        QElapsedTimer t;
        if (ours) {
            t.start();
            e.scan(n);
            times.push_back(t.nsecsElapsed() / 1e6);
            WorkingDataset &lines = *e.window->CDS_Sub;
            lines.last();
            added << lines.fieldText(u"CYID") + QLatin1Char('|') + lines.fieldText(u"CYNo");
        } else {
            t.start();
            store.findProduct(product, productKey(n));
            times.push_back(t.nsecsElapsed() / 1e6);
            added << product.fieldText(u"CYID") + QLatin1Char('|') + product.fieldText(u"CYNo");
        }
    }
    std::sort(times.begin(), times.end());
    out = digest(added) + QStringLiteral(" scans=") + QString::number(added.size());
    // The median after sorting: with 100 times this is index 50, the upper of the two middle
    // values.
    return times[times.size() / 2];
}

// The list window fetched over the whole month.
std::unique_ptr<TfrmKHGetCPManage> openList(const ModuleContext &context)
{
    auto list = std::make_unique<TfrmKHGetCPManage>(nullptr, context);
    list->show();
    list->findChild<QDateEdit *>(QStringLiteral("BegDate"))->setDate(kFirstDay);
    list->findChild<QDateEdit *>(QStringLiteral("EndDate"))->setDate(kLastDay);
    return list;
}

// CKID of each row, in the dataset's own order, so a different order also changes the digest.
QString listedKeys(const DataSet &rows)
{
    QStringList keys;
    const int col = rows.fieldIndex(u"CKID");
    for (int r = 0; r < rows.recordCount(); ++r)
        keys << rows.text(r, col);
    return digest(keys) + QStringLiteral(" rows=") + QString::number(keys.size());
}

// Ours times only the refresh click on a window that is already open.
double runList(Connection &c, const ModuleContext &context, bool ours, QString &out)
{
    QElapsedTimer t;
    if (ours) {
        auto list = openList(context);
        t.start();
        list->TBRafreshClick();
        const double ms = t.nsecsElapsed() / 1e6;
        out = listedKeys(*list->lines());
        return ms;
    }
    // The statement the procedure runs, each row's every value read once.
    Query probe(&c);
    // The procedure's SQL is taken from fetchDocument for a dummy document "-". Its
    // single-document condition is then swapped for the date range the list window uses.
    SampleTakingStore(&c).fetchDocument(probe, QStringLiteral("-"));
    const QString sql = probe.sql();
    QString rangeSql = sql;
    rangeSql.replace(QStringLiteral(" where A.CKNO = :CKID"),
                     QStringLiteral(" where A.CKDate >= :Begdate and A.CKDate < :EndDate"));
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    t.start();
    // Preparing falls inside the timer, as the list window also has to parse its statement.
    if (!q.prepare(rangeSql))
        throw DbError(q.lastError().text());
    q.bindValue(QStringLiteral(":Begdate"), kFirstDay.startOfDay());
    // The upper bound is the start of the day after kLastDay and the comparison is strict, so the
    // whole last day is included.
    q.bindValue(QStringLiteral(":EndDate"), kLastDay.addDays(1).startOfDay());
    exec(q);
    QStringList keys;
    int cols = q.record().count(), key = q.record().indexOf(QStringLiteral("CKID"));
    qint64 touched = 0;
    while (q.next()) {
        for (int i = 0; i < cols; ++i)
            touched += q.value(i).isValid();
        keys << q.value(key).toString();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    out = digest(keys) + QStringLiteral(" rows=") + QString::number(keys.size());
    return touched > 0 ? ms : -ms;
}

// Both sides refresh and type "宁" first, so the keystroke measured is the second one, "宁波", over
// rows already fetched.
double runFilter(const ModuleContext &context, bool ours, QString &out)
{
    auto list = openList(context);
    list->TBRafreshClick();
    auto *box = list->findChild<QLineEdit *>(QStringLiteral("KHName"));
    box->setText(QStringLiteral("宁")); // the first keystroke
    QElapsedTimer t;
    if (ours) {
        t.start();
        box->setText(QStringLiteral("宁波")); // the one measured
        const double ms = t.nsecsElapsed() / 1e6;
        out = listedKeys(*list->lines());
        return ms;
    }
    // The floor: every fetched line's customer tested for the text, the keys collected.
    WorkingDataset &rows = *list->lines();
    // The box is emptied with signals blocked, so clearing it starts no filtering of its own.
    box->blockSignals(true);
    box->clear();
    box->blockSignals(false);
    list->ToolButton2Click();
    const int customer = rows.fieldIndex(u"KHName"), key = rows.fieldIndex(u"CKID");
    t.start();
    QStringList keys;
    QString scratch;
    for (int r = 0; r < rows.recordCount(); ++r)
        if (rows.textView(r, customer, scratch).contains(u"宁波", Qt::CaseInsensitive))
            keys << rows.text(r, key);
    const double ms = t.nsecsElapsed() / 1e6;
    out = digest(keys) + QStringLiteral(" rows=") + QString::number(keys.size());
    return ms;
}

} // namespace

// Both command forms need three arguments after the program name. The file is the second of them
// for prepare and the third for a measured case.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s prepare <file> <lines> | <case> <ours|peer> <file>\n",
                     argv[0]);
        return 2;
    }
    installEngineSetup();
    const bool preparing = args[1] == u"prepare";
    const QString file = preparing ? args[2] : args[3];
    Connection c;
    QString error;
    if (!c.open(QStringLiteral("Provider=SQLite;Data Source=") + file, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Silent silent;
    Messages::setHandler(&silent);
    try {
        if (preparing) {
            prepare(c, args[3].toInt());
            return 0;
        }
        SessionValues session;
        session.operatorName = QStringLiteral("李四");
        IconList icons;
        const ModuleContext context(&c, &session, &icons);
        const bool ours = args[2] == u"ours";
        QString out;
        double ms = 0;
        // An unknown case name exits with status 2, the same as a usage error.
        if (args[1] == u"save")
            ms = runSave(c, context, ours, out);
        else if (args[1] == u"scan")
            ms = runScan(c, context, ours, out);
        else if (args[1] == u"list")
            ms = runList(c, context, ours, out);
        else if (args[1] == u"filter")
            ms = runFilter(context, ours, out);
        else
            return 2;
        // One line per run: case, side, milliseconds with four decimals, then the digest and count
        // that the case produced.
        QTextStream(stdout) << args[1] << ' ' << args[2] << ' ' << QString::number(ms, 'f', 4)
                            << ' ' << out << Qt::endl;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    Messages::setHandler(nullptr);
    return 0;
}
