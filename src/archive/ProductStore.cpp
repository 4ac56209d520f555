#include "ProductStore.h"

#include "PictureStore.h"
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
                                       const std::function<StoreFailure(Query &row)> &copyBack)
{
    Saved saved;
    const auto refused = [](SaveResult result, const StoreFailure &failure = {}) {
        Saved s;
        s.result = result;
        s.failure = failure;
        return s;
    };
    const QString number = entry.fieldText(u"CYNo").trimmed();
    const bool adding = request.productId.trimmed().isEmpty();
    // A number that names no picture file is refused before a key is drawn for it.
    if (adding && !numberNamesPictures(number))
        return refused(SaveResult::NotAFileName);
    try {
        m_connection->withTransaction([&] {
            Query row(m_connection);
            QString key = request.productId.trimmed();
            if (adding) {
                const auto drawn =
                    GetSerialNumber(row, QString(), QStringLiteral("CP_YDang"), 4, 1);
                if (!drawn.ok())
                    throw StoreRefusal<SaveResult>{SaveResult::NoNumber, drawn.failure};
                key = drawn.value;
            }
            openProduct(row, request.productId);
            QString category = request.categoryId.trimmed();
            if (adding) {
                row.append();
            } else {
                // An edited product stays in its own category, whatever category the
                // browser had focused when it was found.
                if (row.isEmpty())
                    throw DbError(QStringLiteral("The product no longer exists"));
                // A product that has such a number already keeps it; only a new one is refused.
                if (row.fieldText(u"CYNo").trimmed() != number && !numberNamesPictures(number))
                    throw StoreRefusal<SaveResult>{SaveResult::NotAFileName};
                category = row.fieldText(u"CYType").trimmed();
                row.edit();
            }
            row.setFieldValue(u"CYID", key);
            row.setFieldValue(u"CYType", category);
            if (const StoreFailure copied = copyBack(row); copied.failed())
                throw StoreRefusal<SaveResult>{SaveResult::CopyFailed, copied};
            row.setFieldValue(u"CYNo", number);
            for (const QString &field : {QStringLiteral("CYPriceKg"), QStringLiteral("CYPriceM")})
                row.setFieldValue(field, priceOf(entry, field));
            for (int i = 1; i <= 7; ++i) {
                const QString field = QStringLiteral("Price%1").arg(i);
                row.setFieldValue(field, priceOf(entry, field));
            }
            row.post();

            // The row just written counts too: two rows with the number mean a duplicate.
            Query count(m_connection);
            count.setSql(QStringLiteral("select count(*) as AA from CP_YDang where CYNo=:CYNo"));
            count.bindValue(QStringLiteral(":CYNo"), number);
            count.open();
            if (count.fieldValue(u"AA").toInt() >= 2)
                throw StoreRefusal<SaveResult>{SaveResult::Duplicate};
            saved.productId = key;
            saved.categoryId = category;
        });
    } catch (const StoreRefusal<SaveResult> &refusal) {
        return refused(refusal.reason, refusal.failure);
    } catch (const std::exception &e) {
        StoreFailure failure = StoreFailure::of(e);
        // A save that raced another one with the same number fails on the unique index; the
        // user is told it is a duplicate, as a save a moment later would be. When even that
        // question fails, the save's own failure is told and the question's error goes with
        // it behind the details.
        try {
            if (!number.isEmpty() && numberTakenElsewhere(number, request.productId.trimmed()))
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
