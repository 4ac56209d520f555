#include "SampleTakingStore.h"

#include "common/SerialNumbers.h"
#include "platform/db/DbError.h"
#include "platform/db/Lookup.h"
#include "platform/db/Query.h"
#include "server/Server.h"

namespace vorn {

namespace {

const QString &linesTable()
{
    static const QString t = QStringLiteral("CP_YDang_KHGet");
    return t;
}

} // namespace

SampleTakingStore::SampleTakingStore(Connection *connection) : m_connection(connection) {}

void SampleTakingStore::fetchRange(Query &lines, const QDate &firstDay, const QDate &lastDay)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    Server::of(lines).selectSampleTakings(lines, QString(), firstDay.toString(format),
                                          lastDay.addDays(1).toString(format), 0);
}

void SampleTakingStore::fetchDocument(Query &lines, const QString &documentNumber)
{
    Server::of(lines).selectSampleTakings(lines, documentNumber.trimmed(), QString(), QString(), 3);
}

void SampleTakingStore::findProduct(Query &product, const QString &keyOrNumber)
{
    product.close();
    product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID or CYNo=:CYNo"));
    product.bindValue(QStringLiteral(":CYID"), keyOrNumber.trimmed());
    product.bindValue(QStringLiteral(":CYNo"), keyOrNumber.trimmed());
    product.open();
}

void SampleTakingStore::openProduct(Query &product, const QString &productKey)
{
    product.close();
    product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID"));
    product.bindValue(QStringLiteral(":CYID"), productKey.trimmed());
    product.open();
}

QString SampleTakingStore::productNumberOf(const QString &productKey)
{
    return lookupText(m_connection, QStringLiteral("select CYNo from CP_YDang where CYID=:CYID"),
                      QStringLiteral(":CYID"), productKey);
}

QByteArray SampleTakingStore::thumbnailOf(const QString &productKey)
{
    Query q(m_connection);
    q.setSql(QStringLiteral("select FilesOther from TP_File where WBID=:WBID and TFType=:TFType"));
    q.bindValue(QStringLiteral(":WBID"), productKey.trimmed());
    q.bindValue(QStringLiteral(":TFType"), QStringLiteral("样品"));
    q.open();
    if (q.isEmpty() || q.fieldIsNull(u"FilesOther"))
        return {};
    return q.fieldValue(u"FilesOther").toByteArray();
}

void SampleTakingStore::removeLine(const QString &lineKey)
{
    Query cmd(m_connection);
    cmd.setSql(QStringLiteral("delete from CP_YDang_KHGet where CKID=:CKID"));
    cmd.bindValue(QStringLiteral(":CKID"), lineKey.trimmed());
    cmd.execSql();
}

SampleTakingStore::Saved
SampleTakingStore::save(const Header &header, DataSet &lines,
                        const std::function<StoreFailure(Query &row)> &copyBack)
{
    Saved saved;
    try {
        m_connection->withTransaction([&] {
            Query cmd(m_connection);
            QString number = header.documentNumber.trimmed();
            if (number.isEmpty()) {
                const auto drawn = GetSerialNumber(cmd, QString(), linesTable(), 3, 1);
                if (!drawn.ok())
                    throw StoreRefusal<SaveResult>{SaveResult::NoDocumentNumber, drawn.failure};
                number = drawn.value;
            }
            // The new lines' keys are drawn as one block of the series, in the lines' order:
            // one step of the counter instead of one per line, under the same lock.
            int newLines = 0;
            const int keyColumn = lines.fieldIndex(u"CKID");
            for (int i = 0; i < lines.recordCount(); ++i)
                if (lines.text(i, keyColumn).trimmed().isEmpty())
                    ++newLines;
            const auto drawnKeys =
                GetSerialNumbers(cmd, QStringLiteral("CK"), linesTable(), 4, newLines);
            if (!drawnKeys.ok())
                throw StoreRefusal<SaveResult>{SaveResult::NoLineKey, drawnKeys.failure};
            const QStringList &newKeys = drawnKeys.value;
            int nextKey = 0;
            // New lines are appended to one open query of the table (its statement selects
            // the row of an empty key, which is none); a saved line is edited in its own row.
            Query added(m_connection);
            for (int i = 0; i < lines.recordCount(); ++i) {
                lines.setRecNo(i);
                const QString ownKey = lines.fieldText(u"CKID").trimmed();
                const QString key = ownKey.isEmpty() ? newKeys.at(nextKey++) : ownKey;
                Query edited(m_connection);
                Query &row = ownKey.isEmpty() ? added : edited;
                if (!row.isOpen()) {
                    row.setSql(QStringLiteral("select * from CP_YDang_KHGet where CKID=:CKID"));
                    row.bindValue(QStringLiteral(":CKID"), ownKey);
                    row.open();
                }
                if (ownKey.isEmpty()) {
                    row.append();
                } else {
                    if (row.isEmpty())
                        throw DbError(QStringLiteral("The line %1 no longer exists").arg(ownKey));
                    row.edit();
                }
                row.setFieldValue(u"CKID", key);
                row.setFieldValue(u"CKNO", number);
                row.setFieldValue(u"CYID", lines.fieldText(u"CYID").trimmed());
                row.setFieldValue(u"KHName", header.customer.trimmed());
                row.setFieldValue(u"CKYwy", header.salesperson.trimmed());
                row.setFieldValue(u"CKDate", header.takenAt);
                if (const StoreFailure copied = copyBack(row); copied.failed())
                    throw StoreRefusal<SaveResult>{SaveResult::Failed, copied};
                row.setFieldValue(u"CostPrice", lines.fieldValue(u"CostPrice"));
                row.post();
            }
            saved.documentNumber = number;
        });
    } catch (const StoreRefusal<SaveResult> &refusal) {
        return {refusal.reason, {}, refusal.failure};
    } catch (const std::exception &e) {
        return {SaveResult::Failed, {}, StoreFailure::of(e)};
    }
    saved.result = SaveResult::Saved;
    return saved;
}

} // namespace vorn
