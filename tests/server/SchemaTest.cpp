// The module's tables on every engine: columns and their kinds, indexes on what the windows
// look up, values going in and coming out unchanged, and the SQLite file made on first use.
#include "server/Schema.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "platform/db/Query.h"
#include "server/EngineSetup.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// One expected column: the table and column to select, and the FieldType that Query must report
// for it.
struct ColumnKind
{
    const char *table;
    const char *column;
    FieldType type;
};

// Every column a window reads or writes, with the kind of value it gives.
const std::vector<ColumnKind> &columnKinds()
{
    using T = FieldType;
    // Built once on first call and returned by reference, so every test run reads the same table.
    static const std::vector<ColumnKind> kinds{
        {"CP_Type", "CPID", T::String},
        {"CP_Type", "CPParent", T::String},
        {"CP_Type", "CPLevel", T::Integer},
        {"CP_Type", "CPOrder", T::Integer},
        {"CP_Type", "CPName", T::String},
        {"CP_Type", "CPNo", T::String},
        {"KH_ZDY", "ZdyNo", T::String},
        {"KH_ZDY", "ZdyName", T::String},
        {"KH_ZDY", "Type", T::String},
        {"KH_ZDY", "MainType", T::String},
        {"KH_ZDY", "Note", T::String},
        {"KH_ZDY", "OrderNo", T::Number},
        {"KH_ZDY", "ZdyFlag", T::Integer},
        {"KH_ZDY", "HelpType", T::String},
        {"KH_ZDY", "valid", T::String},
        {"CP_YDang", "CYID", T::String},
        {"CP_YDang", "CYType", T::String},
        {"CP_YDang", "CYNo", T::String},
        {"CP_YDang", "CYName", T::String},
        {"CP_YDang", "CYEName", T::String},
        {"CP_YDang", "CYSpec", T::String},
        {"CP_YDang", "CYCF", T::String},
        {"CP_YDang", "CYECF", T::String},
        {"CP_YDang", "CYMF", T::String},
        {"CP_YDang", "CYKZ", T::String},
        {"CP_YDang", "CYColor", T::String},
        {"CP_YDang", "CYColorEng", T::String},
        {"CP_YDang", "CYHX", T::String},
        {"CP_YDang", "CYPriceKg", T::Number},
        {"CP_YDang", "CYPriceM", T::Number},
        {"CP_YDang", "PBMF", T::String},
        {"CP_YDang", "PBKZ", T::String},
        {"CP_YDang", "defstr1", T::String},
        {"CP_YDang", "DefStr2", T::String},
        {"CP_YDang", "defstr3", T::String},
        {"CP_YDang", "defstr4", T::String},
        {"CP_YDang", "defstr5", T::String},
        {"CP_YDang", "defstr6", T::String},
        {"CP_YDang", "defstr7", T::String},
        {"CP_YDang", "defstr8", T::String},
        {"CP_YDang", "DefStr9", T::String},
        {"CP_YDang", "defnote1", T::String},
        {"CP_YDang", "defnote2", T::String},
        {"CP_YDang", "defnote3", T::String},
        {"CP_YDang", "defnote4", T::String},
        {"CP_YDang", "defnote5", T::String},
        {"CP_YDang", "CYNote", T::String},
        {"CP_YDang", "Price1", T::Number},
        {"CP_YDang", "Price2", T::Number},
        {"CP_YDang", "Price3", T::Number},
        {"CP_YDang", "Price4", T::Number},
        {"CP_YDang", "Price5", T::Number},
        {"CP_YDang", "Price6", T::Number},
        {"CP_YDang", "Price7", T::Number},
        {"CP_YDang", "TPFlag", T::Integer},
        {"CP_YDang", "KCQty", T::Number},
        {"CP_YDang", "KCUnit", T::String},
        {"XD_File", "XFID", T::String},
        {"XD_File", "CYID", T::String},
        {"XD_File", "CYNO", T::String},
        {"XD_File", "FileName", T::String},
        {"XD_File", "FileDate", T::Date},
        {"XD_File", "FileType", T::String},
        {"TP_File", "TFID", T::String},
        {"TP_File", "WBID", T::String},
        {"TP_File", "TFType", T::String},
        {"TP_File", "FilesOther", T::Bytes},
        {"TP_File", "Filler", T::String},
        {"TP_File", "Editer", T::String},
        {"TP_File", "EditTime", T::DateTime},
        {"CK_YP_CR", "CRID", T::String},
        {"CK_YP_CR", "CYID", T::String},
        {"CK_YP_CR", "CRType", T::String},
        {"CK_YP_CR", "CRFlag", T::Integer},
        {"CK_YP_CR", "CRQty", T::Number},
        {"CK_YP_CR", "CRTime", T::Date},
        {"CK_YP_CR", "Filler", T::String},
        {"CK_YP_CR", "Editer", T::String},
        {"CK_YP_CR", "Edittime", T::DateTime},
        {"CP_YDang_KHGet", "CKID", T::String},
        {"CP_YDang_KHGet", "CKNO", T::String},
        {"CP_YDang_KHGet", "CYID", T::String},
        {"CP_YDang_KHGet", "KHName", T::String},
        {"CP_YDang_KHGet", "CKYwy", T::String},
        {"CP_YDang_KHGet", "CKDate", T::DateTime},
        {"CP_YDang_KHGet", "CostPrice", T::Number},
        {"CP_YDang_KHGet", "PriceType", T::String},
        {"CP_YDang_KHGet", "CIF", T::Number},
        {"CP_YDang_KHGet", "HuiLv", T::Number},
        {"CP_YDang_KHGet", "LiRunLv", T::Number},
        {"CP_YDang_KHGet", "RMBPrice", T::Number},
        {"CP_YDang_KHGet", "USDPrice", T::Number},
        {"CP_YDang_KHGet", "CKNote", T::String},
    };
    return kinds;
}

