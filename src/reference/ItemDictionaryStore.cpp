#include "ItemDictionaryStore.h"

#include "common/SerialNumbers.h"
#include "common/StoreRefusal.h"
#include "platform/db/Query.h"

namespace vorn {

ItemDictionaryStore::ItemDictionaryStore(Connection *connection) : m_connection(connection) {}

void ItemDictionaryStore::openItems(Query &items, const Kind &kind)
{
    items.beginUpdate();
    try {
        items.close();
        items.setSql(QStringLiteral("select A.* from KH_ZDY A where A.Type=:Type"));
        if (!kind.mainType.trimmed().isEmpty())
            items.addSql(QStringLiteral(" and A.MainType=:MainType"));
        items.bindValue(QStringLiteral(":Type"), kind.type);
        if (!kind.mainType.trimmed().isEmpty())
            items.bindValue(QStringLiteral(":MainType"), kind.mainType.trimmed());
        items.open();
    } catch (...) {
        items.endUpdate();
        throw;
    }
    items.endUpdate();
}

ItemDictionaryStore::NameSave ItemDictionaryStore::saveName(const Kind &kind, const QString &oldNo,
                                                            const QString &name)
{
    const QString type = kind.type.trimmed();
    const QString mainType = kind.mainType.trimmed();
    NameSave saved;
    try {
        m_connection->withTransaction([&] {
            Query temp(m_connection);
            Query cmd(m_connection);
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
            if (no.isEmpty() &&
                !GetSerialNumber10(temp, no, QStringLiteral("SY"), QStringLiteral("KH_ZDY"), 3, 1))
                throw StoreRefusal<NameResult>{NameResult::NoNumber};

            temp.close();
            temp.setSql(QStringLiteral("select ZdyNo from KH_Zdy where Type=:Type"));
            if (!mainType.isEmpty())
                temp.addSql(QStringLiteral(" and MainType=:MainType"));
            temp.addSql(QStringLiteral(" and ZdyName=:Name"));
            temp.bindValue(QStringLiteral(":Type"), type);
            if (!mainType.isEmpty())
                temp.bindValue(QStringLiteral(":MainType"), mainType);
            temp.bindValue(QStringLiteral(":Name"), name);
            temp.open();
            const int same = temp.recordCount();
            if (same >= 2 || (same == 1 && temp.fieldText(u"ZdyNo").trimmed() != oldNo))
                throw StoreRefusal<NameResult>{NameResult::Duplicate};

            // A renamed item keeps what else it held; a new one starts with the default note.
            QVariant orderNo, flag, helpType, note = kind.defaultNote.trimmed();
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
            if (!oldNo.isEmpty()) {
                cmd.setFieldValue(u"OrderNo", orderNo);
                cmd.setFieldValue(u"ZdyFlag", flag);
                cmd.setFieldValue(u"HelpType", helpType);
            }
            cmd.post();
            saved.number = no;
        });
    } catch (const StoreRefusal<NameResult> &refusal) {
        return {refusal.reason, QString()};
    } catch (const std::exception &) {
        return {NameResult::Failed, QString()};
    }
    saved.result = NameResult::Saved;
    return saved;
}

void ItemDictionaryStore::saveColumn(Column column, const QString &number, const QVariant &value)
{
    // The column name comes from this list, never from input.
    QString name;
    switch (column) {
    case Column::OrderNo:
        name = QStringLiteral("OrderNo");
        break;
    case Column::Note:
        name = QStringLiteral("Note");
        break;
    case Column::Flag:
        name = QStringLiteral("ZdyFlag");
        break;
    case Column::HelpType:
        name = QStringLiteral("HelpType");
        break;
    }
    Query cmd(m_connection);
    cmd.setSql(QStringLiteral("Update KH_Zdy Set ") + name + QStringLiteral("=:Value"));
    cmd.addSql(QStringLiteral(" where ZdyNo=:No"));
    cmd.bindValue(QStringLiteral(":Value"), value);
    cmd.bindValue(QStringLiteral(":No"), number.trimmed());
    cmd.execSql();
}

void ItemDictionaryStore::remove(const QString &number, const QString &type)
{
    Query cmd(m_connection);
    cmd.setSql(QStringLiteral("delete from KH_ZDY where ZDYNo=:No"));
    cmd.addSql(QStringLiteral(" and Type=:Type"));
    cmd.bindValue(QStringLiteral(":No"), number.trimmed());
    cmd.bindValue(QStringLiteral(":Type"), type.trimmed());
    cmd.execSql();
}

} // namespace vorn
