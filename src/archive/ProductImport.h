#pragma once

#include "common/StoreRefusal.h"
#include "platform/db/ConnectionString.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vorn {

class Connection;
class ImportSheet;

// Products brought in from a spreadsheet: every row checked by the entry dialog's rules
// against the database before anything is written (plan), then the rows the user chose
// written in one transaction (write). No widgets: the import window asks and tells.
//
// The rules are the entry dialog's: values trimmed; a bare number in 门幅 and 坯布门幅 gets
// "CM" (or the inch mark), in 克重 and 坯布克重 "g/㎡"; prices read as typed numbers (full-width
// digits too) and rounded to the column; the price per metre worked out from 公斤价, 门幅 and
// 克重; no value longer than its column. A row is matched to a product by its product number.
class ProductImport
{
public:
    struct Options
    {
        QString focusedCategoryId; // the category of new products without one of their own
        bool inches = false;       // widths typed as bare numbers are in inches
    };

    enum class Status { New, Update, Unchanged, Refused };

    struct PlannedRow
    {
        int row = 0; // of the sheet's data rows, from 0
        Status status = Status::Refused;
        QString reason;     // why it is refused; for an update, what changes
        QString productId;  // CYID of the product an update or unchanged row matches
        QString categoryId; // CYType to write; empty: an update keeps its category
        double priceM = 0;  // the price per metre to write
        bool priceMSet = false;
    };

    struct Plan
    {
        QList<int> mapping; // per column of the sheet: the field it fills, or -1
        Options options;
        QList<PlannedRow> rows;
        int count(Status status) const;
    };

    explicit ProductImport(Connection *connection);

    // The insert of a new product on an engine: a number that another workstation saved since
    // the check is skipped (no row affected), never an error.
    static QString insertStatement(Engine engine);

    // The values a row writes, per field of ProductImportFields (empty: nothing), and the
    // reason the row is refused (empty when it is not) with the caption of the cell at fault.
    struct RowValues
    {
        QStringList values;
        QString refusal;
        QString refusedField;
    };
    static RowValues rowValues(const QStringList &cells, const QList<int> &mapping,
                               const Options &options);

    // Checks every row of the sheet against the rules and the database. `keepGoing` is asked
    // now and then; false stops the check (the plan is then empty).
    Plan plan(const ImportSheet &sheet, const QList<int> &mapping, const Options &options,
              const std::function<bool(int done, int total)> &keepGoing = {});

    enum class Mode { AddOnly, AddAndUpdate };
    enum class Outcome { Written, Cancelled, NoSerial, Failed };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int added = 0;
        int updated = 0;
        int unchanged = 0;
        int refused = 0;
        int notUpdated = 0;   // existing products left alone in add-only mode
        QStringList clashes;  // "第 N 行 CT0000994：…": rows another workstation got to first
        StoreFailure failure; // NoSerial and Failed: why, for the window to tell
    };
    // Writes the plan's new rows (and, in AddAndUpdate, its updates) in one transaction: the
    // new keys drawn as a block, a product number that another workstation saved meanwhile
    // and a product it removed meanwhile reported in `clashes` instead of failing the import.
    // `progress` is asked every few rows; false cancels, and nothing of the run remains.
    Result write(const ImportSheet &sheet, const Plan &plan, Mode mode,
                 const std::function<bool(int done, int total)> &progress = {});

private:
    struct Category
    {
        QString id, parent, name, code;
    };
    void loadCategories();
    // The category a cell names: its code, a path of names from the top, or a name that
    // only one category has. Empty with `why` set when none.
    QString resolveCategory(const QString &text, QString *why) const;

    Connection *m_connection;
    QList<Category> m_categories;
};

} // namespace vorn
