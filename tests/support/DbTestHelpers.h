/*
 * Gives tests direct access to a Connection's database through QSqlQuery, to set up rows and read
 * values back. execWith and scalar both prepare the statement, bind the values in order to its ?
 * marks, execute it, and turn a prepare or exec failure into a DbError carrying the driver's
 * message. addCategory and addProduct build fixture rows for CP_Type and CP_YDang on top of
 * execWith, and todayDigits gives the date stamp the serial numbers are compared against.
 */
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace vorn::test {

// Runs one statement with positional values (?); throws DbError on failure.
inline void execWith(Connection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql))
        throw DbError(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError().text());
}

// Returns the first column of the first row, or an invalid QVariant when the statement yields no
// row.
inline QVariant scalar(Connection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql))
        throw DbError(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError().text());
    return q.next() ? q.value(0) : QVariant();
}

inline void addCategory(Connection &c, const QString &id, const QString &parent, int level,
                        const QString &name, const QVariant &order = {})
{
    // An omitted order is bound as a null typed int, so CPOrder becomes NULL; CPNo repeats the id.
    // For example, addCategory(c, "A1", "", 1, "X") binds "A1", "", 1, NULL, "X", "A1".
    execWith(c,
             QStringLiteral("insert into CP_Type (CPID, CPParent, CPLevel, CPOrder, CPName, CPNo)"
                            " values (?, ?, ?, ?, ?, ?)"),
             {id, parent, level, order.isValid() ? order : QVariant(QMetaType::fromType<int>()),
              name, id});
}

inline void addProduct(Connection &c, const QString &id, const QString &type, const QString &no,
                       const QString &name = QString())
{
    // Only the id, type, number and optionally the name vary; an empty name falls back to the
    // fixed name, and every other column gets the same text and the prices 30.5 and 12.25.
    execWith(c,
             QStringLiteral("insert into CP_YDang (CYID, CYType, CYNo, CYName, CYEName, CYSpec,"
                            " CYCF, CYECF, CYMF, CYKZ, CYColor, CYColorEng, CYPriceKg, Price6)"
                            " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, type, no, name.isEmpty() ? QStringLiteral("全棉府绸") : name,
              QStringLiteral("Cotton poplin"), QStringLiteral("40x40/133x72"),
              QStringLiteral("100%棉"), QStringLiteral("100% cotton"), QStringLiteral("150CM"),
              QStringLiteral("120g/㎡"), QStringLiteral("白色"), QStringLiteral("white"), 30.5,
              12.25});
}

// The server's date as the serial numbers carry it (the client's day on every engine here).
inline QString todayDigits()
{
    // Two digits each for year, month and day, read from the test process's local clock.
    return QDate::currentDate().toString(QStringLiteral("yyMMdd"));
}

} // namespace vorn::test
