/*
 * Adds a log table beside a table, plus triggers that append one operation and key per written
 * row. taken reads the log in order and empties it.
 */
#include "TableWrites.h"

#include "platform/db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vorn::test {

TableWrites::TableWrites(Connection &connection, const QString &table, const QString &keyColumn)
    : m_connection(connection), m_log(table + QStringLiteral("_Writes"))
{
    // PostgreSQL needs one plpgsql function behind one trigger for all three operations, with
    // TG_OP naming the operation. An AFTER row trigger's return value is ignored, so the function
    // returns null.
    if (connection.engine() == Engine::PostgreSQL) {
        run(QStringLiteral("create table %1 (Seq serial primary key, Op varchar(10), Id text)")
                .arg(m_log));
        run(QStringLiteral(
                "create function %1_log() returns trigger language plpgsql as $$"
                " begin insert into %1 (Op, Id) values (TG_OP, case when TG_OP = 'DELETE'"
                " then old.%2 else new.%2 end); return null; end $$")
                .arg(m_log, keyColumn));
        run(QStringLiteral("create trigger %1_log after insert or update or delete on %2"
                           " for each row execute function %1_log()")
                .arg(m_log, table));
        return;
    }
    run(QStringLiteral("create table %1 (Seq integer primary key autoincrement, Op varchar(10),"
                       " Id text)")
            .arg(m_log));
    // SQLite triggers have one event each and no TG_OP, so each operation gets its own trigger
    // that writes its name as a literal. The key is read from old for DELETE and from new
    // otherwise.
    for (const QString &op :
         {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}) {
        const QString row =
            op == QStringLiteral("DELETE") ? QStringLiteral("old") : QStringLiteral("new");
        run(QStringLiteral("create trigger %1_%2 after %2 on %3 begin insert into %1 (Op, Id)"
                           " values ('%2', %4.%5); end")
                .arg(m_log, op, table, row, keyColumn));
    }
}

QStringList TableWrites::taken()
{
    QSqlQuery q(m_connection.database());
    if (!q.exec(QStringLiteral("select Op, Id from %1 order by Seq").arg(m_log)))
        throw DbError(q.lastError().text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    // Emptying the log after reading makes the next call return only later writes.
    run(QStringLiteral("delete from %1").arg(m_log));
    return out;
}

void TableWrites::run(const QString &sql)
{
    QSqlQuery q(m_connection.database());
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
}

} // namespace vorn::test
