// One keystroke in a search box of the product archive: 100,000 fetched products of 45
// columns, two boxes (number "12", name "棉 布"), so three "contains" conditions. Ours builds the
// filter from the panel, filters the query's rows and rebuilds the working dataset from them.
// The peers do the same narrowing the two usual other ways: a QSortFilterProxyModel over a
// plain table of QVariants, and asking SQLite again with LIKE and reading the rows it returns.
//
// The products are read from the SQLite file $VORN_FILTER_BENCH_DB (vorn-filter-bench.db in the
// temporary folder when unset). When its CP_YDang does not hold exactly 100,000 products (run.sh
// may have filled it with the demo data generator), they are generated here deterministically.
#include "common/PanelFilter.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace vorn;

namespace {

// The fixture regenerates CP_YDang whenever the table does not hold exactly this many rows. It
// also stops the run if the query then returns any other count, so every benchmark works on the
// same 100,000 products.
constexpr int kRows = 100000;

// The name and SQL type are joined into the create statement. The type string also chooses
// cellValue's fallback for columns without their own case: DECIMAL gives a price, INT gives 0 or
// 1, and anything else gives a nullable short text.
struct Column
{
    const char *name;
    const char *type;
};

// The columns of CP_YDang, the category name of the product query, and two of bookkeeping.
const Column kColumns[] = {
    {"CYID", "varchar(20) primary key"},
    {"CYType", "varchar(20)"},
    {"CYNo", "varchar(40)"},
    {"CYName", "varchar(60)"},
    {"CYEName", "varchar(80)"},
    {"CYSpec", "varchar(60)"},
    {"CYCF", "varchar(60)"},
    {"CYECF", "varchar(80)"},
    {"CYMF", "varchar(20)"},
    {"CYKZ", "varchar(20)"},
    {"CYColor", "varchar(20)"},
    {"CYColorEng", "varchar(20)"},
    {"CYHX", "varchar(20)"},
    {"CYPriceKg", "DECIMAL(18,4)"},
    {"CYPriceM", "DECIMAL(18,4)"},
    {"PBMF", "varchar(20)"},
    {"PBKZ", "varchar(20)"},
    {"defstr1", "varchar(40)"},
    {"DefStr2", "varchar(40)"},
    {"defstr3", "varchar(40)"},
    {"defstr4", "varchar(40)"},
    {"defstr5", "varchar(40)"},
    {"defstr6", "varchar(40)"},
    {"defstr7", "varchar(60)"},
    {"defstr8", "varchar(60)"},
    {"DefStr9", "varchar(60)"},
    {"defnote1", "varchar(40)"},
    {"defnote2", "varchar(40)"},
    {"defnote3", "varchar(40)"},
    {"defnote4", "varchar(40)"},
    {"defnote5", "varchar(40)"},
    {"CYNote", "varchar(200)"},
    {"Price1", "DECIMAL(18,4)"},
    {"Price2", "DECIMAL(18,4)"},
    {"Price3", "DECIMAL(18,4)"},
    {"Price4", "DECIMAL(18,4)"},
    {"Price5", "DECIMAL(18,4)"},
    {"Price6", "DECIMAL(18,4)"},
    {"Price7", "DECIMAL(18,4)"},
    {"TPFlag", "INT"},
    {"KCQty", "DECIMAL(18,4)"},
    {"KCUnit", "varchar(10)"},
    {"CPName", "varchar(40)"},
    {"CYMan", "varchar(20)"},
    {"CYDate", "DATETIME"},
};
// The count is derived from the array. The static_assert pins it at 45 because cellValue's case
// labels (0 to 44) index the columns by position, and an added or removed column would shift them
// all.
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));
static_assert(kColumnCount == 45);

// A 64-bit linear congruential generator with a fixed starting state, so every generation of the
// table yields identical values. next() returns bits 33 to 63 of the state, so a result never
// exceeds 2^31 - 1.
class Random
{
public:
    quint32 next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    // Picks a word by taking next() modulo the array length N, which is deduced from the array
    // reference. Each pick consumes one draw.
    template <size_t N> QString pick(const char *const (&words)[N])
    {
        return QString::fromUtf8(words[next() % N]);
    }
    // Whole cents below max: for example, price(80) takes next() % 8000, giving 0..7999, then
    // divides by 100 for 0.00 to 79.99.
    double price(int max) { return double(next() % (max * 100)) / 100.0; }

private:
    quint64 m_state = 20260101;
};

