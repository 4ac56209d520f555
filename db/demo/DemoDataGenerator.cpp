/*
 * Fills the module's tables with a demo archive of fabric samples: a three-level category tree, a
 * dictionary of common names, then the configured number of products with their stock movements
 * and sample-taking lines. All random values come from one Dice seeded from the options and drawn
 * in a fixed order, so the same seed and the same today date give the same rows. Each table gets
 * its own BatchInsert inside a single transaction that is rolled back on any exception, and each
 * table is analyzed afterwards. hasData and clear let a caller look for existing rows or remove
 * them before fill.
 */
#include "DemoDataGenerator.h"

#include "BatchInsert.h"
#include "platform/db/DbError.h"
#include "server/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <random>

namespace vorn {

namespace {

// Draws from a fixed generator with fixed arithmetic (no std distributions, whose results
// differ between standard libraries), so a seed gives the same archive everywhere.
class Dice
{
public:
    explicit Dice(quint64 seed) : m_engine(seed) {}
    // Reduces the engine's output modulo n to get 0 to n - 1. When n is 1 or less it returns 0
    // without drawing, so the engine does not advance.
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint64(n)); }
    // Both ends are included, so between(22, 64) has 43 possible values.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double money(double lo, double hi) // two decimals
    {
        // Draws one of 1000001 steps across the range and rounds to cents. For example, money(18,
        // 160) with a draw of 500000 gives 18 + 142 × 0.5 = 89.00.
        return std::round((lo + (hi - lo) * double(m_engine() % 1000001) / 1000000.0) * 100.0) /
               100.0;
    }
    // True when below(100) lands on 0 to percent - 1, so chance(10) hits 10 of the 100 values.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N> const T &pick(const T (&items)[N])
    {
        return items[below(int(N))];
    }

private:
    std::mt19937_64 m_engine;
};

// A kind of fabric: its sub-kinds, and the common names and compositions (indexes into
// kNames and kCompositions, -1 ends a list) its products get.
struct TopCategory
{
    const char *name;
    const char *code; // starts the product numbers filed under it
    const char *subs[5];
    // Every entry in kTop starts both lists with a real index, so pickIndex always finds at least
    // one entry.
    int names[5];
    int compositions[4];
};

// Ten kinds with five sub-kinds and four variants each give 10 + 50 + 200 = 260 category rows.
const TopCategory kTop[] = {
    {"棉布", "CT", {"府绸", "斜纹", "帆布", "平纹", "灯芯绒"}, {0, 2, 7, 19, 20}, {0, 2, -1, -1}},
    {"麻布", "LN", {"亚麻", "苎麻", "棉麻", "麻粘", "汉麻"}, {3, 22, -1, -1, -1}, {3, 4, -1, -1}},
    {"丝绸",
     "SK",
     {"真丝双绉", "素绉缎", "电力纺", "乔其纱", "桑蚕丝针织"},
     {4, 5, 21, -1, -1},
     {5, -1, -1, -1}},
    {"化纤",
     "PL",
     {"春亚纺", "塔丝隆", "雪纺", "仿记忆", "涤纶牛津"},
     {13, 14, 5, 6, -1},
     {6, 10, -1, -1}},
    {"混纺",
     "BL",
     {"涤棉", "棉粘", "天丝棉", "莫代尔棉", "竹纤维棉"},
     {1, 10, 12, -1, -1},
     {1, 7, -1, -1}},
    {"针织", "KN", {"汗布", "罗纹", "卫衣布", "珠地", "毛圈"}, {11, 17, 18, 9, -1}, {0, 8, 6, -1}},
    {"牛仔",
     "DN",
     {"弹力牛仔", "纯棉牛仔", "水洗牛仔", "色织牛仔", "针织牛仔"},
     {8, -1, -1, -1, -1},
     {0, 2, -1, -1}},
    {"功能面料",
     "FN",
     {"防水透气", "防紫外线", "阻燃", "抗菌", "吸湿速干"},
     {23, 13, 6, -1, -1},
     {6, 10, -1, -1}},
    {"毛纺",
     "WL",
     {"精纺呢绒", "粗纺呢绒", "羊绒", "法兰绒", "华达呢"},
     {15, 16, -1, -1, -1},
     {9, -1, -1, -1}},
    {"提花",
     "JQ",
     {"色织提花", "大提花", "小提花", "烂花", "绣花"},
     {21, 20, -1, -1, -1},
     {0, 5, 6, -1}},
};
// The four variant words, each appended to a sub-kind's name to make a leaf category.
const char *const kLeafKinds[] = {"精梳", "弹力", "色织", "印花"};

