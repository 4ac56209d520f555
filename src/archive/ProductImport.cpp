/*
 * Brings the rows of a spreadsheet into CP_YDang in two planning passes and one write. plan()
 * first checks each row on its own through rowValues, refuses product numbers the file repeats and
 * resolves categories against CP_Type. It then asks the database, a batch at a time, which numbers
 * exist, marking each row New, Update, Unchanged or Refused and working out its price per metre.
 * write() takes a Plan made from the same sheet and mapping, rebuilds each row's values, draws
 * keys for the new rows, and inserts or updates them in one transaction. Import field indices from
 * ProductImportFields::all() index the values, the capacities and the lookups alike.
 */
#include "ProductImport.h"

#include "ImportSheet.h"
#include "ProductImportFields.h"
#include "ProductUnits.h"
#include "common/SerialNumbers.h"
#include "platform/db/Connection.h"
#include "platform/db/NumberText.h"
#include "platform/db/Query.h"
#include "server/Schema.h"

#include <QRegularExpression>
#include <cmath>

namespace vorn {

namespace {

using Kind = ImportField::Kind;

// The count of numbers asked for per lookup query, each bound as its own parameter :N0, :N1 and so
// on; a batch is flushed when it reaches this size.
constexpr int kLookupBatch = 500;
// write() asks the progress callback once every this many rows, and once more at the end.
constexpr int kProgressStep = 200;

const QString &table()
{
    static const QString t = QStringLiteral("CP_YDang");
    return t;
}

int fieldIndex(const char *name)
{
    return ProductImportFields::indexOf(QString::fromLatin1(name));
}

// What each field's column holds, looked up once: every cell of every row is held to it.
const ColumnCapacity &capacityOf(int field)
{
    // Filled once, in the order of ProductImportFields::all(), so `field` must be an import field
    // index within that list.
    static const QList<ColumnCapacity> capacities = [] {
        QList<ColumnCapacity> c;
        for (const ImportField &f : ProductImportFields::all())
            c.append(Schema::capacity(table(), f.field));
        return c;
    }();
    return capacities[field];
}

// Rounds to four decimals, as the table keeps prices: 2.34567 becomes 2.3457. Stored and typed
// values compare equal when the column would keep them alike.
double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// Gives the shortest text that reads back as the same double, so a typed 12.50 is stored and
// compared as 12.5.
QString numberText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The price per metre from the values a row writes, the product's own standing in for the
// ones the row leaves empty; as its column keeps it (four decimals), or unread when the column
// cannot hold it.
ParsedNumber priceM(const QStringList &values, const QString &kg, const QString &width,
                    const QString &weight, bool inches)
{
    static const int k = fieldIndex("CYPriceKg"), w = fieldIndex("CYMF"), g = fieldIndex("CYKZ");
    // A field the row leaves empty takes the product's own value; for a new product those are
    // empty too.
    auto pick = [&](int f, const QString &own) { return values[f].isEmpty() ? own : values[f]; };
    const QString kgText = pick(k, kg);
    // With no price per kilo at all, 0 is passed rather than an empty text.
    const double price =
        ProductUnits::pricePerMetre(kgText.isEmpty() ? QVariant(0.0) : QVariant(kgText),
                                    pick(w, width), pick(g, weight), inches);
    return numberForColumn(price, Schema::capacity(table(), QStringLiteral("CYPriceM")));
}

QString priceMRefusal(const ParsedNumber &price)
{
    return numberRefusalText(price, QStringLiteral("米价"),
                             Schema::capacity(table(), QStringLiteral("CYPriceM")));
}

// An update changes what the row fills and keeps the rest: a value bound as NULL is kept.
QString updateSql()
{
    // CYType is listed apart because it is bound from the resolved category id, not from the row's
    // text. CYNo is left out: the row was matched by it, and the update does not change it.
    QStringList sets{QStringLiteral("CYType=coalesce(:CYType,CYType)")};
    for (const ImportField &f : ProductImportFields::all())
        if (!f.isCategory() && f.field != u"CYNo")
            sets << QStringLiteral("%1=coalesce(:%1,%1)").arg(f.field);
    // CYPriceM is not an import field. write() binds it null when the row gave none of price,
    // width or weight, so the stored price is kept.
    sets << QStringLiteral("CYPriceM=coalesce(:CYPriceM,CYPriceM)");
    return QStringLiteral("update CP_YDang set %1 where CYID=:CYID")
        .arg(sets.join(QLatin1Char(',')));
}

// A null of string type: bound to a coalesce parameter, it keeps the column's stored value.
QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// The numeric counterpart, used for price columns and CYPriceM.
QVariant nullNumber()
{
    return QVariant(QMetaType::fromType<double>());
}

} // namespace

int ProductImport::Plan::count(Status status) const
{
    int n = 0;
    for (const PlannedRow &r : rows)
        n += r.status == status;
    return n;
}

ProductImport::ProductImport(Connection *connection) : m_connection(connection) {}

ProductImport::RowValues ProductImport::rowValues(const QStringList &cells,
                                                  const QList<int> &mapping, const Options &options)
{
    const QList<ImportField> &fields = ProductImportFields::all();
    RowValues out;
    out.values = QStringList(fields.size());
    // Only the first fault is kept, so the message names the leftmost failing column; the CYNo
    // check below overrides it.
    auto refuse = [&](const QString &why, const ImportField &f) {
        if (out.refusal.isEmpty()) {
            out.refusal = why;
            out.refusedField = f.caption;
        }
    };
    // mapping[col] is the import field for sheet column col, or -1 for a column not brought in.
    // When two columns map to one field, the later one's value wins.
    for (int col = 0; col < mapping.size(); ++col) {
        const int fi = mapping[col];
        if (fi < 0)
            continue;
        const ImportField &f = fields[fi];
        // A short row reads as empty cells past its end.
        QString v = col < cells.size() ? cells[col].trimmed() : QString();
        switch (f.kind) {
        case Kind::Text:
        case Kind::Category:
            break;
        case Kind::Width:
        case Kind::Weight:
            // A width or weight spelled without any number is refused. Otherwise a bare number is
            // completed with its unit, and options.inches decides the width's unit.
            if (ProductUnits::spellsNoNumber(v)) {
                refuse(f.caption + QStringLiteral("不是数字"), f);
                continue;
            }
            v = f.kind == Kind::Width ? ProductUnits::completeWidth(v, options.inches)
                                      : ProductUnits::completeWeight(v);
            break;
        case Kind::Number: {
            // An empty price stays empty here; write() turns it into 0 for a new product, or keeps
            // the stored one on an update.
            if (v.isEmpty())
                break;
            const ColumnCapacity &column = capacityOf(fi);
            const ParsedNumber n = parseNumber(v, column);
            // Text that is not a number, or a fraction where the column wants a whole number, gets
            // the short message. Other failures get the wording numberRefusalText builds from the
            // column.
            if (n.status == ParsedNumber::Status::NotANumber ||
                n.status == ParsedNumber::Status::NotWhole) {
                refuse(f.caption + QStringLiteral("不是数字"), f);
                continue;
            }
            if (!n.ok()) {
                refuse(numberRefusalText(n, f.caption, column), f);
                continue;
            }
            // The parsed value is written back in shortest form, so the length check and later
            // comparisons see the normalised text.
            v = numberText(n.value.toDouble());
            break;
        }
        }
        // The category text is not held to a length, because it is resolved to an id later rather
        // than stored as typed.
        if (!f.isCategory()) {
            const int length = capacityOf(fi).length;
            // A length of 0 or less leaves the value unchecked.
            if (length > 0 && v.size() > length) {
                refuse(QStringLiteral("长度超过 %1 个字符").arg(length), f);
                continue;
            }
        }
        out.values[fi] = v;
    }
    // The check reads the raw cell after trimming, not the processed value.
    static const int number = fieldIndex("CYNo");
    const int numberColumn = int(mapping.indexOf(number));
    // A field that no column maps to, a row shorter than the mapped column and a blank cell all
    // end here.
    if (numberColumn < 0 || numberColumn >= cells.size() ||
        cells[numberColumn].trimmed().isEmpty()) {
        // The number comes before every other fault: without it a row is nothing.
        out.refusal = QStringLiteral("产品编号不能为空");
        out.refusedField = fields[number].caption;
    }
    return out;
}

// The columns are CYID, CYType, every non-category import field including CYNo, then CYPriceM; the
// parameters mirror the names one to one.
QString ProductImport::insertStatement(Engine engine)
{
    QStringList names{QStringLiteral("CYID"), QStringLiteral("CYType")};
    for (const ImportField &f : ProductImportFields::all())
        if (!f.isCategory())
            names << f.field;
    names << QStringLiteral("CYPriceM");
    QStringList params;
    for (const QString &n : names)
        params << QLatin1Char(':') + n;
    const QString columns = names.join(QLatin1Char(','));
    // A number that another workstation saved since the check is left to it: the row is
    // reported, the import goes on.
    switch (engine) {
    // insert or ignore skips the row on a constraint conflict, which leaves zero rows affected.
    case Engine::SQLite:
        return QStringLiteral("insert or ignore into CP_YDang (%1) values (%2)")
            .arg(columns, params.join(QLatin1Char(',')));
    // on conflict (CYNo) requires a unique index or constraint on CYNo.
    case Engine::PostgreSQL:
        return QStringLiteral("insert into CP_YDang (%1) values (%2) on conflict (CYNo) do nothing")
            .arg(columns, params.join(QLatin1Char(',')));
    // updlock with holdlock keeps the range read by the not-exists check locked until the
    // transaction ends, so two sessions cannot both pass the check for one number. :NoCheck is
    // bound apart from :CYNo.
    default:
        return QStringLiteral("insert into CP_YDang (%1) select %2 where not exists (select 1 "
                              "from CP_YDang with (updlock, holdlock) where CYNo=:NoCheck)")
            .arg(columns, params.join(QLatin1Char(',')));
    }
}

void ProductImport::loadCategories()
{
    // The categories are read afresh on every plan(), so one added since the last import is seen.
    m_categories.clear();
    Query q(m_connection);
    q.setSql(QStringLiteral("select CPID, CPParent, CPName, CPNo from CP_Type"));
    q.open();
    // All four values are trimmed, so surrounding spaces in stored values do not stop a match.
    for (q.first(); !q.eof(); q.next())
        m_categories.append({q.fieldText(u"CPID").trimmed(), q.fieldText(u"CPParent").trimmed(),
                             q.fieldText(u"CPName").trimmed(), q.fieldText(u"CPNo").trimmed()});
}

// Tries, in order, the id itself, the category code, a path of names, and then a name that must be
// unique; the first that answers wins. On failure it returns empty and writes the reason to *why.
QString ProductImport::resolveCategory(const QString &text, QString *why) const
{
    const QString t = text.trimmed();
    for (const Category &c : m_categories)
        if (c.id == t)
            return c.id;
    for (const Category &c : m_categories)
        if (!c.code.isEmpty() && c.code == t)
            return c.id;
    // A slash, a full-width slash or a backslash splits a path; empty parts from doubled or
    // leading separators are dropped.
    static const QRegularExpression separators(QStringLiteral("[/／\\\\]"));
    const QStringList path = t.split(separators, Qt::SkipEmptyParts);
    if (path.size() > 1) {
        // A path of names from the top of the tree down.
        QString parent;
        bool top = true;
        for (const QString &part : path) {
            QString found;
            for (const Category &c : m_categories) {
                // The first level must be a top category, whose parent is -1 or empty, and each
                // later level a child of the one before. For example, "A/B" finds the top category
                // named A, then B among A's children.
                const bool under =
                    top ? (c.parent == u"-1" || c.parent.isEmpty()) : c.parent == parent;
                if (under && c.name == part.trimmed()) {
                    found = c.id;
                    break;
                }
            }
            if (found.isEmpty()) {
                *why = QStringLiteral("类别不存在：") + t;
                return {};
            }
            parent = found;
            top = false;
        }
        return parent;
    }
    QString found;
    int matches = 0;
    for (const Category &c : m_categories) {
        if (c.name == t) {
            found = c.id;
            ++matches;
        }
    }
    // Two categories of one name in different branches make the name ambiguous, and the message
    // asks for the path.
    if (matches == 1)
        return found;
    *why = matches == 0 ? QStringLiteral("类别不存在：") + t
                        : QStringLiteral("类别名称不唯一：%1（请写出路径，如“棉布/%1”）").arg(t);
    return {};
}

ProductImport::Plan ProductImport::plan(const ImportSheet &sheet, const QList<int> &mapping,
                                        const Options &options,
                                        const std::function<bool(int, int)> &keepGoing)
{
    loadCategories();
    const QList<ImportField> &fields = ProductImportFields::all();
    static const int numberField = fieldIndex("CYNo"), categoryField = fieldIndex("CYType");
    const int total = sheet.rowCount();
    Plan plan;
    plan.mapping = mapping;
    plan.options = options;
    // One PlannedRow per sheet row, in sheet order; row.row keeps the sheet index for write().
    plan.rows.resize(total);

    // First the rows on their own: the rules, the category, a number the file repeats.
    QHash<QString, int> firstOf; // product number -> row
    for (int i = 0; i < total; ++i) {
        // Progress runs over 2*total steps, and this pass is the first half. A false answer
        // abandons planning and returns an empty Plan.
        if (keepGoing && i % 1000 == 0 && !keepGoing(i, 2 * total))
            return {};
        PlannedRow &row = plan.rows[i];
        row.row = i;
        const RowValues v = rowValues(sheet.cells(i), mapping, options);
        const QString &number = v.values[numberField];
        if (!number.isEmpty()) {
            // The number is registered before the row's own faults are looked at, so a refused row
            // still clashes with its repeats. For example, if rows 3 and 7 share a number, row 7
            // is refused. Row 3 is rebuilt as refused too, losing its category, unless it was
            // already refused for another reason. A third copy is compared against row 3 again and
            // rewrites its message.
            const auto seen = firstOf.constFind(number);
            if (seen != firstOf.cend()) {
                const QString why = QStringLiteral("文件中编号重复：第 %1 行与第 %2 行")
                                        .arg(sheet.rowNumber(*seen))
                                        .arg(sheet.rowNumber(i));
                PlannedRow &first = plan.rows[*seen];
                if (first.status != Status::Refused || first.reason.startsWith(u"文件中编号重复"))
                    first = {first.row, Status::Refused, why, {}, {}, 0, false};
                row.status = Status::Refused;
                row.reason = why;
                continue;
            }
            firstOf.insert(number, i);
        }
        // Faults from rowValues come after the repeat check, so a row that is both faulty and
        // repeated reports the repeat.
        if (!v.refusal.isEmpty()) {
            row.status = Status::Refused;
            row.reason = v.refusal;
            continue;
        }
        const QString &category = v.values[categoryField];
        // An empty category is not a fault here: a new row falls back to the focused category
        // later, and an existing one keeps its own through the coalesce.
        if (!category.isEmpty()) {
            QString why;
            row.categoryId = resolveCategory(category, &why);
            if (row.categoryId.isEmpty()) {
                row.status = Status::Refused;
                row.reason = why;
                continue;
            }
        }
        row.status = Status::New; // until the database knows the number
    }
    firstOf.clear();

    // Then the database, a batch of numbers at a time: new, changed or unchanged.
    QStringList selected{QStringLiteral("CYID"), QStringLiteral("CYNo"), QStringLiteral("CYType"),
                         QStringLiteral("CYPriceM")};
    for (const ImportField &f : fields)
        if (!f.isCategory() && f.field != u"CYNo")
            selected << f.field;
    const QString focused = options.focusedCategoryId.trimmed();
    QList<int> batch;
    QList<RowValues> batchValues;
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        Query q(m_connection);
        QStringList params;
        for (int b = 0; b < batch.size(); ++b)
            params << QStringLiteral(":N%1").arg(b);
        q.setSql(QStringLiteral("select %1 from CP_YDang where CYNo in (%2)")
                     .arg(selected.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        for (int b = 0; b < batch.size(); ++b)
            q.bindValue(params[b], batchValues[b].values[numberField]);
        q.open();
        QHash<QString, int> byNumber;
        // Maps each returned number to its record position, so each batch row finds its record
        // without a scan.
        for (int r = 0; r < q.recordCount(); ++r) {
            q.setRecNo(r);
            byNumber.insert(q.fieldText(u"CYNo"), r);
        }
        for (int b = 0; b < batch.size(); ++b) {
            PlannedRow &row = plan.rows[batch[b]];
            const QStringList &values = batchValues[b].values;
            const auto hit = byNumber.constFind(values[numberField]);
            // A number not in the database stays New. It needs a category, and its price per metre
            // comes from its own values only.
            if (hit == byNumber.cend()) {
                if (row.categoryId.isEmpty())
                    row.categoryId = focused;
                if (row.categoryId.isEmpty()) {
                    row.status = Status::Refused;
                    row.reason = QStringLiteral("没有选择类别");
                    continue;
                }
                const ParsedNumber price = priceM(values, {}, {}, {}, options.inches);
                if (!price.ok()) {
                    row.status = Status::Refused;
                    row.reason = priceMRefusal(price);
                    continue;
                }
                row.priceM = price.value.toDouble();
                row.priceMSet = true;
                continue;
            }
            // For an existing product, each non-empty field is compared with what is stored; an
            // empty cell means "keep", so it never counts as a change.
            q.setRecNo(*hit);
            row.productId = q.fieldText(u"CYID").trimmed();
            QStringList changed;
            for (int fi = 0; fi < fields.size(); ++fi) {
                const ImportField &f = fields[fi];
                if (values[fi].isEmpty() || f.field == u"CYNo")
                    continue;
                bool same;
                if (f.isCategory()) {
                    same = q.fieldText(u"CYType").trimmed() == row.categoryId;
                } else if (f.kind == Kind::Number) {
                    // Prices compare at four decimals, and a stored null always counts as changed.
                    same = !q.fieldIsNull(f.field) && round4(q.fieldValue(f.field).toDouble()) ==
                                                          round4(values[fi].toDouble());
                } else {
                    // Text compares exactly, after the trimming and unit completion that rowValues
                    // did.
                    same = q.fieldText(f.field) == values[fi];
                }
                if (!same)
                    changed << f.caption;
            }
            static const int k = fieldIndex("CYPriceKg"), w = fieldIndex("CYMF"),
                             g = fieldIndex("CYKZ");
            // The price per metre is recomputed only when one of its inputs came from the file,
            // with stored values filling the rest. Otherwise priceMSet stays false and the stored
            // price is kept.
            if (!values[k].isEmpty() || !values[w].isEmpty() || !values[g].isEmpty()) {
                const ParsedNumber price =
                    priceM(values, q.fieldText(u"CYPriceKg"), q.fieldText(u"CYMF"),
                           q.fieldText(u"CYKZ"), options.inches);
                // A price the column cannot hold refuses the whole row, even when other fields
                // changed.
                if (!price.ok()) {
                    row.status = Status::Refused;
                    row.reason = priceMRefusal(price);
                    continue;
                }
                row.priceM = price.value.toDouble();
                row.priceMSet = true;
                if (q.fieldIsNull(u"CYPriceM") ||
                    round4(q.fieldValue(u"CYPriceM").toDouble()) != round4(row.priceM))
                    changed << QStringLiteral("米价");
            }
            // Unchanged rows are not written; an Update carries the captions of the changed fields
            // as its reason.
            if (changed.isEmpty()) {
                row.status = Status::Unchanged;
            } else {
                row.status = Status::Update;
                row.reason = QStringLiteral("修改：") + changed.join(QStringLiteral("、"));
            }
        }
        batch.clear();
        batchValues.clear();
    };
    for (int i = 0; i < total; ++i) {
        if (plan.rows[i].status != Status::New)
            continue;
        // This pass reports total+i of 2*total, the second half; the check runs only on New rows
        // whose index is a multiple of 1000.
        if (keepGoing && i % 1000 == 0 && !keepGoing(total + i, 2 * total))
            return {};
        batch.append(i);
        // Values are rebuilt rather than kept from the first pass, so only one batch of them is
        // held at a time.
        batchValues.append(rowValues(sheet.cells(i), mapping, options));
        // A full batch is flushed at once; the flush after the loop takes the remainder.
        if (batch.size() == kLookupBatch)
            flush();
    }
    flush();
    return plan;
}

ProductImport::Result ProductImport::write(const ImportSheet &sheet, const Plan &plan, Mode mode,
                                           const std::function<bool(int, int)> &progress)
{
    const QList<ImportField> &fields = ProductImportFields::all();
    static const int numberField = fieldIndex("CYNo");
    Result result;
    // Refused and unchanged rows are only counted. When the mode only adds, rows planned as Update
    // are counted as not updated.
    result.refused = plan.count(Status::Refused);
    result.unchanged = plan.count(Status::Unchanged);
    const bool updating = mode == Mode::AddAndUpdate;
    result.notUpdated = updating ? 0 : plan.count(Status::Update);
    QList<const PlannedRow *> work;
    int adding = 0;
    // Keys are drawn for every New row, and each new row in `work` takes the next one in order.
    for (const PlannedRow &r : plan.rows) {
        if (r.status == Status::New || (updating && r.status == Status::Update))
            work.append(&r);
        adding += r.status == Status::New;
    }
    const int total = int(work.size());
    try {
        // A StoreRefusal thrown inside carries its reason out to the catch below.
        m_connection->withTransaction([&] {
            Query q(m_connection);
            // One call draws `adding` keys for CP_YDang; if the keys cannot be drawn, the import
            // ends before any row is written.
            const auto drawn =
                GetSerialNumbers(q, QString(), QStringLiteral("CP_YDang"), 4, adding);
            if (!drawn.ok())
                throw StoreRefusal<Outcome>{Outcome::NoSerial, drawn.failure};
            const QStringList &keys = drawn.value;
            // One statement of each kind, bound afresh for every row.
            Query insert(m_connection), update(m_connection);
            insert.setSql(insertStatement(m_connection->engine()));
            update.setSql(updateSql());
            int nextKey = 0;
            for (int k = 0; k < total; ++k) {
                // The callback is asked every kProgressStep rows, and a false answer throws
                // Cancelled out of the transaction.
                if (progress && k % kProgressStep == 0 && !progress(k, total))
                    throw StoreRefusal<Outcome>{Outcome::Cancelled};
                const PlannedRow &row = *work[k];
                // The values are rebuilt with the plan's mapping and options, so the sheet must be
                // the one the plan was made from.
                const RowValues v = rowValues(sheet.cells(row.row), plan.mapping, plan.options);
                const QString &number = v.values[numberField];
                const bool isNew = row.status == Status::New;
                Query &cmd = isNew ? insert : update;
                // A new row takes its key from the drawn list; an update targets the CYID that
                // plan() read from the database.
                cmd.bindValue(QStringLiteral(":CYID"), isNew ? keys[nextKey++] : row.productId);
                // An empty category id binds null, so an update keeps the stored category through
                // the coalesce.
                cmd.bindValue(QStringLiteral(":CYType"),
                              row.categoryId.isEmpty() ? nullText() : QVariant(row.categoryId));
                for (int fi = 0; fi < fields.size(); ++fi) {
                    const ImportField &f = fields[fi];
                    // CYNo is bound only for inserts, since the update statement has no :CYNo.
                    if (f.isCategory() || (!isNew && f.field == u"CYNo"))
                        continue;
                    const QString &value = v.values[fi];
                    QVariant bound;
                    if (f.kind == Kind::Number)
                        // A new product has every price as a number, 0 when none was given.
                        bound = !value.isEmpty() ? QVariant(value.toDouble())
                                                 : (isNew ? QVariant(0.0) : nullNumber());
                    else
                        bound = value.isEmpty() ? nullText() : QVariant(value);
                    cmd.bindValue(QLatin1Char(':') + f.field, bound);
                }
                cmd.bindValue(QStringLiteral(":CYPriceM"),
                              row.priceMSet ? QVariant(row.priceM) : nullNumber());
                // Only the SQL Server form has :NoCheck, the number its not-exists check reads.
                if (isNew && m_connection->engine() == Engine::SqlServer)
                    cmd.bindValue(QStringLiteral(":NoCheck"), number);
                cmd.execSql();
                // Zero rows means an insert the engine's conflict rule skipped, or an update whose
                // CYID no longer exists. The row is listed as a clash and the import goes on.
                if (cmd.numRowsAffected() == 0) {
                    result.clashes
                        << QStringLiteral("第 %1 行 %2：%3")
                               .arg(sheet.rowNumber(row.row))
                               .arg(number, isNew ? QStringLiteral("编号已被其他用户保存")
                                                  : QStringLiteral("产品已被其他用户删除"));
                    continue;
                }
                ++(isNew ? result.added : result.updated);
            }
            // A final report, so a progress display reaches its end.
            if (progress)
                progress(total, total);
        });
        result.outcome = Outcome::Written;
    } catch (const StoreRefusal<Outcome> &refusal) {
        result.outcome = refusal.reason;
        result.failure = refusal.failure;
    } catch (const std::exception &e) {
        result.outcome = Outcome::Failed;
        result.failure = StoreFailure::of(e);
    }
    // When nothing was written, the added and updated counts and the clash list are cleared; the
    // refused, unchanged and not-updated counts stay.
    if (result.outcome != Outcome::Written) {
        result.added = result.updated = 0;
        result.clashes.clear();
    }
    return result;
}

} // namespace vorn
