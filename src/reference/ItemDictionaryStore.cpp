/*
 * Reads and writes the rows of KH_ZDY for one item kind, each row keyed by ZDYNo and grouped by
 * Type and, when given, MainType. openItems points a caller's Query at the kind's rows. saveName
 * runs its checks and writes inside m_connection->withTransaction. It turns every refusal or
 * exception into a NameSave result rather than letting it escape. Single-column work goes through
 * columnName, which maps the Column enum to a fixed column name. readColumnValue checks typed text
 * against the schema's capacity for that column, and saveColumn applies that check before it
 * writes.
 */
#include "ItemDictionaryStore.h"

#include "common/SerialNumbers.h"
#include "common/StoreRefusal.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "server/Schema.h"

namespace vorn {

ItemDictionaryStore::ItemDictionaryStore(Connection *connection) : m_connection(connection) {}

void ItemDictionaryStore::openItems(Query &items, const Kind &kind)
{
    {
        // The inner block bounds the DisplaySuspension guard, so it spans the close, the new SQL
        // and the open, and ends as soon as the query is open.
        const DisplaySuspension suspended(items);
        items.close();
        items.setSql(QStringLiteral("select A.* from KH_ZDY A where A.Type=:Type"));
        // The MainType condition and its binding rest on the same trimmed test, so the SQL never
        // names a parameter that stays unbound; a blank main type lists every item of the type.
        if (!kind.mainType.trimmed().isEmpty())
            items.addSql(QStringLiteral(" and A.MainType=:MainType"));
        items.bindValue(QStringLiteral(":Type"), kind.type);
        if (!kind.mainType.trimmed().isEmpty())
            items.bindValue(QStringLiteral(":MainType"), kind.mainType.trimmed());
        items.open();
    }
}

ItemDictionaryStore::NameSave ItemDictionaryStore::saveName(const Kind &kind, const QString &oldNo,
                                                            const QString &name)
{
    const QString type = kind.type.trimmed();
    const QString mainType = kind.mainType.trimmed();
    // saved.result keeps its default of Failed until the whole transaction body has returned
    // without throwing.
    NameSave saved;
    try {
        // Every engine refuses a name longer than its column, SQLite included.
        if (name.size() > nameMaxLength())
            throw DbError(QStringLiteral("item name longer than its column"), DbFailure::TooLong);
        // Each refusal inside the body is thrown as StoreRefusal, so it leaves withTransaction as
        // an exception and the handlers below turn it into a NameSave.
        m_connection->withTransaction([&] {
            Query temp(m_connection);
            Query cmd(m_connection);
            // The kind's header row has the kind's type as its own ZDYNo and Type Main. It is
            // inserted only when no such row exists, so it arrives with the kind's first saved
            // item.
            temp.setSql(QStringLiteral("select ZDYNo from KH_ZDY where ZdyNo=:No"));
            temp.bindValue(QStringLiteral(":No"), type);
            temp.open();
            if (temp.isEmpty()) {
                cmd.setSql(QStringLiteral("insert into KH_ZDY(ZDYNo,ZDYName,Type,MainType) "
                                          "select :ZDYNo,:ZDYName,:Type,:MainType "));
                cmd.bindValue(QStringLiteral(":ZDYNo"), type);
                cmd.bindValue(QStringLiteral(":ZDYName"), kind.title.trimmed());
                cmd.bindValue(QStringLiteral(":Type"), QStringLiteral("Main"));
                cmd.bindValue(QStringLiteral(":MainType"), mainType);
                cmd.execSql();
            }
            QString no = oldNo;
            // Only a new item, with no old number, draws a number; a renamed item keeps its
            // number.
            if (no.isEmpty()) {
                const auto drawn =
                    GetSerialNumber10(temp, QStringLiteral("SY"), QStringLiteral("KH_ZDY"), 3, 1);
                if (!drawn.ok())
                    throw StoreRefusal<NameResult>{NameResult::NoNumber, drawn.failure};
                no = drawn.value;
            }

            temp.close();
            // The duplicate check looks at the same type and, when given, the same main type.
            temp.setSql(QStringLiteral("select ZdyNo from KH_Zdy where Type=:Type"));
            if (!mainType.isEmpty())
                temp.addSql(QStringLiteral(" and MainType=:MainType"));
            temp.addSql(QStringLiteral(" and ZdyName=:Name"));
            temp.bindValue(QStringLiteral(":Type"), type);
            if (!mainType.isEmpty())
                temp.bindValue(QStringLiteral(":MainType"), mainType);
            temp.bindValue(QStringLiteral(":Name"), name);
            temp.open();
            // Example: renaming SY001 to a name only SY001 holds finds one row whose number equals
            // oldNo, so it passes. The same name for a new item (oldNo empty) finds one row with
            // another number and is refused. Two or more rows are refused either way.
            const int same = temp.recordCount();
            if (same >= 2 || (same == 1 && temp.fieldText(u"ZdyNo").trimmed() != oldNo))
                throw StoreRefusal<NameResult>{NameResult::Duplicate};

            // A renamed item keeps what else it held; a new one starts with the default note.
            QVariant orderNo, flag, helpType, note = kind.defaultNote.trimmed();
            // The held values are read before the delete below removes the old row.
            if (!oldNo.isEmpty()) {
                temp.close();
                temp.setSql(QStringLiteral("select * from KH_ZDY where ZDYNO=:No"));
                temp.bindValue(QStringLiteral(":No"), oldNo);
                temp.open();
                if (!temp.isEmpty()) {
                    orderNo = temp.fieldValue(u"OrderNo");
                    flag = temp.fieldValue(u"ZdyFlag");
                    helpType = temp.fieldValue(u"HelpType");
                    note = temp.fieldValue(u"Note");
                }
            }
            cmd.close();
            // The row is replaced rather than updated: the old number's row is deleted and a fresh
            // row is appended through an empty result set (1<>1 matches no row), so new and
            // renamed items take the same insert path.
            cmd.setSql(QStringLiteral("delete from KH_ZDY where ZDYNO=:No"));
            cmd.bindValue(QStringLiteral(":No"), oldNo);
            cmd.execSql();
            cmd.close();
            cmd.setSql(QStringLiteral("select * from KH_ZDY where 1<>1"));
            cmd.open();
            cmd.append();
            cmd.setFieldValue(u"ZDYNo", no);
            cmd.setFieldValue(u"ZDYName", name);
            cmd.setFieldValue(u"Note", note);
            cmd.setFieldValue(u"Type", type);
            cmd.setFieldValue(u"valid", QStringLiteral("Y"));
            if (!mainType.isEmpty())
                cmd.setFieldValue(u"MainType", mainType);
            // Only a rename copies the held columns; a new item leaves them unset.
            if (!oldNo.isEmpty()) {
                cmd.setFieldValue(u"OrderNo", orderNo);
                cmd.setFieldValue(u"ZdyFlag", flag);
                cmd.setFieldValue(u"HelpType", helpType);
            }
            cmd.post();
            // The number is recorded only after post has returned inside the body.
            saved.number = no;
        });
    } catch (const StoreRefusal<NameResult> &refusal) {
        // A refusal keeps its reason and any failure detail, and carries no number.
        return {refusal.reason, QString(), refusal.failure};
    } catch (const std::exception &e) {
        // Any other std::exception becomes Failed, with its details taken by StoreFailure::of.
        return {NameResult::Failed, QString(), StoreFailure::of(e)};
    }
    saved.result = NameResult::Saved;
    return saved;
}

// saveColumn and storedValue splice this result into their SQL text, so only these fixed names
// reach it. A value outside the enum gives an empty string.
QString ItemDictionaryStore::columnName(Column column)
{
    // The column name comes from this list, never from input.
    switch (column) {
    case Column::OrderNo:
        return QStringLiteral("OrderNo");
    case Column::Note:
        return QStringLiteral("Note");
    case Column::Flag:
        return QStringLiteral("ZdyFlag");
    case Column::HelpType:
        return QStringLiteral("HelpType");
    }
    return QString();
}

namespace {

// These captions start the user's refusal messages and match the grid captions of the same
// columns.
QString captionOf(ItemDictionaryStore::Column column)
{
    using Column = ItemDictionaryStore::Column;
    switch (column) {
    case Column::OrderNo:
        return QStringLiteral("顺序号");
    case Column::Note:
        return QStringLiteral("备注");
    case Column::Flag:
        return QStringLiteral("标志");
    case Column::HelpType:
        return QStringLiteral("帮助类比");
    }
    return QString();
}

} // namespace

ColumnValue ItemDictionaryStore::readColumnValue(Column column, const QString &text)
{
    // The capacity comes from the schema for KH_ZDY and this column, so the kind, length and range
    // checked are the database's own.
    const ColumnCapacity capacity = Schema::capacity(QStringLiteral("KH_ZDY"), columnName(column));
    const QString t = text.trimmed();
    const ColumnValue read = vorn::readColumnValue(t, capacity, captionOf(column));
    // For a text column an accepted value is replaced by the trimmed text itself; for example "
    // abc " is returned as "abc".
    if (capacity.kind == ColumnCapacity::Kind::Text)
        return read.refusal.isEmpty() ? ColumnValue{t, QString()} : read;
    // A number column of the items has no empty value.
    if (read.refusal.isEmpty() && read.value.isNull())
        return {QVariant(), captionOf(column) + QStringLiteral("必须是数字！")};
    return read;
}

// The caller uses the result as a box's maximum length; any column not of text kind gives 0.
int ItemDictionaryStore::maxLength(Column column)
{
    const ColumnCapacity capacity = Schema::capacity(QStringLiteral("KH_ZDY"), columnName(column));
    return capacity.kind == ColumnCapacity::Kind::Text ? capacity.length : 0;
}

int ItemDictionaryStore::nameMaxLength()
{
    // This one length serves both to limit the name cell and to refuse a longer name in saveName.
    return Schema::capacity(QStringLiteral("KH_ZDY"), QStringLiteral("ZdyName")).length;
}

void ItemDictionaryStore::saveColumn(Column column, const QString &number, const QVariant &value)
{
    // Whatever the caller passes is read once more as the column holds it, so that no
    // engine is handed NaN, a fraction for an integer or a text it would cut or refuse.
    const ColumnValue checked =
        readColumnValue(column, value.isNull() ? QString() : value.toString());
    // A refused value is thrown before any query is made, so nothing is written. A null value is
    // read as empty text, which a number column refuses.
    if (!checked.refusal.isEmpty())
        throw DbError(checked.refusal, DbFailure::Other);
    Query cmd(m_connection);
    // Only the column name is spliced into the SQL; the value and the number are bound as
    // parameters.
    cmd.setSql(QStringLiteral("Update KH_Zdy Set ") + columnName(column) +
               QStringLiteral("=:Value"));
    cmd.addSql(QStringLiteral(" where ZdyNo=:No"));
    cmd.bindValue(QStringLiteral(":Value"), checked.value);
    cmd.bindValue(QStringLiteral(":No"), number.trimmed());
    cmd.execSql();
}

QVariant ItemDictionaryStore::storedValue(Column column, const QString &number)
{
    Query q(m_connection);
    q.setSql(QStringLiteral("select ") + columnName(column) +
             QStringLiteral(" from KH_ZDY where ZdyNo=:No"));
    q.bindValue(QStringLiteral(":No"), number.trimmed());
    q.open();
    // The first column of the first row, or a null QVariant when no row has that number.
    return q.isEmpty() ? QVariant() : q.value(0, 0);
}

void ItemDictionaryStore::remove(const QString &number, const QString &type)
{
    Query cmd(m_connection);
    // Both the number and the type must match, so a number held under another type is left in
    // place.
    cmd.setSql(QStringLiteral("delete from KH_ZDY where ZDYNo=:No"));
    cmd.addSql(QStringLiteral(" and Type=:Type"));
    cmd.bindValue(QStringLiteral(":No"), number.trimmed());
    cmd.bindValue(QStringLiteral(":Type"), type.trimmed());
    cmd.execSql();
}

} // namespace vorn