struct FabricName
{
    const char *chinese;
    const char *english;
};
const FabricName kNames[] = {
    {"全棉府绸", "Cotton poplin"},
    {"涤棉弹力布", "Poly-cotton stretch"},
    {"长绒棉斜纹", "Long-staple cotton twill"},
    {"亚麻平纹布", "Linen plain weave"},
    {"真丝双绉", "Silk crepe de chine"},
    {"雪纺", "Chiffon"},
    {"牛津布", "Oxford cloth"},
    {"灯芯绒", "Corduroy"},
    {"牛仔布", "Denim"},
    {"珊瑚绒", "Coral fleece"},
    {"天丝斜纹", "Tencel twill"},
    {"莫代尔汗布", "Modal jersey"},
    {"竹纤维平纹", "Bamboo plain weave"},
    {"塔丝隆", "Taslan"},
    {"春亚纺", "Pongee"},
    {"华达呢", "Gabardine"},
    {"法兰绒", "Flannel"},
    {"罗纹布", "Rib knit"},
    {"卫衣布", "Fleece-back terry"},
    {"帆布", "Canvas"},
    {"色织格子布", "Yarn-dyed check"},
    {"提花缎", "Jacquard satin"},
    {"棉麻混纺布", "Cotton-linen blend"},
    {"防水透气布", "Waterproof breathable fabric"},
};

struct Composition
{
    const char *chinese;
    const char *english;
    const char *raw;
};
const Composition kCompositions[] = {
    {"100%棉", "100% Cotton", "精梳棉"},
    {"65%涤 35%棉", "65% Polyester 35% Cotton", "涤纶短纤/棉"},
    {"97%棉 3%氨纶", "97% Cotton 3% Spandex", "棉/氨纶包芯纱"},
    {"100%亚麻", "100% Linen", "亚麻长纤"},
    {"55%麻 45%棉", "55% Linen 45% Cotton", "亚麻/棉"},
    {"100%桑蚕丝", "100% Mulberry silk", "桑蚕丝"},
    {"100%涤纶", "100% Polyester", "涤纶长丝"},
    {"70%天丝 30%棉", "70% Tencel 30% Cotton", "莱赛尔/棉"},
    {"95%莫代尔 5%氨纶", "95% Modal 5% Spandex", "莫代尔/氨纶"},
    {"80%羊毛 20%锦纶", "80% Wool 20% Nylon", "澳毛/锦纶"},
    {"100%锦纶", "100% Nylon", "锦纶长丝"},
};

struct Colour
{
    const char *chinese;
    const char *english;
};
const Colour kColours[] = {
    {"白色", "White"},      {"黑色", "Black"},    {"藏青", "Navy"},       {"米白", "Off-white"},
    {"卡其", "Khaki"},      {"酒红", "Burgundy"}, {"浅灰", "Light grey"}, {"天蓝", "Sky blue"},
    {"军绿", "Army green"}, {"驼色", "Camel"},    {"粉红", "Pink"},       {"咖啡", "Coffee"},
};

// One of a list of indexes that -1 ends.
template <size_t N> int pickIndex(Dice &dice, const int (&list)[N])
{
    // Counts the entries before the first -1, or all N. For example, {3, 22, -1, -1, -1} gives 2,
    // and the result is then 3 or 22.
    int count = 0;
    while (count < int(N) && list[count] >= 0)
        ++count;
    return list[dice.below(count)];
}

const char *const kPatterns[] = {"素色", "条纹", "格子", "印花", "提花", "扎染"};
const char *const kSuppliers[] = {"绍兴柯桥华纺纺织有限公司",
                                  "吴江盛泽丝绸织造厂",
                                  "佛山西樵纺织有限公司",
                                  "南通海门家纺面料厂",
                                  "常州新北印染有限公司",
                                  "石狮宏达针织有限公司",
                                  "广州中大布行",
                                  "无锡锡山色织厂"};
const char *const kOrderSources[] = {"展会", "老客户", "网站询盘", "业务员开发", "工厂推荐"};
const char *const kCustomers[] = {
    "上海锦程服饰有限公司", "杭州丝路贸易有限公司", "Fashion Line GmbH", "Atelier Rose SARL",
    "深圳优衣坊服装厂",     "Nordic Wear AB",       "宁波申洲外贸公司",  "Urban Thread Ltd."};
