// The demo archive on every engine: the same seed gives the same rows, the rows hang
// together (tree, prices, stock), its keys never meet the serial numbers, and the program
// makes the schema and refuses to mix demo rows into a filled database.
#include "DbTestHelpers.h"
#include "DemoDataGenerator.h"
#include "TestDatabase.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// A digest of a whole table in key order, as text, so that engines compare alike.
QByteArray digest(Connection &c, const QString &table, const QString &key)
{
    Query q(&c);
    q.setSql(QStringLiteral("select * from %1 order by %2").arg(table, key));
    q.open();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (q.first(); !q.eof(); q.next()) {
        for (int f = 0; f < q.fieldCount(); ++f) {
            const QVariant v = q.value(q.recNo(), f);
            const QString text = v.typeId() == QMetaType::Double
                                     ? QString::number(v.toDouble(), 'f', 4)
                                     : q.text(q.recNo(), f);
            hash.addData(text.toUtf8());
            hash.addData(QByteArrayView("\x1f", 1));
        }
    }
    return hash.result().toHex();
}

DemoDataGenerator::Options options(int products, quint64 seed)
{
    DemoDataGenerator::Options o;
    o.products = products;
    o.seed = seed;
    o.today = QDate(2025, 6, 30);
    return o;
}

} // namespace

class DemoDataTest : public DatabaseTest
{
};

TEST_P(DemoDataTest, TheSameSeedGivesTheSameArchive)
{
    DemoDataGenerator(options(400, 7)).fill(connection());
    TestDatabase second(GetParam());
    DemoDataGenerator(options(400, 7)).fill(second.connection());
    TestDatabase other(GetParam());
    DemoDataGenerator(options(400, 8)).fill(other.connection());

    for (const auto &[table, key] : {std::pair{"CP_YDang", "CYID"}, std::pair{"CP_Type", "CPID"},
                                     std::pair{"CP_YDang_KHGet", "CKID"},
                                     std::pair{"CK_YP_CR", "CRID"}, std::pair{"KH_ZDY", "ZdyNo"}}) {
        const QString t = QString::fromLatin1(table), k = QString::fromLatin1(key);
        EXPECT_EQ(digest(connection(), t, k), digest(second.connection(), t, k)) << table;
    }
    EXPECT_NE(digest(connection(), QStringLiteral("CP_YDang"), QStringLiteral("CYID")),
              digest(other.connection(), QStringLiteral("CP_YDang"), QStringLiteral("CYID")));
}

