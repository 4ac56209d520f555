#include "SqliteServer.h"

#include "platform/db/DbError.h"
#include "platform/pinyin/PinyinInitials.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace vorn {

namespace {

void getPinYin(sqlite3_context *context, int /*argc*/, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // UTF-16 in the machine's byte order, the same as QString's.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QString initials =
        pinyinInitials(QStringView(text, text ? bytes / qsizetype(sizeof(char16_t)) : 0));
    sqlite3_result_text16(context, initials.utf16(), int(initials.size() * sizeof(char16_t)),
                          SQLITE_TRANSIENT);
}

sqlite3 *sqliteHandle(Connection &connection)
{
    const QSqlDatabase db = connection.database();
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

} // namespace

QStringList SqliteServer::sessionStatements()
{
    // A window fetches whole categories of products: a 16 MB page cache (instead of 2 MB)
    // keeps the tree and index pages of the last fetches at hand, and sorts stay in memory
    // instead of going through a temporary file. A larger cache only held more of the pages
    // a category fetch reads once (the system keeps the file's pages anyway) and added them
    // to the window's memory: 64 MB cost some 55 MB more for no faster fetch.
    return {QStringLiteral("PRAGMA cache_size = -16384"),
            QStringLiteral("PRAGMA temp_store = MEMORY")};
}

void SqliteServer::configureSession(Connection &connection)
{
    for (const QString &sql : sessionStatements())
        connection.exec(sql);
}

void SqliteServer::registerFunctions(Connection &connection)
{
    sqlite3 *db = sqliteHandle(connection);
    if (!db)
        throw DbError(QStringLiteral("The connection is not an open SQLite database"));
    const int rc =
        sqlite3_create_function_v2(db, "getPinYin", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                   &getPinYin, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

QString SqliteServer::todayExpression() const
{
    // SQLite before 3.44 knows no %y.
    return QStringLiteral("substr(strftime('%Y%m%d', 'now', 'localtime'), 3)");
}

QString SqliteServer::clockExpression() const
{
    return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')");
}

QString SqliteServer::likeOperator() const
{
    return QStringLiteral("like"); // SQLite's LIKE ignores the case of ASCII letters
}

QVariant SqliteServer::startOfDay(const QDate &day) const
{
    // Date-times are ISO text, and "2025-01-15" sorts before every time of that day.
    return day.isValid() ? QVariant(day.toString(Qt::ISODate))
                         : QVariant(QMetaType::fromType<QString>());
}

} // namespace vorn
