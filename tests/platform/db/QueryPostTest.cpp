// Rows posted back through a query on both engines, one after another as a document's lines
// are: each row writes its own values (other columns, other date-times, NULLs), an edit
// changes only its own row, and a row the table refuses leaves the next one free to post.
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include "DbTestHelpers.h"
#include "ProcessZone.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

const QDateTime kNine(QDate(2026, 3, 2), QTime(9, 15));
const QDateTime kLater(QDate(2026, 3, 2), QTime(9, 16, 0, 250));

class QueryPostTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection().exec(QStringLiteral("create table P (ID varchar(8) primary key,"
                                         " Name varchar(40), Qty integer, Stamp timestamptz)"));
    }

    // The table's rows as the module reads them, in key order.
    std::unique_ptr<Query> stored(Connection &c)
    {
        auto q = std::make_unique<Query>(&c);
        q->setSql(QStringLiteral("select ID, Name, Qty, Stamp from P order by ID"));
        q->open();
        return q;
    }
    std::unique_ptr<Query> stored() { return stored(connection()); }

    // A query on the table positioned to append (its statement selects no row).
    std::unique_ptr<Query> writer(Connection &c)
    {
        auto q = std::make_unique<Query>(&c);
        q->setSql(QStringLiteral("select * from P where ID = :ID"));
        q->bindValue(QStringLiteral(":ID"), QString());
        q->open();
        return q;
    }
};

TEST_P(QueryPostTest, RowsPostedOneAfterAnotherWriteTheirOwnValues)
{
    struct Line
    {
        const char *id;
        QVariant name, qty, stamp; // an invalid QVariant: the column is not assigned
        QVariant expectedStamp;    // NULL when invalid
    };
    const QVariant none, nullStamp(QMetaType::fromType<QDateTime>());
    const std::vector<Line> lines{
        {"a", QStringLiteral("全棉"), none, kNine, kNine},
        {"b", QStringLiteral("府绸"), none, kNine, kNine},
        {"c", none, 5, kLater, kLater}, // other columns, another date-time
        {"d", QStringLiteral("O'Neil"), none, nullStamp, none},
        {"e", none, none, kNine.toUTC(), kNine}, // the same instant given in UTC
        {"f", none, 7, QStringLiteral("2026-03-02 09:16:00.250"), kLater},
        {"g", QStringLiteral("x"), none, kNine, kNine},
        {"h", QStringLiteral("y"), none, none, none},
    };
    auto q = writer(connection());
    for (const Line &l : lines) {
        SCOPED_TRACE(l.id);
        q->append();
        q->setFieldValue(u"ID", QString::fromLatin1(l.id));
        if (l.name.isValid())
            q->setFieldValue(u"Name", l.name);
        if (l.qty.isValid())
            q->setFieldValue(u"Qty", l.qty);
        if (l.stamp.isValid())
            q->setFieldValue(u"Stamp", l.stamp);
        q->post();
        // The query's own row keeps what was posted.
        EXPECT_EQ(q->fieldIsNull(u"Stamp"), !l.expectedStamp.isValid());
        if (l.expectedStamp.isValid()) {
            EXPECT_EQ(q->fieldValue(u"Stamp").toDateTime(), l.expectedStamp.toDateTime());
        }
    }

    auto rows = stored();
    ASSERT_EQ(rows->recordCount(), int(lines.size()));
    for (const Line &l : lines) {
        SCOPED_TRACE(l.id);
        EXPECT_EQ(rows->fieldText(u"ID"), QString::fromLatin1(l.id));
        EXPECT_EQ(rows->fieldIsNull(u"Name"), !l.name.isValid());
        EXPECT_EQ(rows->fieldText(u"Name"), l.name.toString());
        EXPECT_EQ(rows->fieldIsNull(u"Qty"), !l.qty.isValid());
        EXPECT_EQ(rows->fieldValue(u"Qty").toInt(), l.qty.toInt());
        EXPECT_EQ(rows->fieldIsNull(u"Stamp"), !l.expectedStamp.isValid());
        if (l.expectedStamp.isValid()) {
            EXPECT_EQ(rows->fieldValue(u"Stamp").toDateTime(), l.expectedStamp.toDateTime());
        }
        rows->next();
    }
    if (!isPostgres()) {
        // A local date-time is written as its local text, whichever way it was given.
        EXPECT_EQ(scalar(connection(), QStringLiteral("select Stamp from P where ID = 'e'")),
                  QVariant(QStringLiteral("2026-03-02T09:15:00.000")));
    }
}