const char *const kSalespeople[] = {"张伟", "王芳", "李娜", "刘洋", "陈静"};
const char *const kUnits[] = {"米", "码", "公斤"};
const char *const kPriceTypes[] = {"公斤价", "米价", "码价"};
const char *const kYarnCounts[] = {"21S", "32S", "40S", "60S", "80S", "150D", "75D"};

// The tables hold UTF-8 literals as plain char pointers, and t turns them into QString.
QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QVariant noNumber()
{
    // A null value of type double, for number columns that get no value.
    return QVariant(QMetaType::fromType<double>());
}

double round4(double v)
{
    // Rounds to four decimals, for example 12.345678 becomes 12.3457.
    return std::round(v * 10000.0) / 10000.0;
}

const QStringList &productColumns()
{
    // Holds 42 column names, bound by position. Their order must match the order of the values in
    // the products.add call in fill, and BatchInsert throws if the counts differ.
    static const QStringList c =
        QStringLiteral(
            "CYID,CYType,CYNo,CYName,CYEName,CYSpec,CYCF,CYECF,CYMF,CYKZ,CYColor,CYColorEng,CYHX,"
            "CYPriceKg,CYPriceM,PBMF,PBKZ,defstr1,DefStr2,defstr3,defstr4,defstr5,defstr6,defstr7,"
            "defstr8,DefStr9,defnote1,defnote2,defnote3,defnote4,defnote5,CYNote,Price1,Price2,"
            "Price3,Price4,Price5,Price6,Price7,TPFlag,KCQty,KCUnit")
            .split(QLatin1Char(','));
    return c;
}

} // namespace

DemoDataGenerator::DemoDataGenerator(Options options) : m_options(std::move(options)) {}

QString DemoDataGenerator::productKey(int n)
{
    // Pads the number to seven digits, for example productKey(42) gives YD0000042.
    return QStringLiteral("YD%1").arg(n, 7, 10, QLatin1Char('0'));
}

bool DemoDataGenerator::hasData(Connection &connection)
{
    // Runs one query per table and returns true at the first table that has a row. A query that
    // fails throws DbError.
    for (const QString &table : Schema::tableNames()) {
        QSqlQuery q(connection.database());
        // Table names from the module's own list.
        if (!q.exec(QStringLiteral("select 1 from %1 limit 1").arg(table)))
            throw DbError(q.lastError().text());
        if (q.next())
            return true;
    }
    return false;
}

void DemoDataGenerator::clear(Connection &connection)
{
    // Every delete runs inside one transaction.
    connection.withTransaction([&] {
        for (const QString &table : Schema::tableNames())
            connection.exec(QStringLiteral("delete from %1").arg(table));
    });
}

