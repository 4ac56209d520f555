#pragma once

#include "common/StoreRefusal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace vorn {

class Connection;
class DataSet;
class Query;

// The sample-taking lines of CP_YDang_KHGet as the list and the entry window read and write
// them: the selections of the sample-taking procedure, the product look-ups, the picture of
// a product, deleting one line, and saving a whole document in one transaction. No widgets:
// the windows ask and tell.
class SampleTakingStore
{
public:
    explicit SampleTakingStore(Connection *connection);

    // The lines taken from the first day to the last day, both whole days included (the
    // procedure is asked for the lines before the day after the last). Leaves `lines` open.
    void fetchRange(Query &lines, const QDate &firstDay, const QDate &lastDay);
    // The lines of one document. Leaves `lines` open; an empty number gives no line.
    void fetchDocument(Query &lines, const QString &documentNumber);

    // The product a scanned key or a typed product number names (no row when none does).
    void findProduct(Query &product, const QString &keyOrNumber);
    // The product of a key (no row when none has it).
    void openProduct(Query &product, const QString &productKey);
    // The trimmed product number of a key, empty when no product has it.
    QString productNumberOf(const QString &productKey);

    // The thumbnail bytes of a product's sample picture, empty when it has none.
    QByteArray thumbnailOf(const QString &productKey);

    // Deletes one line at once, in no transaction of the window's.
    void removeLine(const QString &lineKey);

    struct Header
    {
        QString documentNumber; // empty: a new number is drawn
        QString customer;
        QString salesperson;
        QDateTime takenAt;
    };
    enum class SaveResult { Saved, NoDocumentNumber, NoLineKey, Failed };
    struct Saved
    {
        SaveResult result = SaveResult::Failed;
        QString documentNumber;
        StoreFailure failure; // everything but Saved: why, for the window to tell
    };
    // Writes the lines of `lines` (its cursor is moved) under the header in one transaction:
    // the document number and the keys of new lines from the number series, a line without
    // a key is added, a line with a key updates its row; `copyBack` fills the table row from
    // the line at the cursor (the saved columns) and answers why it could not, which fails
    // the save. `loaded`, the lines as the document was read (fetchDocument), lets a saved
    // line that would write what it held then be left alone; without it every saved line is
    // written. A save with nothing to write sends nothing. All new lines go in one statement
    // and all changed lines in another, whatever their number. Nothing is written unless
    // everything is; a changed line that another workstation deleted meanwhile fails the
    // save. The drawn numbers are not written back into `lines`.
    Saved save(const Header &header, DataSet &lines,
               const std::function<StoreFailure(DataSet &row)> &copyBack,
               const DataSet *loaded = nullptr);

private:
    Connection *m_connection;
};

} // namespace vorn
