#include "PostgresServer.h"

#include "SchemaUpgrade.h"
#include "SerialSeries.h"

#include "platform/db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace vorn {

namespace {

bool setSessionValue(const QSqlDatabase &db, const QString &name, const QString &value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select set_config(:Name, :Value, false)"));
    q.bindValue(QStringLiteral(":Name"), name);
    q.bindValue(QStringLiteral(":Value"), value);
    return q.exec();
}

bool setTimeZone(const QSqlDatabase &db, const QString &zone)
{
    return setSessionValue(db, QStringLiteral("TimeZone"), zone);
}

// A text as an SQL literal.
QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A POSIX zone of a fixed offset: "<+0800>-08:00" is eight hours east of UTC.
QString fixedOffsetZone(int secondsEast)
{
    const int minutes = qAbs(secondsEast) / 60;
    const QChar east = secondsEast >= 0 ? QLatin1Char('+') : QLatin1Char('-');
    const QChar posix = secondsEast >= 0 ? QLatin1Char('-') : QLatin1Char('+');
    return QStringLiteral("<%1%2%3>%4%5:%6")
        .arg(east)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(posix)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<int> PostgresServer::configureSession(Connection &connection)
{
    const QString name = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const QString offset = fixedOffsetZone(QDateTime::currentDateTime().offsetFromUtc());
    // Every setting and the schema's version in one statement: a workstation far from its
    // server waits a round trip for each statement while it connects. A server that refuses
    // any part of it (a zone it does not know, no version table yet, no jit before 11) is
    // set up one setting at a time as below.
    {
        QSqlQuery q(connection.database());
        const QString sql =
            QStringLiteral("select set_config('jit', 'off', false),"
                           " set_config('TimeZone', %1, false),"
                           " (select Version from %2)")
                .arg(sqlText(name.isEmpty() ? offset : name), SchemaUpgrade::versionTable());
        if (connection.run([&] { return q.exec(sql); }) && q.next())
            return q.value(2).toInt(); // NULL: a version table without its row
    }
    const QSqlDatabase db = connection.database();
    // A window's statements are read while someone waits: compiling the plan of a large
    // category to machine code took a quarter of a second or more of its two, and every
    // double-click compiles it again. A server without the setting (before 11) refuses it,
    // which changes nothing.
    setSessionValue(db, QStringLiteral("jit"), QStringLiteral("off"));
    if (!name.isEmpty() && setTimeZone(db, name))
        return std::nullopt;
    if (!setTimeZone(db, offset))
        throw DbError(QStringLiteral("Could not set the session's time zone"));
    return std::nullopt;
}

QString PostgresServer::todayExpression() const
{
    // clock_timestamp(), not now(): now() stands still at the start of the transaction.
    return QStringLiteral("to_char(clock_timestamp(), 'YYMMDD')");
}

QString PostgresServer::drawStatement(const SerialSeries &series) const
{
    // A draw is one statement and so one round trip to the server: the counter's step, and
    // which of the numbers it gave are in the table already, formatted as SerialSeries::format
    // does (a sequence longer than the width is not cut). Table and key column come from the
    // fixed list of series, never from the caller.
    return QStringLiteral(
               "with Counter as (%1),"
               " Drawn as (select cast(:Prefix2 as varchar) || Counter.BHDate"
               " || lpad(cast(N.Seq as varchar), greatest(cast(:Width as integer),"
               " length(cast(N.Seq as varchar))), '0') as Number"
               " from Counter cross join generate_series(Counter.MaxNo - cast(:Wanted2 as integer)"
               " + 1, Counter.MaxNo) as N(Seq))"
               " select Counter.BHDate, Counter.MaxNo, Taken.Number from Counter left join"
               " (select Drawn.Number from Drawn where exists"
               " (select 1 from %2 where %3 = Drawn.Number)) as Taken on true")
        .arg(counterStatement(), series.table, series.keyColumn);
}

bool PostgresServer::drawFindsTaken() const
{
    return true;
}

QString PostgresServer::clockExpression() const
{
    return QStringLiteral("cast(clock_timestamp() as timestamptz(3))");
}

QString PostgresServer::likeOperator() const
{
    return QStringLiteral("ilike"); // as SQLite and SQL Server's usual collations match
}

QVariant PostgresServer::startOfDay(const QDate &day) const
{
    return day.isValid() ? QVariant(day.startOfDay()) : QVariant(QMetaType::fromType<QDateTime>());
}

} // namespace vorn