const char *const kFibres[] = {"全棉", "涤棉", "亚麻", "真丝", "涤纶",
                               "锦纶", "人棉", "天丝", "羊毛", "麻棉"};
const char *const kWeaves[] = {"府绸",   "平纹布", "斜纹布", "帆布", "牛仔布",
                               "弹力布", "提花布", "雪纺",   "汗布", "灯芯绒"};
const char *const kEnglish[] = {
    "Cotton Poplin", "Poly Cotton Twill", "Linen Canvas", "Silk Chiffon",  "Nylon Taffeta",
    "Rayon Jersey",  "Tencel Denim",      "Wool Flannel", "Stretch Satin", "Corduroy"};
const char *const kCompositions[] = {"100%棉",   "65%涤35%棉",  "55%麻45%棉",  "100%桑蚕丝",
                                     "100%涤纶", "97%棉3%氨纶", "70%天丝30%麻"};
const char *const kCompositionsEn[] = {
    "100% Cotton",    "65% Polyester 35% Cotton", "55% Linen 45% Cotton", "100% Silk",
    "100% Polyester", "97% Cotton 3% Spandex",    "70% Tencel 30% Linen"};
const char *const kColours[] = {"白色", "黑色", "藏青", "米黄", "大红", "浅灰", "墨绿"};
const char *const kColoursEn[] = {"White", "Black", "Navy", "Beige", "Red", "Light Grey", "Green"};
const char *const kPatterns[] = {"素色", "条纹", "格子", "印花", "提花"};
const char *const kSuppliers[] = {"绍兴织造厂", "吴江丝绸", "佛山纺织", "常州印染", "南通家纺"};
const char *const kPlaces[] = {"A区", "B区", "C区", "样品间"};
const char *const kPeople[] = {"张三", "李四", "王五", "赵六"};

// Builds one cell. Values come from rnd in call order, and createProducts calls row by row, column
// by column. Reordering the cases, or adding a draw in any of them, therefore changes every value
// generated after it. Columns 0 and 2 take no draw: row 0 gives CYID "YP0000001", and row 1 gives
// CYNo "CP007919" ((1 * 7919) % 1000000, padded to six digits).
QVariant cellValue(Random &rnd, int row, int col)
{
    const QString type = QString::fromLatin1(kColumns[col].type);
    switch (col) {
    case 0:
        return QStringLiteral("YP%1").arg(row + 1, 7, 10, QLatin1Char('0'));
    case 1:
        // CYType spreads rows over CP0001 to CP0040.
        return QStringLiteral("CP%1").arg(rnd.next() % 40 + 1, 4, 10, QLatin1Char('0'));
    case 2:
        return QStringLiteral("CP%1").arg((quint64(row) * 7919) % 1000000, 6, 10, QLatin1Char('0'));
    case 3:
        // CYName is a fibre plus a weave, so the scenario words match a share of the names that
        // depends on these lists.
        return rnd.pick(kFibres) + rnd.pick(kWeaves);
    case 4:
        return rnd.pick(kEnglish);
    case 5:
        return QStringLiteral("%1*%2 %3*%4")
            .arg(rnd.next() % 60 + 20)
            .arg(rnd.next() % 60 + 20)
            .arg(rnd.next() % 100 + 80)
            .arg(rnd.next() % 80 + 60);
    case 6:
        return rnd.pick(kCompositions);
    case 7:
        return rnd.pick(kCompositionsEn);
    case 8:
    case 15:
        return QStringLiteral("%1CM").arg(rnd.next() % 80 + 110);
    case 9:
    case 16:
        return QString::number(rnd.next() % 300 + 80) + QString::fromUtf8("g/㎡");
    case 10:
        return rnd.pick(kColours);
    case 11:
        return rnd.pick(kColoursEn);
    case 12:
        return rnd.pick(kPatterns);
    case 23:
        return rnd.pick(kSuppliers);
    case 18:
    case 27:
        return rnd.pick(kPlaces) + QString::number(rnd.next() % 50 + 1);
    case 31:
        // About a third of the notes are null: one draw decides, and two more build the text.
        return rnd.next() % 3 == 0 ? QVariant()
                                   : QVariant(QString::fromUtf8("客户指定，") + rnd.pick(kColours) +
                                              rnd.pick(kWeaves));
    case 41:
        return QString::fromUtf8("米");
    case 42:
        return rnd.pick(kFibres) + QString::fromUtf8("类");
    case 43:
        return rnd.pick(kPeople);
    case 44:
        return QStringLiteral("2025-%1-%2 10:%3:00")
            .arg(rnd.next() % 12 + 1, 2, 10, QLatin1Char('0'))
            .arg(rnd.next() % 28 + 1, 2, 10, QLatin1Char('0'))
            .arg(rnd.next() % 60, 2, 10, QLatin1Char('0'));
    default:
        break;
    }
    // Fallback for every column without a case, chosen by its declared type.
    if (type.startsWith(QLatin1String("DECIMAL")))
        return rnd.price(80);
    if (type == QLatin1String("INT"))
        return int(rnd.next() % 2);
    // About a quarter of these cells are null. Otherwise a second draw gives S0 to S9998.
    return rnd.next() % 4 == 0 ? QVariant()
                               : QVariant(QStringLiteral("S%1").arg(rnd.next() % 9999));
}

