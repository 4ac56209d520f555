#include "ProductStore.h"

#include "PictureStore.h"
#include "common/RowBatch.h"
#include "common/SerialNumbers.h"
#include "platform/db/DbError.h"
#include "platform/db/Lookup.h"
#include "platform/db/NumberText.h"
#include "platform/db/Query.h"
#include "platform/filestore/RemotePath.h"
#include "server/Schema.h"
#include "server/Server.h"

namespace vorn {

namespace {

// A price of the entry row as its column stores it: empty gives 0; a text that is no number,
// or a value the column cannot hold, fails the save (the dialog's cells refuse both first).
double priceOf(const DataSet &entry, const QString &field)
{
    const QVariant value = entry.fieldValue(field);
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0.0;
    const ColumnCapacity column = Schema::capacity(QStringLiteral("CP_YDang"), field);
    bool ok = false;
    const double number = value.toDouble(&ok);
    const ParsedNumber stored = value.typeId() == QMetaType::QString
                                    ? parseNumber(value.toString(), column)
                                    : numberForColumn(ok ? number : qQNaN(), column);
    if (!stored.ok())
        throw DbError(
            QStringLiteral("'%1' 不是该字段可保存的数字（字段 %2）").arg(value.toString(), field));
    return stored.value.toDouble();
}

} // namespace

bool ProductStore::numberNamesPictures(const QString &productNumber)
{
    return RemotePath::nameError(
               PictureStore::pictureFileName(productNumber, 1, QStringLiteral("x.jpg")))
        .isEmpty();
}

ProductStore::ProductStore(Connection *connection) : m_connection(connection) {}

void ProductStore::selectCategory(Query &products, const QString &categoryId)
{
    Server::of(products).selectProducts(products, QString(), 0, categoryId.trimmed());
}

void ProductStore::selectScanned(Query &products, const QString &code)
{
    Server::of(products).selectProducts(products, code.trimmed(), 1, QString());
}

void ProductStore::selectByNumber(Query &products, const QString &number)
{
    Server::of(products).selectProducts(
        products, QLatin1Char('%') + number.trimmed() + QLatin1Char('%'), 2, QString());
}

void ProductStore::openProduct(Query &product, const QString &productId)
{
    product.close();
    product.setSql(QStringLiteral("select * from CP_YDang where CYID=:CYID"));
    product.bindValue(QStringLiteral(":CYID"), productId.trimmed());
    product.open();
}

QString ProductStore::categoryName(const QString &categoryId)
{
    return lookupText(m_connection, QStringLiteral("select CPName from CP_Type where CPID=:CPID"),
                      QStringLiteral(":CPID"), categoryId);
}

QString ProductStore::categoryOf(const QString &productId)
{
    return lookupText(m_connection, QStringLiteral("select CYType from CP_YDang where CYID=:CYID"),
                      QStringLiteral(":CYID"), productId);
}

bool ProductStore::numberTakenElsewhere(const QString &number, const QString &productId)
{
    Query q(m_connection);
    q.setSql(QStringLiteral("select count(*) as AA from CP_YDang where CYNo=:CYNo"));
    if (!productId.isEmpty())
        q.addSql(QStringLiteral(" and CYID<>:CYID"));
    q.bindValue(QStringLiteral(":CYNo"), number);
    if (!productId.isEmpty())
        q.bindValue(QStringLiteral(":CYID"), productId);
    q.open();
    return q.fieldValue(u"AA").toInt() > 0;
}

ProductStore::Saved ProductStore::save(const SaveRequest &request, const DataSet &entry,
                                       const std::function<StoreFailure(DataSet &row)> &copyBack,
                                       const DataSet *loaded)
{
    Saved saved;
    const auto refused = [](SaveResult result, const StoreFailure &failure = {}) {
        Saved s;
        s.result = result;
        s.failure = failure;
        return s;
    };
    const QString number = entry.fieldText(u"CYNo").trimmed();
    const QString productId = request.productId.trimmed();
    const bool adding = productId.isEmpty();
    // A number that names no picture file is refused before a key is drawn for it.
    if (adding && !numberNamesPictures(number))
        return refused(SaveResult::NotAFileName);
    try {
        // The row the save would write, made first: an edit that would write what the product
        // held when the dialog read it writes nothing.
        RowBatch batch(m_connection, QStringLiteral("CP_YDang"), QStringLiteral("CYID"),
                       entry.fields());
        BatchRow &row = batch.row();
        row.setFieldValue(u"CYID", productId);
        if (const StoreFailure copied = copyBack(row); copied.failed())
            return refused(SaveResult::CopyFailed, copied);
        row.setFieldValue(u"CYNo", number);
        for (const QString &field : {QStringLiteral("CYPriceKg"), QStringLiteral("CYPriceM")})
            row.setFieldValue(field, priceOf(entry, field));
        for (int i = 1; i <= 7; ++i) {
            const QString field = QStringLiteral("Price%1").arg(i);
            row.setFieldValue(field, priceOf(entry, field));
        }
        if (adding) {
            saved.categoryId = request.categoryId.trimmed();
            row.setFieldValue(u"CYType", saved.categoryId);
            m_connection->withTransaction([&] {
                Query cmd(m_connection);
                const auto drawn =
                    GetSerialNumber(cmd, QString(), QStringLiteral("CP_YDang"), 4, 1);
                if (!drawn.ok())
                    throw StoreRefusal<SaveResult>{SaveResult::NoNumber, drawn.failure};
                row.setFieldValue(u"CYID", drawn.value);
                batch.insert(row);
                // A number another product has is refused by the table's unique index.
                batch.write();
                saved.productId = drawn.value;
            });
        } else {
            // The product as it was read; asked for here when the caller has not kept it.
            Query stored(m_connection);
            if (!loaded || loaded->isEmpty() || loaded->fieldText(u"CYID").trimmed() != productId) {
                openProduct(stored, productId);
                loaded = &stored;
            }
            if (loaded->isEmpty())
                throw DbError(QStringLiteral("The product no longer exists"));
            // A product that has such a number already keeps it; only a new one is refused.
            if (loaded->fieldText(u"CYNo").trimmed() != number && !numberNamesPictures(number))
                return refused(SaveResult::NotAFileName);
            // An edited product stays in its own category, whatever category the browser had
            // focused when it was found: the category is not written.
            saved.categoryId = loaded->fieldText(u"CYType").trimmed();
            saved.productId = productId;
            // One statement, a transaction by itself: a product another workstation deleted
            // meanwhile fails it, and so does a number another product has (the table's
            // unique index).
            if (row.differsFrom(*loaded, loaded->recNo())) {
                batch.update(row);
                batch.write();
            }
        }
    } catch (const StoreRefusal<SaveResult> &refusal) {
        return refused(refusal.reason, refusal.failure);
    } catch (const std::exception &e) {
        StoreFailure failure = StoreFailure::of(e);
        // A save refused by the unique index of the numbers: the user is told it is a
        // duplicate, as a save a moment later would be. When even that question fails, the
        // save's own failure is told and the question's error goes with it behind the details.
        try {
            if (!number.isEmpty() && numberTakenElsewhere(number, productId))
                return refused(SaveResult::Duplicate);
        } catch (const std::exception &check) {
            failure.detail += QLatin1Char('\n') + StoreFailure::of(check).detail;
        }
        return refused(SaveResult::Failed, failure);
    }
    saved.result = SaveResult::Saved;
    saved.productNumber = number;
    saved.categoryName = categoryName(saved.categoryId);
    return saved;
}

ProductStore::DeleteResult ProductStore::remove(const QString &productId)
{
    const QString id = productId.trimmed();
    DeleteResult result = DeleteResult::Deleted;
    m_connection->withTransaction([&] {
        // The history of samples taken and booked in and out keeps its product.
        Query used(m_connection);
        used.setSql(QStringLiteral("select 1 as X from CP_YDang_KHGet where CYID=:A union all "
                                   "select 1 as X from CK_YP_CR where CYID=:B"));
        used.bindValue(QStringLiteral(":A"), id);
        used.bindValue(QStringLiteral(":B"), id);
        used.open();
        if (!used.isEmpty()) {
            result = DeleteResult::Referenced;
            return;
        }
        Query cmd(m_connection);
        cmd.setSql(QStringLiteral("delete from CP_YDang where CYID=:CYID"));
        cmd.bindValue(QStringLiteral(":CYID"), id);
        cmd.execSql();
    });
    return result;
}

} // namespace vorn
