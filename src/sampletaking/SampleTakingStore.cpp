/*
 * Reads and writes the sample-taking lines for the windows through one borrowed connection.
 * Listing goes through the server's sample-taking selection, by date range or by document number.
 * Product look-ups refill a Query the caller owns, so the caller reads the result from its own
 * cursor. save first builds one batch row per line and drops the lines that match what was read.
 * Only then, and only when something is left or a number must be drawn, does it open a transaction
 * to draw numbers and write the batch.
 */
#include "SampleTakingStore.h"

#include "common/RowBatch.h"
#include "common/SerialNumbers.h"
#include "platform/db/DbError.h"
#include "platform/db/Lookup.h"
#include "platform/db/Query.h"
#include "server/Server.h"

#include <QHash>
#include <vector>

namespace vorn {

namespace {

const QString &linesTable()
{
    // The function-local static is built once, on the first call, and shared by every later call.
    static const QString t = QStringLiteral("CP_YDang_KHGet");
    return t;
}

} // namespace

SampleTakingStore::SampleTakingStore(Connection *connection) : m_connection(connection) {}

void SampleTakingStore::fetchRange(Query &lines, const QDate &firstDay, const QDate &lastDay)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The date range is selected with an empty document number and selector 0. fetchDocument uses
    // the number with selector 3 and no dates.
    Server::of(lines).selectSampleTakings(lines, QString(), firstDay.toString(format),
                                          lastDay.addDays(1).toString(format), 0);
}

void SampleTakingStore::fetchDocument(Query &lines, const QString &documentNumber)
{
    Server::of(lines).selectSampleTakings(lines, documentNumber.trimmed(), QString(), QString(), 3);
}

void SampleTakingStore::findProduct(Query &product, const QString &keyOrNumber)
{
    // Callers reuse the same Query for every look-up, so it is closed before its text and bindings
    // change.
    product.close();
    product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID or CYNo=:CYNo"));
    // The same trimmed text is bound to both parameters, so a match on either the key or the
    // number returns the row. If one product's key equals another's number, both rows come back.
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
    // No row and a null picture both give an empty array.
    if (q.isEmpty() || q.fieldIsNull(u"FilesOther"))
        return {};
    return q.fieldValue(u"FilesOther").toByteArray();
}

void SampleTakingStore::removeLine(const QString &lineKey)
{
    Query cmd(m_connection);
    cmd.setSql(QStringLiteral("delete from CP_YDang_KHGet where CKID=:CKID"));
    cmd.bindValue(QStringLiteral(":CKID"), lineKey.trimmed());
    // Runs immediately on the shared connection, outside save's transaction.
    cmd.execSql();
}