TEST_P(DemoDataTest, TheArchiveHangsTogether)
{
    const auto summary = DemoDataGenerator(options(600, 3)).fill(connection());
    Connection &c = connection();
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from CP_YDang")).toInt(), 600);
    EXPECT_GT(summary.sampleTakingLines, 0);
    EXPECT_GT(summary.stockMovements, 0);

    // Three levels, each category one below its parent.
    EXPECT_EQ(scalar(c, QStringLiteral("select max(CPLevel) from CP_Type")).toInt(), 2);
    EXPECT_EQ(
        scalar(c,
               QStringLiteral(
                   "select count(*) from CP_Type A left join CP_Type P on P.CPID = A.CPParent"
                   " where A.CPParent <> '-1' and (P.CPID is null or A.CPLevel <> P.CPLevel + 1)"))
            .toInt(),
        0);
    EXPECT_EQ(
        scalar(c, QStringLiteral(
                      "select count(*) from CP_YDang A left join CP_Type B on B.CPID = A.CYType"
                      " where B.CPID is null"))
            .toInt(),
        0);

    // The dictionary: the header row of YPName and its items.
    EXPECT_EQ(scalar(c, QStringLiteral(
                            "select ZdyName from KH_ZDY where ZdyNo = 'YPName' and Type = 'Main'"))
                  .toString(),
              QStringLiteral("样品名称"));
    EXPECT_GT(
        scalar(c, QStringLiteral("select count(*) from KH_ZDY where Type = 'YPName'")).toInt(), 10);

    // Price per metre from the price per kilogram, width and weight; stock from movements.
    Query p(&c);
    p.setSql(QStringLiteral(
        "select A.*, (select sum(CRQty * CRFlag) from CK_YP_CR M where M.CYID = A.CYID) as Moved"
        " from CP_YDang A"));
    p.open();
    static const QRegularExpression cm(QStringLiteral("^(\\d+)CM$")),
        inch(QStringLiteral("^(\\d+)\"$")), gsm(QStringLiteral("^(\\d+)g/㎡$"));
    for (p.first(); !p.eof(); p.next()) {
        const auto w = cm.match(p.fieldText(u"CYMF"));
        const auto wi = inch.match(p.fieldText(u"CYMF"));
        const auto g = gsm.match(p.fieldText(u"CYKZ"));
        ASSERT_TRUE((w.hasMatch() || wi.hasMatch()) && g.hasMatch())
            << p.fieldText(u"CYNo").toStdString();
        const double width =
            w.hasMatch() ? w.captured(1).toDouble() : wi.captured(1).toDouble() * 2.54;
        const double expected =
            p.fieldNumber(u"CYPriceKg") * width * g.captured(1).toDouble() / 100000.0;
        EXPECT_NEAR(p.fieldNumber(u"CYPriceM"), expected, 0.0001)
            << p.fieldText(u"CYNo").toStdString();
        EXPECT_NEAR(p.fieldNumber(u"KCQty"), p.fieldNumber(u"Moved"), 1e-9);
        EXPECT_FALSE(p.fieldText(u"CYEName").isEmpty());
    }

    // A top-level category lists its whole sub-tree: as many rows as the summary counted.
    Query top(&c);
    Server::of(c).selectProducts(top, QString(), 0, summary.largestCategory);
    EXPECT_EQ(top.recordCount(), summary.largestCategoryProducts);
}

TEST_P(DemoDataTest, SerialNumbersDrawnAfterwardsNeverMeetDemoKeys)
{
    DemoDataGenerator(options(300, 5)).fill(connection());
    Connection &c = connection();
    struct Series
    {
        const char *prefix, *table, *key;
        int width;
    };
    for (const Series s :
         {Series{"CP", "CP_Type", "CPID", 4}, Series{"SY", "KH_ZDY", "ZdyNo", 3},
          Series{"", "CP_YDang", "CYID", 4}, Series{"RK", "CK_YP_CR", "CRID", 4},
          Series{"", "CP_YDang_KHGet", "CKNO", 3}, Series{"CK", "CP_YDang_KHGet", "CKID", 4}}) {
        // No demo key has the form of a number of its series: prefix, six digits, the rest digits.
        const QRegularExpression serialForm(
            QStringLiteral("^%1\\d{9,}$").arg(QString::fromLatin1(s.prefix)));
        Query keys(&c);
        keys.setSql(QStringLiteral("select %1 from %2")
                        .arg(QString::fromLatin1(s.key), QString::fromLatin1(s.table)));
        keys.open();
        ASSERT_GT(keys.recordCount(), 0) << s.table;
        for (keys.first(); !keys.eof(); keys.next())
            ASSERT_FALSE(serialForm.match(keys.fieldText(QString::fromLatin1(s.key))).hasMatch())
                << s.table << ": " << keys.fieldText(QString::fromLatin1(s.key)).toStdString();
        Query q(&c);
        Server::of(c).getMaxBH(q, QString::fromLatin1(s.prefix), QString::fromLatin1(s.table),
                               s.width, 1);
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_TRUE(serialForm.match(q.fieldText(u"MaxBH")).hasMatch())
            << q.fieldText(u"MaxBH").toStdString();
    }
}

struct ProgramRun
{
    int exitCode = -1;
    QString err;
};