TEST_P(QueryPostTest, EditsChangeOnlyTheirOwnRows)
{
    for (const char *id : {"a", "b", "c"})
        execWith(connection(), QStringLiteral("insert into P (ID, Name, Stamp) values (?, ?, ?)"),
                 {QString::fromLatin1(id), QStringLiteral("old"), kNine});
    Query q(&connection());
    q.setSql(QStringLiteral("select * from P order by ID"));
    q.open();
    const struct
    {
        int row;
        QString name;
        QDateTime stamp;
    } edits[] = {{0, QStringLiteral("新 a"), kLater}, {2, QStringLiteral("新 c"), kLater}};
    for (const auto &e : edits) {
        q.setRecNo(e.row);
        q.edit();
        q.setFieldValue(u"Name", e.name);
        q.setFieldValue(u"Stamp", e.stamp);
        q.post();
    }
    auto rows = stored();
    const struct
    {
        const char *name;
        QDateTime stamp;
    } expected[] = {{"新 a", kLater}, {"old", kNine}, {"新 c", kLater}};
    for (const auto &e : expected) {
        SCOPED_TRACE(rows->fieldText(u"ID").toStdString());
        EXPECT_EQ(rows->fieldText(u"Name"), QString::fromUtf8(e.name));
        EXPECT_EQ(rows->fieldValue(u"Stamp").toDateTime(), e.stamp);
        rows->next();
    }
}

TEST_P(QueryPostTest, ARefusedRowFailsAndTheNextOnePosts)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        connection().exec(QStringLiteral("delete from P"));
        auto q = writer(connection());
        auto add = [&](const char *id) {
            q->append();
            q->setFieldValue(u"ID", QString::fromLatin1(id));
            q->setFieldValue(u"Stamp", kNine);
            q->post();
        };
        add("a");
        if (inTransaction) {
            EXPECT_THROW(connection().withTransaction([&] {
                add("b");
                add("a"); // the key is taken: the transaction goes back
            }),
                         DbError);
        } else {
            EXPECT_THROW(add("a"), DbError);
        }
        q->cancel();
        add("c");
        auto rows = stored();
        ASSERT_EQ(rows->recordCount(), 2);
        EXPECT_EQ(rows->fieldText(u"ID"), QStringLiteral("a"));
        rows->next();
        EXPECT_EQ(rows->fieldText(u"ID"), QStringLiteral("c"));
        EXPECT_EQ(rows->fieldValue(u"Stamp").toDateTime(), kNine);
    }
}

TEST_P(QueryPostTest, TheTwoInstantsOfARepeatedHourStayApart)
{
    // New York turns its clocks back at 02:00 on 1 November 2026: 01:30 comes twice, first
    // at 05:30 UTC, then at 06:30 UTC.
    ProcessZone zone("America/New_York");
    auto session = db().openSession();
    const qint64 first =
        QDateTime(QDate(2026, 11, 1), QTime(5, 30), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 second = first + 3600 * 1000;
    const QDateTime a = QDateTime::fromMSecsSinceEpoch(first);
    const QDateTime b = QDateTime::fromMSecsSinceEpoch(second);
    ASSERT_EQ(a.time(), b.time()) << "the same wall time";
    ASSERT_EQ(a.timeSpec(), Qt::LocalTime);

    auto q = writer(*session);
    const std::pair<const char *, qint64> lines[] = {{"a", first}, {"b", second}, {"c", first}};
    for (const auto &[id, instant] : lines) {
        SCOPED_TRACE(id);
        q->append();
        q->setFieldValue(u"ID", QString::fromLatin1(id));
        q->setFieldValue(u"Stamp", QDateTime::fromMSecsSinceEpoch(instant));
        q->post();
        EXPECT_EQ(q->fieldValue(u"Stamp").toDateTime().toMSecsSinceEpoch(), instant);
    }
    if (isPostgres()) {
        // An instant with its zone is kept as the instant (SQLite keeps the wall time only).
        auto rows = stored(*session);
        for (const auto &[id, instant] : lines) {
            SCOPED_TRACE(id);
            EXPECT_EQ(rows->fieldValue(u"Stamp").toDateTime().toMSecsSinceEpoch(), instant);
            rows->next();
        }
    }
}

VORN_ON_EVERY_ENGINE(QueryPostTest);

} // namespace