SampleTakingStore::Saved
SampleTakingStore::save(const Header &header, DataSet &lines,
                        const std::function<StoreFailure(DataSet &row)> &copyBack,
                        const DataSet *loaded)
{
    Saved saved;
    try {
        // Where each saved line stood when the document was read.
        QHash<QString, int> loadedRows;
        // When the snapshot has no CKID column, the map stays empty, so every keyed line counts as
        // changed. A key repeated in the snapshot keeps its last row, because insert replaces.
        if (loaded) {
            const int keyColumn = loaded->fieldIndex(u"CKID");
            for (int i = 0; keyColumn >= 0 && i < loaded->recordCount(); ++i)
                loadedRows.insert(loaded->text(i, keyColumn).trimmed(), i);
        }
        // Every line is first made into the row it would write; only new lines and lines
        // that differ from what was read are written, all in one statement each.
        const QString number = header.documentNumber.trimmed();
        RowBatch batch(m_connection, linesTable(), QStringLiteral("CKID"), lines.fields());
        std::vector<BatchRow *> added, keyed;
        for (int i = 0; i < lines.recordCount(); ++i) {
            // copyBack and the field reads below work on the line at the cursor, so the cursor is
            // moved first.
            lines.setRecNo(i);
            const QString ownKey = lines.fieldText(u"CKID").trimmed();
            BatchRow &row = batch.row();
            row.setFieldValue(u"CKID", ownKey);
            row.setFieldValue(u"CKNO", number);
            row.setFieldValue(u"CYID", lines.fieldText(u"CYID").trimmed());
            row.setFieldValue(u"KHName", header.customer.trimmed());
            row.setFieldValue(u"CKYwy", header.salesperson.trimmed());
            row.setFieldValue(u"CKDate", header.takenAt);
            // A failed copy ends the loop by throwing, before anything is written.
            if (const StoreFailure copied = copyBack(row); copied.failed())
                throw StoreRefusal<SaveResult>{SaveResult::Failed, copied};
            // CostPrice is set after copyBack, so the line's own cost is what gets written even if
            // copyBack filled that column.
            row.setFieldValue(u"CostPrice", lines.fieldValue(u"CostPrice"));
            if (ownKey.isEmpty()) {
                // The row's address is kept so that its key can be filled in once keys are drawn.
                added.push_back(&row);
                batch.insert(row);
                continue;
            }
            keyed.push_back(&row);
            const auto at = loadedRows.constFind(ownKey);
            // With no document number, every keyed line is updated, because each must receive the
            // newly drawn number.
            if (number.isEmpty() || at == loadedRows.constEnd() || row.differsFrom(*loaded, *at))
                batch.update(row);
        }
        // Early return only for an existing document. With an empty number the transaction always
        // runs, because a number has to be drawn.
        if (batch.insertCount() == 0 && batch.updateCount() == 0 && !number.isEmpty()) {
            saved.documentNumber = number;
            saved.result = SaveResult::Saved;
            return saved;
        }
        // A throw out of the lambda leaves withTransaction, and the catch blocks below turn it
        // into a result.
        m_connection->withTransaction([&] {
            Query cmd(m_connection);
            QString drawnNumber = number;
            if (drawnNumber.isEmpty()) {
                // The number is drawn only for a new document, inside the same transaction as the
                // write.
                const auto drawn = GetSerialNumber(cmd, QString(), linesTable(), 3, 1);
                if (!drawn.ok())
                    throw StoreRefusal<SaveResult>{SaveResult::NoDocumentNumber, drawn.failure};
                drawnNumber = drawn.value;
            }
            // The new lines' keys are drawn as one block of the series, in the lines' order:
            // one step of the counter instead of one per line.
            const auto drawnKeys =
                GetSerialNumbers(cmd, QStringLiteral("CK"), linesTable(), 4, int(added.size()));
            if (!drawnKeys.ok())
                throw StoreRefusal<SaveResult>{SaveResult::NoLineKey, drawnKeys.failure};
            // The i-th new line gets the i-th drawn key.
            for (size_t i = 0; i < added.size(); ++i)
                added[i]->setFieldValue(u"CKID", drawnKeys.value.at(qsizetype(i)));
            // For a new document, both the added and the keyed rows carry the drawn number, since
            // their CKNO was set from the empty one.
            if (number.isEmpty()) {
                for (BatchRow *row : added)
                    row->setFieldValue(u"CKNO", drawnNumber);
                for (BatchRow *row : keyed)
                    row->setFieldValue(u"CKNO", drawnNumber);
            }
            // Sends the collected inserts and updates.
            batch.write();
            saved.documentNumber = drawnNumber;
        });
    } catch (const StoreRefusal<SaveResult> &refusal) {
        // A refusal carries its own reason and failure. The document number is left empty.
        return {refusal.reason, {}, refusal.failure};
    } catch (const std::exception &e) {
        // Any other exception, including one from the write, becomes a plain failure.
        return {SaveResult::Failed, {}, StoreFailure::of(e)};
    }
    // Reached only when the transaction returned without throwing.
    saved.result = SaveResult::Saved;
    return saved;
}

} // namespace vorn