// The demo data program with the connection string given as a user with a password gives it:
// in the environment, never on the command line.
ProgramRun runProgram(const QString &connection, const QStringList &arguments,
                      const QByteArray &input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VORN_CONNECTION"));
    if (!connection.isEmpty())
        env.insert(QStringLiteral("VORN_CONNECTION"), connection);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORN_DEMO_DATA),
            QStringList{QStringLiteral("--products"), QStringLiteral("50"),
                        QStringLiteral("--today"), QStringLiteral("2025-06-30")} +
                arguments);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

TEST_P(DemoDataTest, TheProgramMakesTheSchemaAndWillNotMixIntoAFilledDatabase)
{
    // A database without tables: the program makes them.
    TestDatabase bare(GetParam());
    const QString connection = bare.connectionString();
    EXPECT_EQ(runProgram(connection, {QStringLiteral("--schema-only")}).exitCode, 0);
    EXPECT_EQ(runProgram(connection, {}).exitCode, 0);
    const ProgramRun refused = runProgram(connection, {});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--clear"))) << refused.err.toStdString();
    // Standard input is the other way in for a string with a password.
    EXPECT_EQ(runProgram({},
                         {QStringLiteral("--connection-stdin"), QStringLiteral("--clear"),
                          QStringLiteral("--seed"), QStringLiteral("9")},
                         connection.toUtf8() + "\n")
                  .exitCode,
              0);

    auto session = bare.openSession();
    EXPECT_EQ(scalar(*session, QStringLiteral("select count(*) from CP_YDang")).toInt(), 50);
}

// Every user of the machine can read a command line in the process list.
TEST_P(DemoDataTest, APasswordOnTheCommandLineIsRefusedUnshown)
{
    TestDatabase bare(GetParam());
    QString withPassword = bare.connectionString();
    if (!withPassword.contains(QStringLiteral("Password="), Qt::CaseInsensitive))
        withPassword += QStringLiteral(";Password=s3cret");
    const QString password = QRegularExpression(QStringLiteral("Password=([^;]*)"),
                                                QRegularExpression::CaseInsensitiveOption)
                                 .match(withPassword)
                                 .captured(1);
    ASSERT_FALSE(password.isEmpty());
    const ProgramRun refused = runProgram({}, {QStringLiteral("--connection"), withPassword});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("VORN_CONNECTION")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(password)) << refused.err.toStdString();
    // Nothing was written: the program stopped before it opened the database.
    auto session = bare.openSession();
    EXPECT_TRUE(!Schema::isInstalled(*session) || !DemoDataGenerator::hasData(*session));
}

// A company's database is owned by a role of its own, not by the server's superuser: the
// program fills it without a warning about tables that are not the module's.
TEST_P(DemoDataTest, AnOwnerWhoIsNotASuperuserFillsTheDatabaseWithoutWarnings)
{
    if (!isPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const QString role = QStringLiteral("vorn_owner_%1").arg(QCoreApplication::applicationPid());
    Connection admin;
    QString error;
    ASSERT_TRUE(admin.open(TestDatabase::postgresAdminString(), &error)) << error.toStdString();
    admin.exec(QStringLiteral("create role %1 login password 'owner-pw'").arg(role));
    {
        TestDatabase bare(GetParam());
        const QString database = QRegularExpression(QStringLiteral("Initial Catalog=([^;]*)"))
                                     .match(bare.connectionString())
                                     .captured(1)
                                     .remove(QLatin1Char('\''));
        ASSERT_FALSE(database.isEmpty());
        admin.exec(QStringLiteral("alter database %1 owner to %2").arg(database, role));
        QString asOwner = bare.connectionString();
        asOwner.replace(QRegularExpression(QStringLiteral("User ID=[^;]*")),
                        QStringLiteral("User ID=") + role);
        asOwner.replace(QRegularExpression(QStringLiteral("Password=[^;]*")),
                        QStringLiteral("Password=owner-pw"));
        const ProgramRun run = runProgram(asOwner, {});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("superuser"), Qt::CaseInsensitive))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("WARNING"))) << run.err.toStdString();
    }
    admin.exec(QStringLiteral("drop role %1").arg(role));
}

VORN_ON_EVERY_ENGINE(DemoDataTest);