// Prints the reason and exits with status 1. Setup failures thus end the process before any
// benchmark reports numbers.
void fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

// Drops and recreates the table, then inserts kRows rows. Values are bound by position, so
// kColumns' order must match the table's column order.
void createProducts(Connection &conn)
{
    QStringList defs, marks;
    for (const Column &c : kColumns) {
        defs << QString::fromLatin1(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.type);
        marks << QStringLiteral("?");
    }
    conn.exec(QStringLiteral("drop table if exists CP_YDang"));
    conn.exec(QStringLiteral("create table CP_YDang (%1)").arg(defs.join(QLatin1Char(','))));
    // One transaction around all inserts, so SQLite commits once instead of once per insert
    // statement.
    conn.beginTransaction();
    QSqlQuery q(conn.database());
    if (!q.prepare(
            QStringLiteral("insert into CP_YDang values (%1)").arg(marks.join(QLatin1Char(',')))))
        fail(q.lastError().text());
    Random rnd;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumnCount; ++c)
            q.bindValue(c, cellValue(rnd, r, c));
        if (!q.exec())
            fail(q.lastError().text());
    }
    conn.commit();
}

// The peer grid model: one QVariant per cell, as a plain Qt table model keeps them.
class PlainTableModel : public QAbstractTableModel
{
public:
    // Copies every cell out of the store into its own QVariant when the model is built. Later
    // changes to the store are not seen by the model.
    explicit PlainTableModel(const RowStore &store) : m_columns(store.columnCount())
    {
        m_rows.reserve(store.rowCount());
        for (int r = 0; r < store.rowCount(); ++r) {
            QVector<QVariant> row(m_columns);
            for (int c = 0; c < m_columns; ++c)
                row[c] = store.value(r, c);
            m_rows.append(std::move(row));
        }
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // An invalid parent is the table's root. A valid parent has no children, so the model
        // stays flat, as QSortFilterProxyModel expects of a table.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // filterAcceptsRow reads through data() with the default DisplayRole. EditRole is answered
        // the same way.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return m_rows[index.row()][index.column()];
    }

private:
    QVector<QVector<QVariant>> m_rows;
    int m_columns;
};

