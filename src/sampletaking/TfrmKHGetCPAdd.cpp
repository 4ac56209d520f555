/*
 * Runs the sample-taking entry window. Its header holds the customer, date and salesperson, plus
 * the default CIF, rate, coefficient and price type for new lines. Its grid edits CDS_Sub, a
 * working copy filled from ADOQueryMain, which stays as the snapshot the save compares against. A
 * scanned product becomes a line priced by the scan formula. A new price type, a rate cell edit or
 * 一键替换 re-prices lines with the re-pricing formula. Rate cells pass checkRateCell through
 * CheckedCellDelegate before the grid stores them, then their change handler stores the value and
 * re-prices. Saving hands every line to SampleTakingStore::save, and double-clicking a saved line
 * deletes it at once.
 */
#include "TfrmKHGetCPAdd.h"

#include "CheckedCellDelegate.h"
#include "SamplePricing.h"
#include "archive/ProductGridColumns.h"
#include "common/CopyColumns.h"
#include "common/FailureMessages.h"
#include "common/GridLayout.h"
#include "common/SerialNumbers.h"
#include "common/WorkingDataset.h"
#include "platform/db/NumberText.h"
#include "platform/db/Query.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "server/Schema.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

const QString &layoutName()
{
    // The key under which the grid layout is loaded on show and saved on close.
    static const QString n = QStringLiteral("客户拿样IN");
    return n;
}

const QStringList &priceTypes()
{
    // The order fixes which type the combo starts on: index 0, 公斤价.
    static const QStringList t = {QStringLiteral("公斤价"), QStringLiteral("米价"),
                                  QStringLiteral("码价")};
    return t;
}

struct ColumnDef
{
    // The grid column's object name.
    const char *name;
    // The field of CP_YDang_KHGet (or of the product) the column shows.
    const char *field;
    // The column's tag; tag 1 also makes the column unfocusable in buildGrid.
    int tag;
    const char *caption = ""; // the line's own columns; empty: the header shows the field's name
};

// Tag 1: the product's description as the catalogue shows it, not focusable; tag 3: the
// line's own, saved with it.
const ColumnDef kColumns[] = {
    {"v1Column1", "CYNo", 1},
    {"v1Column2", "CYName", 1},
    {"v1Column3", "CYEName", 1},
    {"v1Column4", "CYSpec", 1},
    {"v1Column5", "CYCF", 1},
    {"v1Column6", "CYECF", 1},
    {"v1Column7", "CYMF", 1},
    {"v1Column8", "CYKZ", 1},
    {"v1Column9", "CYColor", 1},
    {"v1Column10", "CYColorEng", 0},
    {"v1Column11", "PriceType", 3, "价格类型"},
    {"v1Column12", "CIF", 3},
    {"v1Column13", "HuiLv", 3, "汇率"},
    {"v1Column14", "LiRunLv", 3, "系数"},
    {"v1Column15", "RMBPrice", 3, "人民币价格"},
    {"v1Column16", "USDPrice", 3, "美金价格"},
    {"v1Column17", "CKNote", 3, "备注"},
};

ColumnCapacity capacityOf(const QString &field)
{
    // Capacities come from the lines table's schema, so parsing and range messages follow what the
    // table can store.
    return Schema::capacity(QStringLiteral("CP_YDang_KHGet"), field);
}