// Does an index of `table` start with `column`?
bool hasIndexOn(Connection &c, const QString &table, const QString &column)
{
    if (c.engine() == Engine::SQLite) {
        QSqlQuery q(c.database());
        q.prepare(QStringLiteral("select ii.name from pragma_index_list(?) il,"
                                 " pragma_index_info(il.name) ii where ii.seqno = 0"));
        q.addBindValue(table);
        if (!q.exec())
            throw DbError(q.lastError().text());
        while (q.next()) {
            // SQLite gives column names in their declared case, so the comparison ignores case.
            if (q.value(0).toString().compare(column, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Every other engine goes through PostgreSQL's catalog. `indkey[0]` is the index's first
    // column, and lower() is used because PostgreSQL folds unquoted names to lower case.
    const QVariant n =
        scalar(c,
               QStringLiteral("select count(*) from pg_index i"
                              " join pg_class t on t.oid = i.indrelid"
                              " join pg_attribute a on a.attrelid = t.oid"
                              " and a.attnum = i.indkey[0]"
                              " where t.relname = lower(?) and a.attname = lower(?)"),
               {table, column});
    return n.toInt() > 0;
}

} // namespace

// An empty fixture over DatabaseTest, so the tests below can be instantiated once per engine.
class SchemaTest : public DatabaseTest
{
};

TEST_P(SchemaTest, EveryColumnGivesItsKind)
{
    for (const ColumnKind &k : columnKinds()) {
        const QString table = QString::fromLatin1(k.table);
        const QString col = QString::fromLatin1(k.column);
        Query q(&connection());
        // `where 1 = 0` returns no rows but still reports the column's metadata, so an empty table
        // can be checked.
        q.setSql(QStringLiteral("select %1 from %2 where 1 = 0").arg(col, table));
        ASSERT_NO_THROW(q.open()) << k.table << "." << k.column;
        ASSERT_EQ(q.fieldCount(), 1);
        // The kinds are compared as int so that a failure prints both values. The name is compared
        // ignoring case because engines may fold identifiers.
        EXPECT_EQ(int(q.fields()[0].type), int(k.type)) << k.table << "." << k.column;
        EXPECT_EQ(q.fields()[0].name.compare(col, Qt::CaseInsensitive), 0);
    }
}

TEST_P(SchemaTest, LookupsHaveIndexes)
{
    // Each pair must be the leading column of some index. Only the first column counts, so a
    // composite index led by another column does not satisfy an entry.
    const std::vector<std::pair<const char *, const char *>> lookups{
        {"CP_YDang", "CYID"},         {"CP_YDang", "CYNo"},    {"CP_YDang", "CYType"},
        {"CP_Type", "CPID"},          {"CP_Type", "CPParent"}, {"XD_File", "CYID"},
        {"TP_File", "WBID"},          {"CK_YP_CR", "CYID"},    {"CP_YDang_KHGet", "CKNO"},
        {"CP_YDang_KHGet", "CKDate"}, {"KH_ZDY", "Type"},      {"SY_MaxBH", "Prefix"},
    };
    for (const auto &[table, column] : lookups)
        EXPECT_TRUE(
            hasIndexOn(connection(), QString::fromLatin1(table), QString::fromLatin1(column)))
            << table << "." << column;
}

TEST_P(SchemaTest, ValuesComeBackAsTheyWent)
{
    Connection &c = connection();
    // The long run of zero bytes checks that the bytes column keeps data past a zero byte instead
    // of ending there.
    const QByteArray jpeg =
        QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, '\0') + QByteArray("\xFF\xD9", 2);
    // The time carries 250 milliseconds, so the round trip also checks that sub-second precision
    // survives.
    const QDateTime when(QDate(2025, 1, 15), QTime(22, 45, 30, 250));
    // The apostrophe and Chinese text in Filler, the negative CRFlag and the four-decimal CRQty
    // all go through bound parameters. Each must come back equal.
    execWith(c,
             QStringLiteral("insert into TP_File (TFID, WBID, TFType, FilesOther, Filler, EditTime)"
                            " values (?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("YP2501150001"), QStringLiteral("P1"), QStringLiteral("样品"), jpeg,
              QStringLiteral("O'Neil 王"), when});
    execWith(c,
             QStringLiteral("insert into CK_YP_CR (CRID, CYID, CRType, CRFlag, CRQty, CRTime)"
                            " values (?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("RK1"), QStringLiteral("P1"), QStringLiteral("出库"), -1, 8.8392,
              QDate(2025, 2, 28)});

    Query tp(&c);
    // Named binding is used here and positional `?` in the inserts above, so both styles are
    // exercised on each engine.
    tp.setSql(QStringLiteral("select * from TP_File where TFType = :t"));
    tp.bindValue(QStringLiteral(":t"), QStringLiteral("样品"));
    tp.open();
    ASSERT_EQ(tp.recordCount(), 1);
    EXPECT_EQ(tp.fieldValue(u"FilesOther").toByteArray(), jpeg);
    EXPECT_EQ(tp.fieldText(u"Filler"), QStringLiteral("O'Neil 王"));
    EXPECT_EQ(tp.fieldValue(u"EditTime").toDateTime(), when);

    Query cr(&c);
    cr.setSql(QStringLiteral("select * from CK_YP_CR"));
    cr.open();
    EXPECT_EQ(cr.fieldValue(u"CRTime").toDate(), QDate(2025, 2, 28));
    // EXPECT_DOUBLE_EQ allows a few units of rounding, because engines may store 8.8392 as a
    // binary double.
    EXPECT_DOUBLE_EQ(cr.fieldValue(u"CRQty").toDouble(), 8.8392);
    EXPECT_EQ(cr.fieldValue(u"CRFlag").toInt(), -1);
}

TEST_P(SchemaTest, RunningTheScriptAgainKeepsTheRows)
{
    // Running the script again must leave existing tables and their rows in place: the one
    // category added before Schema::create is still the only row.
    addCategory(connection(), QStringLiteral("A"), QStringLiteral("-1"), 0, QStringLiteral("棉布"));
    ASSERT_NO_THROW(Schema::create(connection()));
    EXPECT_TRUE(Schema::isInstalled(connection()));
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_Type")).toInt(), 1);
}

// Instantiates every SchemaTest above once for each engine the helpers know.
VORN_ON_EVERY_ENGINE(SchemaTest);

// The embedded file: made with its tables when missing, left alone when present.
TEST(SqliteFileTest, AMissingFileIsCreatedWithTheSchemaAndKeptAfterwards)
{
    // The test expects open, after installEngineSetup, to create the file and its tables. The next
    // test clears the hook first to make a bare file.
    installEngineSetup();
    QTemporaryDir dir;
    // Neither `sub` nor `folder` exists, so open must also create the parent directories.
    const QString path = dir.filePath(QStringLiteral("sub/folder/new.db"));
    const QString oleDb = QStringLiteral("Provider=SQLite;Data Source=") + path;
    {
        Connection c;
        ASSERT_TRUE(c.open(oleDb));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(Schema::isInstalled(c));
        addCategory(c, QStringLiteral("A"), QStringLiteral("-1"), 0, QStringLiteral("棉布"));
    }
    Connection again;
    ASSERT_TRUE(again.open(oleDb));
    EXPECT_EQ(scalar(again, QStringLiteral("select CPName from CP_Type")).toString(),
              QStringLiteral("棉布"));
}

TEST(SqliteFileTest, AFileWithOtherTablesGetsTheModulesToo)
{
    QTemporaryDir dir;
    const QString oleDb =
        QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("x.db"));
    {
        // With the open hook cleared, this connection only opens the file. It leaves Other and a
        // hand-made CP_Type with one row.
        Connection::setOpenHook({}); // a file made by someone else, without our tables
        Connection plain;
        ASSERT_TRUE(plain.open(oleDb));
        plain.exec(QStringLiteral("create table Other (a int)"));
        plain.exec(QStringLiteral(
            "create table CP_Type (CPID varchar(20) primary key, CPName varchar(100),"
            " CPParent varchar(20), CPLevel int, CPOrder int, CPNo varchar(50))"));
        plain.exec(QStringLiteral("insert into CP_Type (CPID, CPName) values ('K', 'kept')"));
    }
    // Reinstalling the setup and opening again must add the module's other tables while keeping
    // CP_Type's existing row.
    installEngineSetup();
    Connection c;
    ASSERT_TRUE(c.open(oleDb));
    EXPECT_TRUE(Schema::isInstalled(c));
    EXPECT_EQ(scalar(c, QStringLiteral("select CPName from CP_Type")).toString(),
              QStringLiteral("kept"));
}

// ---------------------------------------------------------------- script splitting

TEST(SchemaScriptTest, StatementsSplitAtTheirEndsOnly)
{
    // Semicolons inside a comment, inside a string default and inside a string with a doubled
    // quote must not split anything. The trailing comment-only line yields no statement, so there
    // are exactly two.
    const QString script =
        QStringLiteral("-- a comment; with a semicolon\n"
                       "CREATE TABLE a (x VARCHAR(10) DEFAULT 'a;b'); -- trailing\n"
                       "\n"
                       "INSERT INTO a VALUES ('it''s; fine');\n"
                       "-- only a comment at the end\n");
    const QStringList parts = Schema::statements(script, Engine::SQLite);
    ASSERT_EQ(parts.size(), 2);
    // Each part ends at its closing parenthesis, so the splitter drops both the terminating
    // semicolon and the comment after it.
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("DEFAULT 'a;b')")));
    EXPECT_TRUE(parts[1].contains(QStringLiteral("'it''s; fine'")));
}