DemoDataGenerator::Summary DemoDataGenerator::fill(Connection &connection, const Progress &progress)
{
    Summary summary;
    Dice dice(m_options.seed);
    if (connection.engine() == Engine::SQLite) {
        // Product numbers reach their index in no particular order; a page cache of 128 MB
        // (instead of 2 MB) keeps the index in memory while a million rows go in.
        connection.exec(QStringLiteral("PRAGMA cache_size = -131072"));
    }
    // All inserts share this transaction. On any exception it is rolled back and the exception
    // rethrown, so a failed fill commits none of its rows.
    connection.beginTransaction();
    try {
        // Categories: ten kinds of fabric, five sub-kinds each, four variants of each sub-kind.
        struct Leaf
        {
            QString id;
            int top;
        };
        QVector<Leaf> leaves;
        BatchInsert categories(
            connection, QStringLiteral("CP_Type"),
            QStringLiteral("CPID,CPParent,CPLevel,CPOrder,CPName,CPNo").split(QLatin1Char(',')));
        // One counter numbers all three levels in the order they are created: LB0001 is the first
        // kind, LB0002 its first sub-kind, and LB0003 to LB0006 that sub-kind's variants.
        int categoryNo = 0;
        auto category = [&](const QString &parent, int level, const QVariant &order,
                            const QString &name, const QString &code) {
            const QString id = QStringLiteral("LB%1").arg(++categoryNo, 4, 10, QLatin1Char('0'));
            categories.add({id, parent, level, order, name, code});
            return id;
        };
        QStringList topIds;
        const int topCount = int(std::size(kTop));
        for (int i = 0; i < topCount; ++i) {
            const TopCategory &top = kTop[i];
            // Top categories have parent "-1" and level 0, and their order is their 1-based
            // position in kTop.
            const QString topId =
                category(QStringLiteral("-1"), 0, i + 1, t(top.name), t(top.code));
            topIds << topId;
            for (int s = 0; s < 5; ++s) {
                // Some sub-kinds have no place in the order; the tree shows them first.
                const QVariant order =
                    s == 4 ? QVariant(QMetaType::fromType<int>()) : QVariant(s + 1);
                const QString subId = category(topId, 1, order, t(top.subs[s]),
                                               QStringLiteral("%1%2").arg(t(top.code)).arg(s + 1));
                for (int v = 0; v < 4; ++v) {
                    const QString leafId = category(
                        subId, 2, v + 1, t(top.subs[s]) + QLatin1Char('-') + t(kLeafKinds[v]),
                        QStringLiteral("%1%2%3").arg(t(top.code)).arg(s + 1).arg(v + 1));
                    // Each leaf keeps the index of its kind, so products can take that kind's
                    // names and compositions and be counted per kind.
                    leaves.append({leafId, i});
                }
            }
        }
        // With 6 columns a batch holds 200 rows, so add writes the first 200 categories and finish
        // writes the other 60.
        categories.finish();
        summary.categories = categories.rowsWritten();

        // The dictionary's common names: the header row of the kind, then one item per name.
        BatchInsert dictionary(
            connection, QStringLiteral("KH_ZDY"),
            QStringLiteral("ZdyNo,ZdyName,Type,MainType,Note,OrderNo,ZdyFlag,HelpType,valid")
                .split(QLatin1Char(',')));
        // The header row has code YPName and type Main, with null OrderNo and ZdyFlag. Every item
        // below points back to it through Type.
        dictionary.add({QStringLiteral("YPName"), QStringLiteral("样品名称"),
                        QStringLiteral("Main"), QString(), QString(), noNumber(),
                        QVariant(QMetaType::fromType<int>()), QString(), QString()});
        int itemNo = 0;
        for (const FabricName &n : kNames) {
            ++itemNo;
            dictionary.add({QStringLiteral("ZD%1").arg(itemNo, 4, 10, QLatin1Char('0')),
                            t(n.chinese), QStringLiteral("YPName"), QString(), t(n.english),
                            double(itemNo), 0, QString(), QStringLiteral("Y")});
        }
        dictionary.finish();
        // The header row is not counted as an item.
        summary.dictionaryItems = dictionary.rowsWritten() - 1;

        // Products, their stock movements (which give KCQty) and the sample-taking lines.
        BatchInsert products(connection, QStringLiteral("CP_YDang"), productColumns());
        BatchInsert movements(
            connection, QStringLiteral("CK_YP_CR"),
            QStringLiteral("CRID,CYID,CRType,CRFlag,CRQty,CRTime,Filler,Editer,Edittime")
                .split(QLatin1Char(',')));
        BatchInsert lines(
            connection, QStringLiteral("CP_YDang_KHGet"),
            QStringLiteral("CKID,CKNO,CYID,KHName,CKYwy,CKDate,CostPrice,PriceType,CIF,"
                           "HuiLv,LiRunLv,RMBPrice,USDPrice,CKNote")
                .split(QLatin1Char(',')));
        // Counts products under each kind, to find the largest kind after the loop.
        QVector<int> perTop(topCount, 0);
        int movementNo = 0;
        int lineNo = 0;
        int documentNo = 0;
        // The open document: lines of one customer on one day.
        int documentLinesLeft = 0;
        QString documentKey, documentCustomer, documentSalesperson;
        QDateTime documentDate;

        for (int n = 1; n <= m_options.products; ++n) {
            // Each dice call advances the engine, so adding, removing or reordering a draw
            // anywhere in this loop changes every later value for the same seed. The leaf is drawn
            // evenly from all 200 leaves.
            const Leaf &leaf = leaves[dice.below(int(leaves.size()))];
            ++perTop[leaf.top];
            const QString key = productKey(n);
            const QString number =
                QStringLiteral("%1%2").arg(t(kTop[leaf.top].code)).arg(n, 7, 10, QLatin1Char('0'));
            const FabricName &name = kNames[pickIndex(dice, kTop[leaf.top].names)];
            const Composition &comp = kCompositions[pickIndex(dice, kTop[leaf.top].compositions)];
            const Colour &colour = dice.pick(kColours);
            const bool inches = dice.chance(10);
            const int widthCm = inches ? 0 : dice.between(22, 64) * 5; // 110 to 320 cm
            const int widthIn = inches ? dice.pick({57, 58, 60, 62}) : 0;
            const int weight = dice.between(16, 80) * 5; // 80 to 400 g/㎡
            const double priceKg = dice.money(18, 160);
            const double widthForPrice = inches ? widthIn * 2.54 : widthCm;
            // Converts the price per kilogram to a price per metre through the weight of one metre
            // of cloth: width in cm × g/㎡ / 100000 gives kg. For example, 150 cm at 200 g/㎡ gives
            // 0.3 kg, and at 50 per kg that is 15.0 per metre. Widths in inches are first
            // multiplied by 2.54.
            const double priceM = round4(priceKg * widthForPrice * weight / 100000.0);
            const QString width =
                inches ? QStringLiteral("%1\"").arg(widthIn) : QStringLiteral("%1CM").arg(widthCm);
            const int warp = dice.pick({90, 100, 110, 120, 133, 144});
            const int weft = dice.pick({50, 60, 72, 76, 80, 90});
            const QString yarn = t(dice.pick(kYarnCounts));
            const int supplier = dice.below(int(std::size(kSuppliers)));
            const double greige = dice.money(6, 30);
            const double dyeing = dice.money(2, 12);
            const double finishing = dice.money(0.5, 5);
            const double fob = dice.money(0.8, 3);
            // The selling price is 105% to 130% of the price per metre.
            const double price = round4(priceM * dice.between(105, 130) / 100.0);

            // Stock: every sixth product has a few movements.
            double stock = 0;
            if (n % 6 == 0) {
                const int count = dice.between(1, 3);
                for (int m = 0; m < count; ++m) {
                    // The first movement is always an intake, and later ones are intakes with a
                    // 60% chance. The stock is their signed sum and can go below zero, for example
                    // in 10 and out 25 gives -15.
                    const bool in = m == 0 || dice.chance(60);
                    const double qty = dice.between(1, 40);
                    stock += in ? qty : -qty;
                    // Movement days fall within the 365 days up to today.
                    const QDate day = m_options.today.addDays(-dice.between(0, 365));
                    movements.add(
                        {QStringLiteral("CR%1").arg(++movementNo, 7, 10, QLatin1Char('0')), key,
                         in ? QStringLiteral("入库") : QStringLiteral("出库"), in ? 1 : -1, qty,
                         day, t(dice.pick(kSalespeople)), QString(),
                         QVariant(QMetaType::fromType<QDateTime>())});
                }
            }

            // Values follow productColumns() one for one. The spec drops the last character of the
            // yarn count and uses it twice, so "40S" with 133 and 72 gives "40x40/133x72". The
            // stock text and the cabinet are left empty when the stock is zero, while KCQty always
            // gets the number.
            products.add(
                {key,
                 leaf.id,
                 number,
                 t(name.chinese),
                 t(name.english),
                 QStringLiteral("%1x%2/%3x%4")
                     .arg(yarn.left(yarn.size() - 1), yarn.left(yarn.size() - 1))
                     .arg(warp)
                     .arg(weft),
                 t(comp.chinese),
                 t(comp.english),
                 width,
                 QStringLiteral("%1g/㎡").arg(weight),
                 t(colour.chinese),
                 t(colour.english),
                 t(dice.pick(kPatterns)),
                 priceKg,
                 priceM,
                 inches ? QStringLiteral("%1\"").arg(widthIn + 2)
                        : QStringLiteral("%1CM").arg(widthCm + 5),
                 QStringLiteral("%1g/㎡").arg(weight + dice.between(1, 4) * 5),
                 dice.chance(30) ? QStringLiteral("OLD-%1").arg(dice.between(1000, 9999))
                                 : QString(),
                 QStringLiteral("%1-%2-%3")
                     .arg(QChar(u'A' + dice.below(6)))
                     .arg(dice.between(1, 20), 2, 10, QLatin1Char('0'))
                     .arg(dice.between(1, 40), 2, 10, QLatin1Char('0')),
                 QStringLiteral("%1x%2").arg(warp).arg(weft),
                 QStringLiteral("%1/%2").arg(dice.between(600, 1200)).arg(dice.between(500, 1100)),
                 QStringLiteral("%1").arg(dice.between(1, 50)),
                 QStringLiteral("GYS%1").arg(supplier + 1, 3, 10, QLatin1Char('0')),
                 t(kSuppliers[supplier]),
                 t(comp.raw),
                 QStringLiteral("%1筘 %2穿").arg(dice.between(120, 240)).arg(dice.between(2, 4)),
                 stock != 0 ? QString::number(stock) : QString(),
                 stock != 0 ? QStringLiteral("样品间%1号柜").arg(dice.between(1, 12)) : QString(),
                 t(dice.pick(kOrderSources)),
                 t(kSuppliers[(supplier + 3) % int(std::size(kSuppliers))]),
                 yarn,
                 dice.chance(15) ? QStringLiteral("客户指定色卡") : QString(),
                 double(dice.between(2, 8)),
                 greige,
                 dyeing,
                 fob,
                 finishing,
                 price,
                 round4(price * 1.15),
                 0,
                 stock,
                 t(dice.pick(kUnits))});

            // Sample takings: about one line for every eight products, in documents of one
            // to six lines of the same customer and day.
            if (dice.below(8) == 0) {
                // A new document opens only when the previous one has used up its lines. Its
                // customer, salesperson and time are shared by all of its lines.
                if (documentLinesLeft == 0) {
                    documentLinesLeft = dice.between(1, 6);
                    documentKey = QStringLiteral("NY%1").arg(++documentNo, 7, 10, QLatin1Char('0'));
                    documentCustomer = t(dice.pick(kCustomers));
                    documentSalesperson = t(dice.pick(kSalespeople));
                    // Document times fall within the last 180 days, at hours 8 to 18 and minutes 0
                    // to 59.
                    documentDate = QDateTime(m_options.today.addDays(-dice.between(0, 180)),
                                             QTime(dice.between(8, 18), dice.below(60)));
                }
                --documentLinesLeft;
                const QString priceType = t(dice.pick(kPriceTypes));
                // The cost follows the price type: the price per kilogram, the price per metre, or
                // the price per yard, which is the price per metre / 1.0936. For example, 15.00
                // per metre gives 13.7162 per yard.
                const double cost = priceType == QLatin1String("公斤价") ? priceKg
                                    : priceType == QLatin1String("米价") ? priceM
                                                                         : round4(priceM / 1.0936);
                // Exchange rates run from 7.10 to 7.29.
                const double rate = 7.1 + dice.below(20) / 100.0;
                const double factor = dice.between(110, 150) / 100.0;
                const double cif = dice.chance(30) ? dice.money(0.1, 0.8) : 0.0;
                // RMBPrice is cost × factor, and USDPrice divides that by the rate and adds the
                // CIF. For example, cost 15, factor 1.2, rate 7.2 and CIF 0 give 18 and 2.5.
                lines.add({QStringLiteral("NL%1").arg(++lineNo, 8, 10, QLatin1Char('0')),
                           documentKey, key, documentCustomer, documentSalesperson, documentDate,
                           cost, priceType, cif, rate, factor, round4(cost * factor),
                           round4(cost * factor / rate + cif),
                           dice.chance(20) ? QStringLiteral("寄样") : QString()});
            }
            // Reports progress after every 100000 products.
            if (progress && n % 100000 == 0)
                progress(n);
        }
        // Writes the remaining queued rows before the counts are read.
        products.finish();
        movements.finish();
        lines.finish();
        summary.products = products.rowsWritten();
        summary.stockMovements = movements.rowsWritten();
        summary.sampleTakingLines = lines.rowsWritten();
        // Counts documents opened, and the last one may hold fewer lines than were drawn for it.
        summary.documents = documentNo;
        for (int i = 0; i < topCount; ++i) {
            // The strict comparison keeps the earliest kind on a tie. With no products, this loop
            // sets nothing.
            if (perTop[i] > summary.largestCategoryProducts) {
                summary.largestCategoryProducts = perTop[i];
                summary.largestCategory = topIds[i];
            }
        }
        // Commits only after every batch has been finished.
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    // Fresh statistics, so the planner knows the tables' sizes from the first query on. Only
    // the module's own tables: a bare ANALYZE on PostgreSQL also walks the system catalogues,
    // and an owner who is not a superuser gets a warning for each of them.
    for (const QString &table : Schema::tableNames())
        connection.exec(QStringLiteral("analyze ") + table);
    // A final report with the total, so a count that is not a multiple of 100000 is also reported.
    if (progress)
        progress(summary.products);
    return summary;
}

} // namespace vorn