// A number of a line as the line holds it; empty when it has none.
std::optional<double> numberAt(const DataSet &set, int row, QStringView field)
{
    // A missing field, a row below 0, a null cell or text that is not a number all give an empty
    // value.
    const int col = set.fieldIndex(field);
    if (row < 0 || col < 0 || set.isNull(row, col))
        return std::nullopt;
    bool ok = false;
    const double value = set.value(row, col).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// What the rate, coefficient and CIF boxes and cells are called in their messages.
QString rateWord(QStringView field)
{
    // Case-insensitive, because the field names come from box object names and grid field names.
    if (field.compare(u"CIF", Qt::CaseInsensitive) == 0)
        return QStringLiteral("CIF");
    if (field.compare(u"HuiLv", Qt::CaseInsensitive) == 0)
        return QStringLiteral("汇率");
    // Any other field, in practice LiRunLv, gets this word.
    return QStringLiteral("利润率");
}

QVariant orNull(std::optional<double> value)
{
    // A null of type double, so the dataset stores a null number rather than an untyped value.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

} // namespace

// The queries and the working dataset are children of the dialog. The queries and m_store use the
// module's connection.
TfrmKHGetCPAdd::TfrmKHGetCPAdd(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), CDS_Sub(new WorkingDataset(this)),
      m_store(context.connection()), ADOQueryMain(new Query(context.connection(), this)),
      ADOQueryTemp(new Query(context.connection(), this))
{
    setObjectName(QStringLiteral("frmKHGetCPAdd"));
    setWindowTitle(QStringLiteral("拿样登记"));
    CDS_Sub->setObjectName(QStringLiteral("CDS_Sub"));
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    // Both queries only ever read; writes go through m_store.
    ADOQueryMain->setReadOnly(true);
    ADOQueryTemp->setObjectName(QStringLiteral("ADOQueryTemp"));
    ADOQueryTemp->setReadOnly(true);
    // Built after CDS_Sub exists, because the grid binds to it.
    build();
    resize(1180, 640);
}

void TfrmKHGetCPAdd::build()
{
    QVBoxLayout *layout = FormKit::stackLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    ToolButton1 = addButton(ToolBar1, QStringLiteral("ToolButton1"), QStringLiteral("保存"),
                            Picture::Save, [this] { ToolButton1Click(); });
    TBClose = addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
                        [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);
    // The panel goes between the toolbar and the grid, and the grid takes the stretch.
    buildHeader();
    layout->addWidget(Panel1);
    buildGrid();
    layout->addWidget(cxGrid1, 1);
}

void TfrmKHGetCPAdd::buildHeader()
{
    Panel1 = FormKit::createPanel(this, QStringLiteral("Panel1"));
    QGridLayout *grid = FormKit::panelGrid(Panel1);
    auto edit = [this](const char *name) {
        auto *box = new QLineEdit(Panel1);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    auto place = [grid](const QString &caption, QWidget *box, int row, int pair,
                        const QString &style = QString()) {
        FormKit::placeLabelled(grid, caption, box, row, pair, style);
    };
    CYID = edit("CYID");
    KHName = edit("KHName");
    CKDate = new QDateTimeEdit(Panel1);
    CKDate->setObjectName(QStringLiteral("CKDate"));
    CKDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    CKDate->setCalendarPopup(true);
    CIF = edit("CIF");
    HuiLv = edit("HuiLv");
    LiRunLv = edit("LiRunLv");
    PriceType = new QComboBox(Panel1);
    PriceType->setObjectName(QStringLiteral("PriceType"));
    PriceType->addItems(priceTypes());
    // New lines take the combo's text, so this picks their default type.
    PriceType->setCurrentIndex(0);
    CKNO = edit("CKNO");
    // The number is shown, not typed: it comes from the loaded lines or from the save.
    CKNO->setReadOnly(true);
    Button1 = new QPushButton(QStringLiteral("一键替换"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in the scan box adds a line; it must never press 一键替换 as a dialog's default.
    Button1->setAutoDefault(false);
    CKYwy = edit("CKYwy");

    const QString blueBold = QStringLiteral("color: blue; font-weight: bold;");
    const QString redBold = QStringLiteral("color: red; font-weight: bold;");
    place(QStringLiteral("样品编号"), CYID, 0, 0, blueBold);
    place(QStringLiteral("客户名称"), KHName, 0, 1);
    place(QStringLiteral("拿样时间"), CKDate, 0, 2);
    place(QStringLiteral("业务员"), CKYwy, 0, 3);
    place(QStringLiteral("CIF"), CIF, 1, 0);
    place(QStringLiteral("汇    率"), HuiLv, 1, 1);
    place(QStringLiteral("系    数"), LiRunLv, 1, 2);
    place(QStringLiteral("价格类型"), PriceType, 1, 3);
    grid->addWidget(Button1, 1, 8);
    place(QStringLiteral("拿样编号"), CKNO, 0, 4, redBold);
    grid->setColumnStretch(10, 1);

    // Enter in the scan box is the only way a line is added.
    connect(CYID, &QLineEdit::returnPressed, this, handler([this] { CYIDKeyPress(); }));
    connect(Button1, &QPushButton::clicked, this, handler([this] { Button1Click(); }));
}

void TfrmKHGetCPAdd::buildGrid()
{
    cxGrid1 =
        createGrid(this, QStringLiteral("cxGrid1"), QStringLiteral("Tv1"), CDS_Sub, GridUse::Entry);
    for (const ColumnDef &def : kColumns) {
        const QString name = QString::fromLatin1(def.name), field = QString::fromLatin1(def.field);
        // Product fields get the catalogue's product column. Other fields get a plain column with
        // the row's caption.
        GridColumn *col = ProductFields::find(field)
                              ? addProductColumn(cxGrid1, ProductView::SampleTaking, name, field)
                              : cxGrid1->addColumn(name, field, QString::fromUtf8(def.caption));
        col->setTag(def.tag);
        if (def.tag == 1)
            col->setFocusable(false);
    }
    // The saved cells take what their columns hold; the rate cells are read by their own
    // check below, against the same columns.
    for (const char *name : {"v1Column15", "v1Column16", "v1Column17"}) {
        GridColumn *col = cxGrid1->column(QString::fromLatin1(name));
        // The capacity limits what the saved cells accept.
        col->setCapacity(capacityOf(col->fieldName()));
    }
    GridColumn *types = cxGrid1->column(QStringLiteral("v1Column11"));
    // The price type is picked from the same three texts as the header combo.
    types->setEditor(GridColumn::Editor::DropDownList);
    types->setItems(priceTypes());
    // Empty CIF and prices are saved as 0 (the save reads the group-footer format "0").
    for (const char *name : {"v1Column12", "v1Column15", "v1Column16"}) {
        GridColumn *col = cxGrid1->column(QString::fromLatin1(name));
        col->setGroupFooterKind(SummaryKind::Sum);
        col->setGroupFooterFormat(QStringLiteral("0"));
    }
    // The picked text goes straight to the re-pricing handler.
    connect(types, &GridColumn::editValueChanged, this, [this](const QString &text) {
        FormKit::guarded([&] { v1Column11PropertiesEditValueChanged(text); });
    });
    // The rate cells are checked before the grid stores them, so that a refused text leaves
    // the line's value and prices as they were.
    auto *checked =
        new CheckedCellDelegate(cxGrid1, [this](const QModelIndex &index, const QString &text) {
            return checkRateCell(index, text);
        });
    for (const char *name : {"v1Column12", "v1Column13", "v1Column14"}) {
        GridColumn *col = cxGrid1->column(QString::fromLatin1(name));
        // One delegate serves all three rate columns and finds the column from the index.
        cxGrid1->view()->setItemDelegateForColumn(col->index(), checked);
        // The edited column is handed over: a cell left by a click on another cell is stored
        // after the focus has moved there.
        connect(col, &GridColumn::editValueChanged, this, [this, col](const QString &text) {
            // Set only for the duration of the handler and cleared after, so a later call falls
            // back to the focused column.
            m_editedColumn = col;
            FormKit::guarded([&] { v1Column12PropertiesEditValueChanged(text); });
            m_editedColumn = nullptr;
        });
    }
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this, handler([this] { Tv1DblClick(); }));
}

// ---- opening -------------------------------------------------------------------------------

void TfrmKHGetCPAdd::FormShow()
{
    // The layout is applied before the lines arrive.
    LoadGridLayout(layoutName(), cxGrid1, SampleLayoutFolder());
    loadLines();
    // Every saved line carries the header fields, so the first line fills the header.
    if (!CDS_Sub->isEmpty()) {
        CDS_Sub->first();
        KHName->setText(CDS_Sub->fieldText(u"KHName").trimmed());
        if (!CDS_Sub->fieldIsNull(u"CKDate"))
            CKDate->setDateTime(CDS_Sub->fieldValue(u"CKDate").toDateTime());
        CKNO->setText(CDS_Sub->fieldText(u"CKNO").trimmed());
        CKYwy->setText(CDS_Sub->fieldText(u"CKYwy").trimmed());
    }
    // An empty key means a new document: the date comes from the server and the salesperson from
    // the session.
    if (FKeyCKNO.trimmed().isEmpty()) {
        const auto today = GetServerDate(*ADOQueryTemp);
        // If the server date fails, the box keeps its current value and the user is told why.
        if (today.ok())
            CKDate->setDateTime(today.value);
        else
            tellFailure(messageTitle(), QString(), today.failure);
        CKYwy->setText(context().session().operatorName);
    }
    if (FOpenMode == EntryMode::Copy) {
        // A copy keeps customer, salesperson, date, lines and prices, and is saved as a new
        // document: no number and no line keys.
        CKNO->clear();
        {
            // Suspends the display so the grid does not follow each row while keys are cleared.
            const DisplaySuspension suspended(*CDS_Sub);
            for (int i = 0; i < CDS_Sub->recordCount(); ++i) {
                CDS_Sub->setRecNo(i);
                CDS_Sub->edit();
                // An empty key makes the save insert the line as new.
                CDS_Sub->setFieldValue(u"CKID", QString());
                CDS_Sub->post();
            }
        }
        CDS_Sub->first();
    }
}

void TfrmKHGetCPAdd::loadLines()
{
    {
        // The fetch runs with the display suspended; the working copy is made after it.
        const DisplaySuspension suspended(*ADOQueryMain);
        m_store.fetchDocument(*ADOQueryMain, FKeyCKNO);
    }
    // Creates the structure first, then copies the rows, so ADOQueryMain stays untouched as the
    // snapshot.
    CreateWorkingDataset(*ADOQueryMain, *CDS_Sub);
    FillWorkingDataset(*ADOQueryMain, *CDS_Sub);
}

// ---- adding a line -------------------------------------------------------------------------

QString TfrmKHGetCPAdd::rateRefusal(const QString &field, const ParsedNumber &read,
                                    QString *title) const
{
    // The words and titles of the module for a box or cell; what it adds (a value beyond the
    // column, a negative rate or coefficient) follows the same pattern.
    const QString what = rateWord(field);
    *title = messageTitle();
    // The outcome depends on how the text parsed.
    switch (read.status) {
    case ParsedNumber::Status::Empty:
        // An empty CIF is allowed; checkHeaderNumbers then takes it as 0.
        return field.compare(u"CIF", Qt::CaseInsensitive) == 0 ? QString()
                                                               : what + QStringLiteral("不能为空!");
    case ParsedNumber::Status::NotANumber:
    case ParsedNumber::Status::NotWhole:
        // Number format errors are shown with no title.
        title->clear();
        return what + QStringLiteral("数字非法!");
    case ParsedNumber::Status::OutOfRange:
        // The message names the word and the column's range.
        return numberRefusalText(read, what, capacityOf(field));
    case ParsedNumber::Status::Ok:
        break;
    }
    const double value = read.value.toDouble();
    if (field.compare(u"HuiLv", Qt::CaseInsensitive) == 0 && value == 0.0)
        return QStringLiteral("汇率不能为0!"); // the dollar price divides by it
    // A negative rate or coefficient turns a price negative.
    if (field.compare(u"CIF", Qt::CaseInsensitive) != 0 && value < 0)
        return what + QStringLiteral("不能为负数!");
    return QString();
}

QString TfrmKHGetCPAdd::priceRefusal(const SamplePricing::Prices &prices, const QString &line) const
{
    // An empty price cannot overflow, so it is never refused.
    const auto refusal = [&](const std::optional<double> &price, const char *field,
                             const char *caption) {
        if (!price)
            return QString();
        const ColumnCapacity column = capacityOf(QString::fromLatin1(field));
        const QString text =
            numberRefusalText(numberForColumn(*price, column), QString::fromUtf8(caption), column);
        return text.isEmpty() ? text : line + QStringLiteral("：") + text;
    };
    const QString rmb = refusal(prices.rmb, "RMBPrice", "人民币价格");
    // Only one message is built: the dollar price is checked only when the yuan price fits.
    return rmb.isEmpty() ? refusal(prices.usd, "USDPrice", "美金价格") : rmb;
}

QString TfrmKHGetCPAdd::lineName(int row) const
{
    const int col = CDS_Sub->fieldIndex(u"CYNo");
    // For example, row 0 whose CYNo is A1 reads 第1行（A1）.
    return QStringLiteral("第%1行（%2）")
        .arg(row + 1)
        .arg(col < 0 ? QString() : CDS_Sub->text(row, col).trimmed());
}

bool TfrmKHGetCPAdd::checkHeaderNumbers(double &cif, double &rate, double &coefficient)
{
    // The boxes in their order; each refused value empties the scan box, says why and adds
    // nothing. The values are taken as their columns store them.
    double *const values[] = {&cif, &rate, &coefficient};
    const QLineEdit *const boxes[] = {CIF, HuiLv, LiRunLv};
    for (int i = 0; i < 3; ++i) {
        // Each box's object name is also its column in the lines table.
        const QString field = boxes[i]->objectName();
        const ParsedNumber read = parseNumber(boxes[i]->text(), capacityOf(field));
        QString title;
        const QString refusal = rateRefusal(field, read, &title);
        if (!refusal.isEmpty()) {
            // Clearing the scan box makes the scan be retried only after the user corrects the
            // box.
            CYID->clear();
            Messages::plain(title, refusal);
            return false;
        }
        *values[i] = read.ok() ? read.value.toDouble() : 0.0;
    }
    return true;
}

void TfrmKHGetCPAdd::CYIDKeyPress()
{
    double cif = 0, rate = 0, coefficient = 0;
    if (!checkHeaderNumbers(cif, rate, coefficient))
        return;
    const QString code = CYID->text().trimmed();
    // The scan box is emptied whether or not a product is found. No product means no line and no
    // message.
    m_store.findProduct(*ADOQueryTemp, code);
    CYID->clear();
    if (ADOQueryTemp->isEmpty())
        return;
    // When both a key and a number match, the first row is used.
    ADOQueryTemp->first();
    addProductLine(*ADOQueryTemp, cif, rate, coefficient);
}

void TfrmKHGetCPAdd::addProductLine(const Query &product, double cif, double rate,
                                    double coefficient)
{
    // The archived price is the cost of a scanned line whatever the price type; the price
    // type only decides the cost when a line is re-priced.
    const double cost = product.fieldIsNull(u"price6") ? 0.0 : product.fieldNumber(u"price6");
    // A coefficient of 0 gives prices of 0, not empty ones.
    const SamplePricing::Prices prices = SamplePricing::scanPrices(cost, coefficient, rate, cif);
    const QString tooLarge =
        priceRefusal(prices, QStringLiteral("产品%1").arg(product.fieldText(u"CYNo").trimmed()));
    // A refused price adds no line.
    if (!tooLarge.isEmpty()) {
        tell(tooLarge);
        return;
    }
    CDS_Sub->append();
    for (const char *field : {"CYID", "CYNo", "CYName", "CYEName", "CYSpec", "CYCF", "CYECF",
                              "CYMF", "CYKZ", "CYColor", "CYColorEng"}) {
        const QString name = QString::fromLatin1(field);
        CDS_Sub->setFieldValue(name, product.fieldText(name).trimmed());
    }
    // The line keeps the combo's type, even though the scan price ignores it.
    CDS_Sub->setFieldValue(u"PriceType", PriceType->currentText().trimmed());
    CDS_Sub->setFieldValue(u"CKYwy", context().session().operatorName);
    CDS_Sub->setFieldValue(u"CostPrice", cost);
    CDS_Sub->setFieldValue(u"CIF", cif);
    CDS_Sub->setFieldValue(u"HuiLv", rate);
    CDS_Sub->setFieldValue(u"LiRunLv", coefficient);
    // An empty dollar price, from a rate of 0, is stored as null.
    CDS_Sub->setFieldValue(u"RMBPrice", orNull(prices.rmb));
    CDS_Sub->setFieldValue(u"USDPrice", orNull(prices.usd));
    CDS_Sub->post();
}

// ---- re-pricing ----------------------------------------------------------------------------

std::optional<double> TfrmKHGetCPAdd::lineNumber(QStringView field) const
{
    // Reads the line at CDS_Sub's cursor.
    return numberAt(*CDS_Sub, CDS_Sub->recNo(), field);
}

SamplePricing::Prices TfrmKHGetCPAdd::repricedLine(std::optional<double> cost) const
{
    return SamplePricing::reprice(cost, lineNumber(u"LiRunLv"), lineNumber(u"HuiLv"),
                                  lineNumber(u"CIF"));
}

bool TfrmKHGetCPAdd::storePrices(const SamplePricing::Prices &prices)
{
    // Both prices are written even when empty; the answer is true only when both could be worked
    // out.
    CDS_Sub->edit();
    CDS_Sub->setFieldValue(u"RMBPrice", orNull(prices.rmb));
    CDS_Sub->setFieldValue(u"USDPrice", orNull(prices.usd));
    CDS_Sub->post();
    return prices.rmb && prices.usd;
}

TfrmKHGetCPAdd::Repriced TfrmKHGetCPAdd::repriceByType(const QString &priceType,
                                                       const Query &product)
{
    // A null product price gives an empty value, which costBasis turns into an empty cost.
    auto price = [&product](QStringView field) -> std::optional<double> {
        if (product.fieldIsNull(field))
            return std::nullopt;
        return product.fieldNumber(field);
    };
    const SamplePricing::CostBasis basis =
        SamplePricing::costBasis(priceType, price(u"CYPriceKg"), price(u"CYPriceM"));
    // A type outside the three keeps the line's stored cost.
    const std::optional<double> cost = basis.applies ? basis.cost : lineNumber(u"CostPrice");
    const SamplePricing::Prices prices = repricedLine(cost);
    // Prices the table cannot hold leave the line's cost and prices as they were.
    const QString tooLarge = priceRefusal(prices, lineName(CDS_Sub->recNo()));
    if (!tooLarge.isEmpty())
        return {Repriced::Refused, tooLarge};
    // The cost is written only when the type decides it.
    if (basis.applies) {
        CDS_Sub->edit();
        CDS_Sub->setFieldValue(u"CostPrice", orNull(basis.cost));
        CDS_Sub->post();
    }
    return {storePrices(prices) ? Repriced::Priced : Repriced::Unpriced, QString()};
}

void TfrmKHGetCPAdd::reportUnpriced(const QStringList &productNumbers)
{
    if (productNumbers.isEmpty())
        return;
    tell(QStringLiteral("成本价、系数或汇率为空（或汇率为0），以下产品的价格无法计算，已留空：") +
         productNumbers.join(QStringLiteral("、")));
}

void TfrmKHGetCPAdd::v1Column11PropertiesEditValueChanged(const QString &text)
{
    // With no lines there is nothing to re-price.
    if (CDS_Sub->isEmpty())
        return;
    const QString type = text.trimmed();
    // The type is stored before the product look-up, so it changes even when the product is gone
    // or the prices are refused.
    CDS_Sub->edit();
    CDS_Sub->setFieldValue(u"PriceType", type);
    CDS_Sub->post();
    m_store.openProduct(*ADOQueryTemp, CDS_Sub->fieldText(u"CYID"));
    // A product missing from the archive leaves the prices as they were, with no message.
    if (ADOQueryTemp->isEmpty())
        return;
    const Repriced repriced = repriceByType(type, *ADOQueryTemp);
    if (repriced.outcome == Repriced::Refused)
        tell(repriced.refusal);
    else if (repriced.outcome == Repriced::Unpriced)
        reportUnpriced({CDS_Sub->fieldText(u"CYNo").trimmed()});
}

bool TfrmKHGetCPAdd::checkRateCell(const QModelIndex &index, const QString &text)
{
    // The view's row goes through the proxy model, so a sorted or filtered grid still reaches the
    // right dataset row.
    const GridColumn *col = cxGrid1->columns().value(index.column());
    const int row = cxGrid1->proxyModel()->sourceRow(index);
    // An unknown column or row is let through unchecked.
    if (!col || row < 0)
        return true;
    const QString field = col->fieldName();
    // An emptied cell counts as 0.
    const QString value = text.trimmed().isEmpty() ? QStringLiteral("0") : text;
    const ParsedNumber read = parseNumber(value, capacityOf(field));
    QString title;
    QString refusal = rateRefusal(field, read, &title);
    if (refusal.isEmpty()) {
        // The line's prices with the new value must fit their columns too.
        const auto operand = [&](QStringView name) {
            // The edited field takes the new value; the other operands come from the row.
            return name.compare(field, Qt::CaseInsensitive) == 0
                       ? std::optional<double>(read.value.toDouble())
                       : numberAt(*CDS_Sub, row, name);
        };
        refusal = priceRefusal(SamplePricing::reprice(numberAt(*CDS_Sub, row, u"CostPrice"),
                                                      operand(u"LiRunLv"), operand(u"HuiLv"),
                                                      operand(u"CIF")),
                               lineName(row));
        // A price refusal is shown under the module title.
        title = messageTitle();
    }
    if (refusal.isEmpty())
        return true;
    Messages::plain(title, refusal);
    return false;
}

void TfrmKHGetCPAdd::v1Column12PropertiesEditValueChanged(const QString &text)
{
    // With no handed-over column, the focused column is taken.
    const GridColumn *col = m_editedColumn ? m_editedColumn : cxGrid1->focusedColumn();
    if (!col || CDS_Sub->isEmpty())
        return;
    // The cell's check has read the text; it is kept as its column stores it.
    const QString value = text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
    const ParsedNumber read = parseNumber(value, capacityOf(col->fieldName()));
    CDS_Sub->edit();
    // Text that does not parse is stored as typed.
    CDS_Sub->setFieldValue(col->fieldName(), read.ok() ? read.value : QVariant(value));
    CDS_Sub->post();
    // Rate edits re-price from the line's stored cost, whatever its type.
    if (!storePrices(repricedLine(lineNumber(u"CostPrice"))))
        reportUnpriced({CDS_Sub->fieldText(u"CYNo").trimmed()});
}

void TfrmKHGetCPAdd::Button1Click()
{
    // Every line is re-priced with the header's type, not its own.
    const QString type = PriceType->currentText().trimmed();
    QStringList missing, unpriced, tooLarge;
    {
        // Suspends the display so the grid does not follow each row of the loop.
        const DisplaySuspension suspended(*CDS_Sub);
        for (int i = 0; i < CDS_Sub->recordCount(); ++i) {
            CDS_Sub->setRecNo(i);
            m_store.openProduct(*ADOQueryTemp, CDS_Sub->fieldText(u"CYID"));
            // A product gone from the archive has no cost basis: its line keeps its type and
            // prices, and the others are re-priced all the same.
            if (ADOQueryTemp->isEmpty()) {
                missing << CDS_Sub->fieldText(u"CYNo").trimmed();
                continue;
            }
            const Repriced repriced = repriceByType(type, *ADOQueryTemp);
            // So does a line whose new prices the table cannot hold.
            if (repriced.outcome == Repriced::Refused) {
                tooLarge << CDS_Sub->fieldText(u"CYNo").trimmed();
                continue;
            }
            // The type is written only after the re-pricing succeeded, unlike the single-line
            // change.
            CDS_Sub->edit();
            CDS_Sub->setFieldValue(u"PriceType", type);
            CDS_Sub->post();
            if (repriced.outcome == Repriced::Unpriced)
                unpriced << CDS_Sub->fieldText(u"CYNo").trimmed();
        }
    }
    // Up to three messages in turn: missing products, then prices out of range, then lines left
    // unpriced.
    if (!missing.isEmpty())
        tell(QStringLiteral("以下产品已不在样品档案中，未能重新定价：") +
             missing.join(QStringLiteral("、")));
    if (!tooLarge.isEmpty())
        tell(QStringLiteral("以下产品的价格超出范围，未能重新定价：") +
             tooLarge.join(QStringLiteral("、")));
    reportUnpriced(unpriced);
}

// ---- removing a line -----------------------------------------------------------------------

void TfrmKHGetCPAdd::Tv1DblClick()
{
    if (CDS_Sub->isEmpty())
        return;
    const QString key = CDS_Sub->fieldText(u"CKID").trimmed();
    // A line never saved is only dropped from the grid, with no question.
    if (key.isEmpty()) {
        CDS_Sub->deleteRow();
        return;
    }
    // Anything but Yes keeps the line.
    if (ask(QStringLiteral("确定要删除已保存的数据吗？")) != MsgAnswer::Yes)
        return;
    // The saved line goes at once, whether the document is saved afterwards or not.
    m_store.removeLine(key);
    CDS_Sub->deleteRow();
}

// ---- saving and closing --------------------------------------------------------------------

void TfrmKHGetCPAdd::ToolButton1Click()
{
    // Leaving the grid ends a cell edit in progress and stores it.
    ToolBar1->setFocus();
    // Stores any edit still open in the grid before the lines are read.
    cxGrid1->postEdit();
    if (KHName->text().trimmed().isEmpty()) {
        tell(QStringLiteral("客户不能为空!"));
        return;
    }
    // With no lines the dialog stays open, with no message.
    if (CDS_Sub->isEmpty())
        return;
    if (!saveDocument())
        return;
    tell(QStringLiteral("保存成功！"));
    // The dialog closes only after a successful save.
    accept();
}

bool TfrmKHGetCPAdd::saveDocument()
{
    // A line still in edit is posted, so the save reads it.
    if (CDS_Sub->state() != DataSet::State::Browse)
        CDS_Sub->post();
    // Taken from the boxes as they are; the store trims them.
    const SampleTakingStore::Header header{CKNO->text(), KHName->text(), CKYwy->text(),
                                           CKDate->dateTime()};
    // The save walks the lines; the grid waits for the end instead of following every row.
    SampleTakingStore::Saved saved;
    {
        const DisplaySuspension suspended(*CDS_Sub);
        // The grid's columns decide which fields are copied into each table row.
        const QList<CopyColumn> columns = copyColumnsOf(*cxGrid1);
        // A copy is a new document: none of its lines is compared with the one it came from.
        const DataSet *loaded = FOpenMode == EntryMode::Copy ? nullptr : ADOQueryMain;
        saved = m_store.save(
            header, *CDS_Sub,
            [this, &columns](DataSet &row) {
                return CopyRowToTableZero(row, columns, *CDS_Sub, QStringLiteral("CP_YDang_KHGet"),
                                          3);
            },
            loaded);
    }
    // Each failure gets its own message, plus the store's reason.
    switch (saved.result) {
    case SampleTakingStore::SaveResult::Saved:
        return true;
    case SampleTakingStore::SaveResult::NoDocumentNumber:
        tellFailure(messageTitle(), QStringLiteral("取拿样编号最大号失败！"), saved.failure);
        return false;
    case SampleTakingStore::SaveResult::NoLineKey:
        tellFailure(messageTitle(), QStringLiteral("取最大号失败！"), saved.failure);
        return false;
    case SampleTakingStore::SaveResult::Failed:
        tellFailure(messageTitle(), QStringLiteral("保存失败!"), saved.failure);
        return false;
    }
    // Reached only for a value outside the listed results.
    return false;
}

void TfrmKHGetCPAdd::TBCloseClick()
{
    // The layout is saved here before reject. The save path accepts without saving it.
    SaveGridLayout(layoutName(), cxGrid1, SampleLayoutFolder());
    reject();
}

} // namespace vorn