TEST(SchemaScriptTest, DollarQuotedBodiesStayWhole)
{
    // Bodies in `$$` and `$body$` keep their inner semicolons. `'$$;'` inside an ordinary string
    // is not a dollar quote, so the last statement still ends at its own semicolon.
    const QString script =
        QStringLiteral("DO $$\nBEGIN\n  PERFORM 1; PERFORM 2;\nEND\n$$;\n"
                       "CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $body$ "
                       "LANGUAGE sql;\n"
                       "SELECT '$$;';\n");
    const QStringList parts = Schema::statements(script, Engine::PostgreSQL);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("END\n$$")));
    EXPECT_TRUE(parts[1].contains(QStringLiteral("$body$ SELECT 1; $body$")));
    // Compared exactly, this shows the parts come back trimmed and without their ending semicolon.
    EXPECT_EQ(parts[2], QStringLiteral("SELECT '$$;'"));
}

TEST(SchemaScriptTest, TheSqlServerScriptSplitsIntoBatchesWithWholeProcedures)
{
    // Each batch that creates a procedure must end with its END;, so the body's own statements are
    // never split apart. The script must hold exactly three procedures.
    const QStringList batches =
        Schema::statements(Schema::script(Engine::SqlServer), Engine::SqlServer);
    int procedures = 0;
    for (const QString &b : batches) {
        if (b.contains(QStringLiteral("CREATE PROCEDURE"))) {
            ++procedures;
            EXPECT_TRUE(b.trimmed().endsWith(QStringLiteral("END;"))) << b.toStdString();
        }
    }
    EXPECT_EQ(procedures, 3);
    // Every table of the module is made there too.
    for (const QString &t : Schema::tableNames())
        EXPECT_TRUE(Schema::script(Engine::SqlServer)
                        .contains(QStringLiteral("CREATE TABLE dbo.") + t + QStringLiteral(" (")))
            << t.toStdString();
}