// Accepts a row only when every (column, word) condition holds, as a case-insensitive substring
// test.
class ContainsProxy : public QSortFilterProxyModel
{
public:
    void setConditions(QVector<QPair<int, QString>> conditions)
    {
        m_conditions = std::move(conditions);
        // The whole mapping rebuilt at once, the proxy's fast path: invalidateFilter() removes
        // and inserts the rows that changed a range at a time.
        invalidate();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // An empty condition list accepts every row. The first failing condition ends the test for
        // that row.
        for (const auto &[col, word] : m_conditions) {
            // Each test goes through index() and data() on the source, two virtual calls per cell,
            // as a generic proxy must.
            const QString text = sourceModel()->index(row, col, parent).data().toString();
            if (!text.contains(word, Qt::CaseInsensitive))
                return false;
        }
        return true;
    }

private:
    QVector<QPair<int, QString>> m_conditions;
};

// What a keystroke leaves in the boxes.
struct Scenario
{
    // UTF-16 literals, converted on use. type() and conditions() both read the same pair, so the
    // proxy peer and our panel filter see the same words.
    const char16_t *number; // CYNO box
    const char16_t *name;   // CYName box
};
// Chosen per run by the benchmark argument: Arg(0) and Arg(1) index this array.
const Scenario kScenarios[] = {
    {u"12", u"棉 布"}, // the measured keystroke: three conditions, about 1% of the rows left
    {u"", u"棉"},      // a first keystroke: one condition, 40% of the rows left
};

struct Fixture
{
    // Opens the SQLite file and generates the products when the count is off. It then fetches the
    // full ordered select once into query. All benchmarks filter this one fetched result. The
    // panel holds two boxes named CYNO and CYName, each with the property tag 2, and the
    // benchmarks hand this panel to BuildPanelFilter.
    Fixture()
    {
        QString path = qEnvironmentVariable("VORN_FILTER_BENCH_DB");
        if (path.isEmpty())
            path = QDir::temp().filePath(QStringLiteral("vorn-filter-bench.db"));
        QString error;
        if (!conn.open(QStringLiteral("Provider=SQLite;Data Source=") + path, &error))
            fail(error);
        {
            QSqlQuery count(conn.database());
            // False when the table is missing (exec fails), empty, or of another size. Any of
            // these cases leads to a full regeneration.
            const bool ready = count.exec(QStringLiteral("select count(*) from CP_YDang")) &&
                               count.next() && count.value(0).toInt() == kRows;
            if (!ready) {
                std::fprintf(stderr, "generating %d products into %s\n", kRows,
                             path.toLocal8Bit().constData());
                createProducts(conn);
            }
        }
        query.setSql(QStringLiteral("select * from CP_YDang order by CYID"));
        query.open();
        if (query.recordCount() != kRows)
            fail(QStringLiteral("unexpected product table"));
        std::fprintf(stderr, "%d products of %d columns from %s\n", query.recordCount(),
                     query.fieldCount(), path.toLocal8Bit().constData());

        panel.setObjectName(QStringLiteral("Panel1"));
        number = new QLineEdit(&panel);
        number->setObjectName(QStringLiteral("CYNO"));
        number->setProperty("tag", 2);
        name = new QLineEdit(&panel);
        name->setObjectName(QStringLiteral("CYName"));
        name->setProperty("tag", 2);
    }

    // Sets both boxes; nothing is connected to their signals here, so only the texts change.
    void type(const Scenario &s)
    {
        number->setText(QString::fromUtf16(s.number));
        name->setText(QString::fromUtf16(s.name));
    }

