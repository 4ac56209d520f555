#pragma once

#include "common/StoreRefusal.h"

#include <QString>
#include <functional>

namespace vorn {

class Connection;
class DataSet;
class Query;

// The products of CP_YDang as the archive windows read and write them: the selections of the
// product procedure, saving one product from the entry dialog, and deleting one. No widgets:
// the windows ask and tell.
class ProductStore
{
public:
    explicit ProductStore(Connection *connection);

    // The product selections; each leaves `products` open on the rows (every column of
    // CP_YDang and the category name CPName).
    void selectCategory(Query &products, const QString &categoryId);
    void selectScanned(Query &products, const QString &code);
    // Products whose number contains `number` (the text between two "%").
    void selectByNumber(Query &products, const QString &number);
    // One product by key; with an empty key no row, but every column.
    void openProduct(Query &product, const QString &productId);

    QString categoryName(const QString &categoryId);
    // The category of a product, empty when no product has that key.
    QString categoryOf(const QString &productId);

    struct SaveRequest
    {
        QString productId;  // the product to change; empty for a new product (add or copy)
        QString categoryId; // the category a new product is filed under
    };
    enum class SaveResult { Saved, NoNumber, Duplicate, NotAFileName, CopyFailed, Failed };
    struct Saved
    {
        SaveResult result = SaveResult::Failed;
        QString productId;     // CYID, new or old
        QString productNumber; // CYNo as stored: trimmed
        QString categoryId;    // CYType: the given category for a new product, its own otherwise
        QString categoryName;  // CPName of that category
        StoreFailure failure;  // NoNumber, CopyFailed and Failed: why, for the dialog to tell
    };
    // Writes the current row of `entry` as one product: a new product in one transaction,
    // with a new key from the number series; `copyBack` fills the table row from the entry row
    // (the columns the dialog shows) and answers why it could not, which abandons the save;
    // the product number is stored trimmed, so that the duplicate check and the row agree; the
    // two unit prices and the seven prices are written as numbers rounded to their columns
    // (empty gives 0), the same on every engine; a product number that another product has is
    // refused, also when two saves race, and so is a new or changed number that cannot begin
    // a picture's file name on the file store (see numberNamesPictures). An edited product
    // keeps its category and is written with one statement, and not at all when it would
    // write what `loaded` holds: the product as the dialog read it (openProduct); without it
    // the store reads the product first.
    Saved save(const SaveRequest &request, const DataSet &entry,
               const std::function<StoreFailure(DataSet &row)> &copyBack,
               const DataSet *loaded = nullptr);

    // Whether a product number can begin the file names of its pictures on the file store
    // ("<number>-<n>.jpg" in one folder): no folder separator and no control character.
    static bool numberNamesPictures(const QString &productNumber);

    enum class DeleteResult { Deleted, Referenced };
    // Deletes a product that no sample-taking line and no stock movement refers to.
    DeleteResult remove(const QString &productId);

private:
    bool numberTakenElsewhere(const QString &number, const QString &productId);

    Connection *m_connection;
};

} // namespace vorn