namespace {

// The limits the boxes, cells and stores take from the schema are one set for every engine:
// each column of the embedded script is declared alike in the server scripts.
TEST(SchemaCapacityTest, EveryEngineDeclaresTheSameLimits)
{
    using Kind = vorn::ColumnCapacity::Kind;
    // Reads the embedded script's tables with regular expressions. A table's body is everything up
    // to its first semicolon, and a column is any line that starts with a word followed by
    // whitespace.
    const QString script = vorn::Schema::script(vorn::Engine::SQLite);
    static const QRegularExpression table(
        QStringLiteral("CREATE TABLE IF NOT EXISTS (\\w+) \\(([^;]*)\\);"));
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s"),
                                           QRegularExpression::MultilineOption);
    int compared = 0;
    for (auto t = table.globalMatch(script); t.hasNext();) {
        const QRegularExpressionMatch tm = t.next();
        for (auto c = column.globalMatch(tm.captured(2)); c.hasNext();) {
            const QString name = c.next().captured(1);
            const vorn::ColumnCapacity base = vorn::Schema::capacity(tm.captured(1), name);
            // Lines that are not columns, such as constraint lines, get Unknown from capacity and
            // are skipped, along with anything capacity does not know.
            if (base.kind == Kind::Unknown)
                continue;
            // capacity without an engine reads the embedded declaration. Each server engine must
            // match it on kind, length, precision, scale and integer bits.
            for (const vorn::Engine engine : {vorn::Engine::PostgreSQL, vorn::Engine::SqlServer}) {
                const vorn::ColumnCapacity other =
                    vorn::Schema::capacity(engine, tm.captured(1), name);
                const std::string where = (tm.captured(1) + QLatin1Char('.') + name).toStdString() +
                                          " on " + vorn::engineName(engine).toStdString();
                EXPECT_EQ(other.kind, base.kind) << where;
                EXPECT_EQ(other.length, base.length) << where;
                EXPECT_EQ(other.precision, base.precision) << where;
                EXPECT_EQ(other.scale, base.scale) << where;
                EXPECT_EQ(other.integerBits, base.integerBits) << where;
            }
            ++compared;
        }
    }
    // Requiring more than 60 compared columns keeps a regular expression that matches nothing from
    // letting the test pass silently.
    EXPECT_GT(compared, 60);
    // What the windows rely on.
    EXPECT_EQ(vorn::Schema::capacity(QStringLiteral("kh_zdy"), QStringLiteral("ZDYNAME")).length,
              200);
    EXPECT_EQ(vorn::Schema::capacity(QStringLiteral("CP_Type"), QStringLiteral("CPNo")).length, 50);
    const vorn::ColumnCapacity order =
        vorn::Schema::capacity(QStringLiteral("KH_ZDY"), QStringLiteral("OrderNo"));
    // OrderNo is declared as a decimal with 18 digits, 4 of them after the point.
    EXPECT_EQ(order.kind, Kind::Decimal);
    EXPECT_EQ(order.precision, 18);
    EXPECT_EQ(order.scale, 4);
    EXPECT_EQ(vorn::Schema::capacity(QStringLiteral("KH_ZDY"), QStringLiteral("ZdyFlag")).kind,
              Kind::Integer);
}

} // namespace
