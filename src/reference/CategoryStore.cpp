/*
 * Wraps the SQL for the CP_Type category table. Inserts and renames run inside m_connection's
 * transaction. An expected refusal (no serial number, a category gone) is thrown as StoreRefusal
 * and turned into a Saved result. Any other std::exception becomes Failed with its StoreFailure.
 * Deletion is split in two: checkDelete says whether anything blocks it, and remove does the
 * delete.
 */
#include "CategoryStore.h"

#include "common/CategoryTree.h"
#include "common/SerialNumbers.h"
#include "common/StoreRefusal.h"
#include "platform/db/DbError.h"
#include "platform/db/Lookup.h"
#include "platform/db/Query.h"
#include "server/Schema.h"

namespace vorn {

CategoryStore::CategoryStore(Connection *connection) : m_connection(connection) {}

void CategoryStore::openTree(Query &tree)
{
    OpenCategoryTree(tree);
}

QString CategoryStore::nameOf(const QString &id)
{
    return lookupText(m_connection, QStringLiteral("select CPName from CP_Type where CPID=:CPID"),
                      QStringLiteral(":CPID"), id);
}

int CategoryStore::nameMaxLength()
{
    // Both limits come from the declared schema, so checkLengths needs no database round trip.
    return Schema::capacity(QStringLiteral("CP_Type"), QStringLiteral("CPName")).length;
}

int CategoryStore::codeMaxLength()
{
    return Schema::capacity(QStringLiteral("CP_Type"), QStringLiteral("CPNo")).length;
}

// Sizes are compared after trimming, the same form that is bound. A five-character name with
// trailing spaces passes a column of length 5.
void CategoryStore::checkLengths(const QString &name, const QString &number) const
{
    // Every engine refuses what its column cannot hold, SQLite included.
    if (name.trimmed().size() > nameMaxLength() || number.trimmed().size() > codeMaxLength())
        throw DbError(QStringLiteral("category name or code longer than its column"),
                      DbFailure::TooLong);
}

CategoryStore::Saved CategoryStore::add(const QString &parentId, int parentLevel,
                                        const QString &name, const QString &number)
{
    // The child goes one level below its parent: a parent at level 0 gives a child at level 1.
    return insert(parentId, parentLevel + 1, name, number);
}

CategoryStore::Saved CategoryStore::addTopLevel(const QString &name, const QString &number)
{
    // Top-level categories get parent -1 and level 0. checkDelete refuses level 0, so they cannot
    // be deleted through it.
    return insert(QStringLiteral("-1"), 0, name, number);
}

CategoryStore::Saved CategoryStore::insert(const QString &parentId, int level, const QString &name,
                                           const QString &number)
{
    try {
        checkLengths(name, number);
        m_connection->withTransaction([&] {
            Query cmd(m_connection);
            // The key is taken inside the same transaction as the insert. A failure is thrown out
            // of the lambda as NoNumber before anything is inserted.
            const auto key =
                GetSerialNumber(cmd, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1);
            if (!key.ok())
                throw StoreRefusal<SaveResult>{SaveResult::NoNumber, key.failure};
            // Closed before the same query object is reused for the insert.
            cmd.close();
            cmd.setSql(QStringLiteral("insert into CP_Type (CPID,CPName,CPNo,CPParent,CPLevel) "
                                      "values (:CPID,:CPName,:CPNo,:CPParent,:CPLevel)"));
            cmd.bindValue(QStringLiteral(":CPID"), key.value);
            cmd.bindValue(QStringLiteral(":CPName"), name.trimmed());
            cmd.bindValue(QStringLiteral(":CPNo"), number.trimmed());
            cmd.bindValue(QStringLiteral(":CPParent"), parentId.trimmed());
            cmd.bindValue(QStringLiteral(":CPLevel"), level);
            cmd.execSql();
        });
    } catch (const StoreRefusal<SaveResult> &refusal) {
        // Missing carries an empty failure; NoNumber carries the one from the serial-number
        // lookup.
        return {refusal.reason, refusal.failure};
    } catch (const std::exception &e) {
        return {SaveResult::Failed, StoreFailure::of(e)};
    }
    return {SaveResult::Saved, {}};
}

CategoryStore::Saved CategoryStore::update(const QString &id, const QString &name,
                                           const QString &number)
{
    try {
        checkLengths(name, number);
        m_connection->withTransaction([&] {
            Query cmd(m_connection);
            cmd.setSql(QStringLiteral("update CP_Type set CPName=:CPName,CPNo=:CPNo "
                                      "where CPID=:CPID"));
            cmd.bindValue(QStringLiteral(":CPName"), name.trimmed());
            cmd.bindValue(QStringLiteral(":CPNo"), number.trimmed());
            cmd.bindValue(QStringLiteral(":CPID"), id.trimmed());
            cmd.execSql();
            // The category may have been deleted from another workstation meanwhile.
            if (cmd.numRowsAffected() == 0)
                throw StoreRefusal<SaveResult>{SaveResult::Missing};
        });
    } catch (const StoreRefusal<SaveResult> &refusal) {
        return {refusal.reason, refusal.failure};
    } catch (const std::exception &e) {
        return {SaveResult::Failed, StoreFailure::of(e)};
    }
    return {SaveResult::Saved, {}};
}

bool CategoryStore::exists(const QString &sql, const QString &id)
{
    Query q(m_connection);
    q.setSql(sql);
    q.bindValue(QStringLiteral(":id"), id.trimmed());
    q.open();
    return !q.isEmpty();
}

CategoryStore::DeleteCheck CategoryStore::checkDelete(const QString &id, int level)
{
    // Level 0 is refused before any query runs. Children are checked before products, so a
    // category with both reports HasChildren.
    if (level == 0)
        return DeleteCheck::TopLevel;
    if (exists(QStringLiteral("select CPID from CP_Type where CPParent=:id"), id))
        return DeleteCheck::HasChildren;
    if (exists(QStringLiteral("select CYID from CP_YDang where CYType=:id"), id))
        return DeleteCheck::HasProducts;
    return DeleteCheck::Allowed;
}

void CategoryStore::remove(const QString &id)
{
    Query cmd(m_connection);
    // The same trimmed id is bound to both parameters, so one statement deletes the category and
    // every row whose parent it is.
    cmd.setSql(QStringLiteral("delete from CP_Type where CPID=:id or CPParent=:parent"));
    cmd.bindValue(QStringLiteral(":id"), id.trimmed());
    cmd.bindValue(QStringLiteral(":parent"), id.trimmed());
    cmd.execSql();
}

} // namespace vorn