    // Splits each box at spaces and skips empty parts. The first scenario gives "12" on the CYNO
    // field index and two words on CYName, three conditions in all. The second gives one.
    QVector<QPair<int, QString>> conditions(const Scenario &s) const
    {
        QVector<QPair<int, QString>> out;
        const int cyno = query.fieldIndex(u"CYNO");
        const int cyname = query.fieldIndex(u"CYName");
        for (const QString &w :
             QString::fromUtf16(s.number).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out.append({cyno, w});
        for (const QString &w :
             QString::fromUtf16(s.name).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out.append({cyname, w});
        return out;
    }

    // Built on first use and then kept, so the per-cell copy is paid once, outside any timed loop,
    // and shared by both arguments.
    ContainsProxy &proxy()
    {
        if (!peerModel) {
            peerModel = std::make_unique<PlainTableModel>(*query.store());
            peerProxy = std::make_unique<ContainsProxy>();
            peerProxy->setSourceModel(peerModel.get());
            peerProxy->rowCount(); // the proxy maps its rows from here on
        }
        return *peerProxy;
    }

    Connection conn;
    Query query{&conn};
    WorkingDataset cds;
    QWidget panel;
    QLineEdit *number = nullptr;
    QLineEdit *name = nullptr;
    std::unique_ptr<PlainTableModel> peerModel;
    std::unique_ptr<ContainsProxy> peerProxy;
};

// Global so the fetch and model copies happen once per process, whichever benchmarks are selected.
std::unique_ptr<Fixture> g_fixture;

// Created lazily at the first benchmark call, which runs after main has made the QApplication the
// widgets need.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Each iteration repeats a whole keystroke: it builds the filter text from the panel, filters the
// query's rows, and recreates and refills the working dataset.
void oursFilterAndRebuild(benchmark::State &state)
{
    Fixture &f = fixture();
    f.type(kScenarios[state.range(0)]);
    for (auto _ : state) {
        QString filter;
        BuildPanelFilter(&f.panel, 1, 2, filter);
        ApplyDatasetFilter(f.query, filter);
        CreateWorkingDataset(f.query, f.cds);
        FillWorkingDataset(f.query, f.cds);
        benchmark::DoNotOptimize(f.cds.recordCount());
    }
    // The row count left by the last iteration.
    state.counters["rows"] = f.cds.recordCount();
    // Clears the filter so the next benchmark starts from the unfiltered query.
    ApplyDatasetFilter(f.query, QString());
}
BENCHMARK(oursFilterAndRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same filtering without the rebuild; subtracting it from oursFilterAndRebuild gives the
// rebuild's share.
void oursFilterOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    f.type(kScenarios[state.range(0)]);
    for (auto _ : state) {
        QString filter;
        BuildPanelFilter(&f.panel, 1, 2, filter);
        ApplyDatasetFilter(f.query, filter);
        benchmark::DoNotOptimize(f.query.recordCount());
    }
    state.counters["rows"] = f.query.recordCount();
    ApplyDatasetFilter(f.query, QString());
}
BENCHMARK(oursFilterOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every iteration passes the same conditions. setConditions still calls invalidate(), so each pass
// refilters all rows.
void peerSortFilterProxy(benchmark::State &state)
{
    Fixture &f = fixture();
    ContainsProxy &proxy = f.proxy();
    const auto conditions = f.conditions(kScenarios[state.range(0)]);
    for (auto _ : state) {
        proxy.setConditions(conditions);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["rows"] = proxy.rowCount();
}
BENCHMARK(peerSortFilterProxy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The WHERE clause is built once from the same conditions, one "like ?" per condition joined by
// "and", with field names taken from the fetched query by column index.
void peerSqliteLike(benchmark::State &state)
{
    Fixture &f = fixture();
    const auto conditions = f.conditions(kScenarios[state.range(0)]);
    QStringList where;
    for (const auto &c : conditions)
        where << f.query.fields()[c.first].name + QStringLiteral(" like ?");
    const QString sql = QStringLiteral("select * from CP_YDang where %1 order by CYID")
                            .arg(where.join(QStringLiteral(" and ")));
    int rows = 0;
    // Each iteration prepares, executes and reads a fresh forward-only query, so statement setup
    // is part of the time.
    for (auto _ : state) {
        QSqlQuery q(f.conn.database());
        q.setForwardOnly(true);
        q.prepare(sql);
        for (int i = 0; i < conditions.size(); ++i)
            q.bindValue(i, QLatin1Char('%') + conditions[i].second + QLatin1Char('%'));
        if (!q.exec())
            fail(q.lastError().text());
        rows = 0;
        while (q.next()) {
            // Every value of every returned row is read, so the peer pays for conversion just as a
            // filled dataset would.
            for (int c = 0; c < kColumnCount; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(peerSqliteLike)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Defaults to offscreen so the widgets can be made without a display; a platform set by the
    // caller is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the run with status 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset(); // widgets go before the application object
    return 0;
}
