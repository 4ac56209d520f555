// Failures are told to the user by the windows; Qt's own warnings stay off the terminal: a
// failed open, a failed statement inside a transaction and its rollback print nothing.
#include "TestDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
}

class WarningRecorder
{
public:
    WarningRecorder() : m_previous(qInstallMessageHandler(recordWarning)) { g_warnings.clear(); }
    ~WarningRecorder() { qInstallMessageHandler(m_previous); }
    QStringList warnings() const { return g_warnings; }

private:
    QtMessageHandler m_previous;
};

TEST(QuietConnection, AFailedOpenPrintsNothing)
{
    const QStringList strings{
        QStringLiteral("Provider=SQLite;Data Source=/proc/vorn-nowhere/vorn.db"),
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=vorn;"
                       "User ID=vorn"),
    };
    for (const QString &s : strings) {
        WarningRecorder recorder;
        {
            Connection c;
            QString why;
            EXPECT_FALSE(c.open(s, &why));
            EXPECT_FALSE(why.isEmpty());
        }
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join(u'|').toStdString();
    }
}

class QuietStatementTest : public DatabaseTest
{
};

TEST_P(QuietStatementTest, AFailedSaveRollsBackWithoutWarnings)
{
    Query seed(&connection());
    seed.setSql(QStringLiteral("insert into CP_Type (CPID,CPParent,CPLevel,CPName,CPNo) "
                               "values ('T1','-1',0,'面料','01')"));
    seed.execSql();
    WarningRecorder recorder;
    auto session = db().openSession();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The same statement fails twice (a key that is taken): the second time it is
        // prepared afresh.
        EXPECT_THROW(session->withTransaction([&] {
            Query cmd(session.get());
            cmd.setSql(QStringLiteral("insert into CP_Type (CPID,CPParent,CPLevel,CPName,CPNo) "
                                      "values (:id,'-1',0,'x','x')"));
            cmd.bindValue(QStringLiteral(":id"), QStringLiteral("T1"));
            cmd.execSql();
        }),
                     DbError);
    }
    // The session works on after the failures.
    Query q(session.get());
    q.setSql(QStringLiteral("select count(*) from CP_Type where CPID=:id"));
    q.bindValue(QStringLiteral(":id"), QStringLiteral("T1"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toInt(), 1);
    session.reset();
    EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join(u'|').toStdString();
}

VORN_ON_EVERY_ENGINE(QuietStatementTest);

} // namespace
