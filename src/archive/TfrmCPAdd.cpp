/*
 * Builds the product entry dialog around one row of a working dataset shown in an editable grid.
 * FormShow restores the column layout and calls LoadProduct, which opens the product by FKeyCYID
 * into a read-only query and copies it into CDS_Sub. Each edit to a width, weight or price column
 * is first vetted by a check on the column. The change handlers then store the width or weight
 * with its unit and recompute CYPriceM. Saving posts the row and hands it to ProductStore with a
 * copy-back callback. The id, number and category that come back are written into the row.
 */
#include "TfrmCPAdd.h"

#include "ProductGridColumns.h"
#include "ProductUnits.h"
#include "common/CopyColumns.h"
#include "common/FailureMessages.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "platform/db/NumberText.h"
#include "platform/db/Query.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "reference/TfrmZDYHelp.h"
#include "server/Schema.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The grid's column layout is restored under this name on show and saved under it on close. As a
// function-local static, it is built once, on first use.
const QString &layoutName()
{
    static const QString n = QStringLiteral("样品编辑YT");
    return n;
}

// Gives the schema's capacity for a CP_YDang field. It limits what each cell takes and rounds the
// price per metre as the table stores it.
ColumnCapacity capacityOf(const QString &field)
{
    return Schema::capacity(QStringLiteral("CP_YDang"), field);
}

// The product's columns in their default order, each showing its field as the catalogue
// shows it in the entry; every one is saved back (tag 3).
struct ColumnDef
{
    const char *name;
    const char *field;
};
// The grid starts with the columns in this order, before a saved layout is applied. The names are
// the keys that addColumns later uses to find columns for handlers and checks.
const ColumnDef kColumns[] = {
    {"v1Column1", "CYNo"},       {"v1Column13", "DefStr2"},    {"v1Column2", "CYName"},
    {"v1Column3", "CYEName"},    {"v1Column4", "CYSpec"},      {"v1Column5", "CYCF"},
    {"v1Column6", "CYECF"},      {"v1Column7", "CYMF"},        {"v1Column8", "CYKZ"},
    {"v1Column9", "CYColor"},    {"v1Column41", "CYColorEng"}, {"v1Column14", "CYHX"},
    {"v1Column20", "CYPriceKg"}, {"v1Column10", "CYPriceM"},   {"v1Column30", "PBMF"},
    {"v1Column31", "PBKZ"},      {"v1Column12", "defstr1"},    {"v1Column15", "defstr3"},
    {"v1Column16", "defstr4"},   {"v1Column17", "defstr5"},    {"v1Column21", "defnote3"},
    {"v1Column22", "defnote4"},  {"v1Column23", "Price1"},     {"v1Column28", "Price6"},
    {"v1Column24", "Price2"},    {"v1Column25", "Price3"},     {"v1Column26", "Price4"},
    {"v1Column27", "Price5"},    {"v1Column29", "Price7"},     {"v1Column19", "defstr6"},
    {"v1Column32", "defstr7"},   {"v1Column33", "defstr8"},    {"v1Column18", "defnote5"},
    {"v1Column34", "DefStr9"},   {"v1Column11", "CYNote"},
};

} // namespace

TfrmCPAdd::TfrmCPAdd(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), CDS_Sub(new WorkingDataset(this)),
      m_store(context.connection()), ADOQueryMain(new Query(context.connection(), this))
{
    setObjectName(QStringLiteral("frmCPAdd"));
    setWindowTitle(QStringLiteral("样品信息"));
    CDS_Sub->setObjectName(QStringLiteral("CDS_Sub"));
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    // The query is only read. Edits are made in CDS_Sub, which gets its fields and rows from the
    // query.
    ADOQueryMain->setReadOnly(true);
    build();
    // The dialog fills the screen's work area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

void TfrmCPAdd::build()
{
    QVBoxLayout *layout = FormKit::stackLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    ToolButton1 = addButton(ToolBar1, QStringLiteral("ToolButton1"), QStringLiteral("保存"),
                            Picture::Save, [this] { ToolButton1Click(); });
    TBClose = addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
                        [this] { TBCloseClick(); });
    CheckBox1 = new QCheckBox(QStringLiteral("门幅单位英寸"), ToolBar1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ToolBar1->addWidget(CheckBox1);
    // The box only changes FWidthUnit, so toggling it affects widths typed and prices computed
    // afterwards.
    connect(CheckBox1, &QCheckBox::toggled, this, handler([this] { CheckBox1Click(); }));
    layout->addWidget(ToolBar1);

    // The grid shows CDS_Sub in entry use. Its columns are added from kColumns before it goes into
    // the layout.
    cxGrid1 =
        createGrid(this, QStringLiteral("cxGrid1"), QStringLiteral("Tv1"), CDS_Sub, GridUse::Entry);
    addColumns();
    layout->addWidget(cxGrid1, 1);
}

void TfrmCPAdd::addColumns()
{
    for (const ColumnDef &def : kColumns) {
        GridColumn *col =
            addProductColumn(cxGrid1, ProductView::Entry, QString::fromLatin1(def.name),
                             QString::fromLatin1(def.field));
        // Tag 3 marks each column for the copy-back in SaveProduct, which passes 3 to
        // CopyRowToTable.
        col->setTag(3);
        // Prices are typed with the currency editor, to the picture they are shown with.
        if (!col->displayFormat().isEmpty())
            col->setEditor(GridColumn::Editor::Currency);
        // Every cell takes what its column holds, on every engine alike.
        col->setCapacity(capacityOf(col->fieldName()));
    }
    // The name column gets a button that opens the item dictionary picker.
    cxGrid1->column(QStringLiteral("v1Column2"))->setEditor(GridColumn::Editor::ButtonEdit);
    // Connects a column's edit-changed signal to a member handler, run through FormKit::guarded.
    // The member pointer is captured by value. The inner [&] lambda only lives for that one call.
    auto onText = [this](const char *column, void (TfrmCPAdd::*member)(const QString &)) {
        connect(cxGrid1->column(QString::fromLatin1(column)), &GridColumn::editValueChanged, this,
                [this, member](const QString &text) {
                    FormKit::guarded([&] { (this->*member)(text); });
                });
    };
    // Width and weight (CYMF, CYKZ) and the price per kilogram drive CYPriceM. PBMF and PBKZ only
    // get their unit added.
    onText("v1Column7", &TfrmCPAdd::v1Column7PropertiesEditValueChanged);
    onText("v1Column8", &TfrmCPAdd::v1Column8PropertiesEditValueChanged);
    onText("v1Column20", &TfrmCPAdd::v1Column20PropertiesEditValueChanged);
    onText("v1Column30", &TfrmCPAdd::v1Column30PropertiesEditValueChanged);
    onText("v1Column31", &TfrmCPAdd::v1Column31PropertiesEditValueChanged);
    connect(cxGrid1->column(QStringLiteral("v1Column2")), &GridColumn::buttonClicked, this,
            handler([this] { v1Column2PropertiesButtonClick(); }));

    // Widths, weights and the price per kilogram are checked before the grid stores them, for
    // what their handlers would make of them.
    const auto checkUnits = [this](const char *column, bool width, bool pricing) {
        // Each check gets the typed text before the grid stores it. An empty answer accepts the
        // text, and any other answer is the refusal message.
        GridColumn *col = cxGrid1->column(QString::fromLatin1(column));
        col->setCheck([this, col, width, pricing](const QString &text) {
            return unitCellRefusal(col, text, width, pricing);
        });
    };
    // Only CYMF and CYKZ feed the price per metre, so only these two check it (pricing true).
    checkUnits("v1Column7", true, true);
    checkUnits("v1Column8", false, true);
    checkUnits("v1Column30", true, false);
    checkUnits("v1Column31", false, false);
    // The price per kilogram is checked against the price per metre it would make with the row's
    // current width and weight.
    GridColumn *priceKg = cxGrid1->column(QStringLiteral("v1Column20"));
    priceKg->setCheck([this, priceKg](const QString &text) {
        // A text that is no number is refused by the column's own reading, with its message.
        const ParsedNumber kg = parseNumber(text, priceKg->capacity());
        if (!kg.ok())
            return QString();
        // kg.value is the parsed number. So 40 typed with a row holding 150CM and 200g/㎡ is
        // checked as a price per metre of 12.
        return pricePerMetreRefusal(ProductUnits::pricePerMetre(
            kg.value, CDS_Sub->fieldText(u"CYMF"), CDS_Sub->fieldText(u"CYKZ"), inches()));
    });
}

// Gives the refusal text the CYPriceM column would give for this price, captioned with
// v1Column10's caption. It is empty when the column can hold the price.
QString TfrmCPAdd::pricePerMetreRefusal(double price) const
{
    const ColumnCapacity column = capacityOf(QStringLiteral("CYPriceM"));
    return numberRefusalText(numberForColumn(price, column),
                             cxGrid1->column(QStringLiteral("v1Column10"))->caption(), column);
}

// Checks in this order: a non-finite spelling first, then the length with the unit added. Only for
// pricing columns does it then check the price per metre, built with the candidate value in place
// of the stored one.
QString TfrmCPAdd::unitCellRefusal(const GridColumn *col, const QString &text, bool width,
                                   bool pricing) const
{
    // readsAsNumber rejects "nan" and "inf", so complete() would keep them as plain text. They are
    // refused here as NotANumber under the cell's caption.
    if (ProductUnits::spellsNoNumber(text))
        return numberRefusalText({ParsedNumber::Status::NotANumber, {}}, col->caption(),
                                 ColumnCapacity::real());
    // The unit comes on top of what was typed: the whole must fit the column.
    const QString stored =
        width ? ProductUnits::completeWidth(text, inches()) : ProductUnits::completeWeight(text);
    // The completed text is what gets measured, so a bare number that fits can still be refused
    // once its unit is added.
    const QString tooLong = readColumnValue(stored, col->capacity(), col->caption()).refusal;
    if (!tooLong.isEmpty() || !pricing)
        return tooLong;
    // The candidate replaces the width or the weight. The other value and the price per kilogram
    // come from the row as stored.
    return pricePerMetreRefusal(ProductUnits::pricePerMetre(
        CDS_Sub->fieldValue(u"CYPriceKg"), width ? stored : CDS_Sub->fieldText(u"CYMF"),
        width ? CDS_Sub->fieldText(u"CYKZ") : stored, inches()));
}

// Runs when the dialog is shown, so FKeyCYID and FOpenMode must be set before that. The saved
// layout is applied first, then the row is loaded.
void TfrmCPAdd::FormShow()
{
    LoadGridLayout(layoutName(), cxGrid1, SampleLayoutFolder());
    LoadProduct();
}

void TfrmCPAdd::LoadProduct()
{
    {
        // Display is suspended only while the query opens. The scope ends before the data is
        // copied into CDS_Sub.
        const DisplaySuspension suspended(*ADOQueryMain);
        m_store.openProduct(*ADOQueryMain, FKeyCYID);
    }
    // CDS_Sub takes the query's fields first, then its rows.
    CreateWorkingDataset(*ADOQueryMain, *CDS_Sub);
    FillWorkingDataset(*ADOQueryMain, *CDS_Sub);
    // A copy keeps the loaded values and is saved as a new product.
    if (FOpenMode == EntryMode::Copy)
        FKeyCYID.clear();
    // When nothing loaded (a new product, or an id with no row), one blank row is posted so the
    // grid has a row to edit. ToolButton1Click refuses to save it until CYNo is filled.
    if (CDS_Sub->isEmpty()) {
        CDS_Sub->append();
        CDS_Sub->post();
    }
}

// Edits, sets and posts in one step, so each handler's value is committed to the row at once.
void TfrmCPAdd::storeInRow(QStringView field, const QVariant &value)
{
    CDS_Sub->edit();
    CDS_Sub->setFieldValue(field, value);
    CDS_Sub->post();
}

// Reads all three inputs back from the row, so it sees a width or weight that storeInRow has just
// stored.
void TfrmCPAdd::recomputePricePerMetre()
{
    const double price =
        ProductUnits::pricePerMetre(CDS_Sub->fieldValue(u"CYPriceKg"), CDS_Sub->fieldText(u"CYMF"),
                                    CDS_Sub->fieldText(u"CYKZ"), inches());
    // Kept as its column stores it (to four decimals), so that the dialog, the browser and
    // every engine hold the same price; one the column cannot hold was refused where typed.
    const ParsedNumber stored = numberForColumn(price, capacityOf(QStringLiteral("CYPriceM")));
    // When numberForColumn refuses the price, the unrounded double is stored instead.
    storeInRow(u"CYPriceM", stored.ok() ? stored.value : QVariant(price));
}

// FWidthUnit is the value inches() compares against. The box therefore steers every later
// completeWidth and pricePerMetre call.
void TfrmCPAdd::CheckBox1Click()
{
    // Values entered already keep their unit; only what is typed next follows the box.
    FWidthUnit = CheckBox1->isChecked() ? QStringLiteral("英寸") : QString();
}

// Example: typing 150 stores "150CM", or "150\"" in inches mode, and CYPriceM follows.
void TfrmCPAdd::v1Column7PropertiesEditValueChanged(const QString &text)
{
    storeInRow(u"CYMF", ProductUnits::completeWidth(text, inches()));
    recomputePricePerMetre();
}

// A weight of 200 is stored as "200g/㎡" before the price per metre is worked out again.
void TfrmCPAdd::v1Column8PropertiesEditValueChanged(const QString &text)
{
    storeInRow(u"CYKZ", ProductUnits::completeWeight(text));
    recomputePricePerMetre();
}

void TfrmCPAdd::v1Column20PropertiesEditValueChanged(const QString &)
{
    // The grid has stored the typed price already.
    recomputePricePerMetre();
}

// PBMF and PBKZ get their unit but feed no price.
void TfrmCPAdd::v1Column30PropertiesEditValueChanged(const QString &text)
{
    storeInRow(u"PBMF", ProductUnits::completeWidth(text, inches()));
}

void TfrmCPAdd::v1Column31PropertiesEditValueChanged(const QString &text)
{
    storeInRow(u"PBKZ", ProductUnits::completeWeight(text));
}

// Opens the dictionary picker modally for YPName items. On cancel the name is left as it was.
void TfrmCPAdd::v1Column2PropertiesButtonClick()
{
    TfrmZDYHelp picker(this, context());
    picker.FItemType = QStringLiteral("YPName");
    picker.FItemTitle = QStringLiteral("样品名称");
    if (picker.exec() != QDialog::Accepted)
        return;
    // The dictionary's names may be longer than the product's column.
    GridColumn *name = cxGrid1->column(QStringLiteral("v1Column2"));
    // The picked name is trimmed, then checked against the CYName column's capacity before it is
    // set.
    const QString picked = picker.ClientDataSet1->fieldText(u"ZdyName").trimmed();
    const QString tooLong = readColumnValue(picked, name->capacity(), name->caption()).refusal;
    if (!tooLong.isEmpty()) {
        tell(tooLong);
        return;
    }
    // No post here. SaveProduct posts any row that is not in browse state.
    CDS_Sub->edit();
    CDS_Sub->setFieldValue(u"CYName", picked);
}

void TfrmCPAdd::ToolButton1Click()
{
    // A missing CYNo field makes col negative, which counts as an empty number on every row, so
    // nothing is saved.
    const int col = CDS_Sub->fieldIndex(u"CYNo");
    for (int row = 0; row < CDS_Sub->recordCount(); ++row) {
        if (col < 0 || CDS_Sub->text(row, col).trimmed().isEmpty()) {
            tell(QStringLiteral("产品编号不能为空！"));
            return;
        }
    }
    // Leaving the grid ends a cell edit in progress and stores it.
    ToolBar1->setFocus();
    cxGrid1->postEdit();
    // On failure SaveProduct has already told the user, and the dialog stays open.
    if (!SaveProduct())
        return;
    tell(QStringLiteral("保存成功！"));
    accept();
}

bool TfrmCPAdd::SaveProduct()
{
    // A pending edit is posted first, so the store sees the current values.
    if (CDS_Sub->state() != DataSet::State::Browse)
        CDS_Sub->post();
    // The copy-back columns come from the grid. The callback copies the tag-3 columns of CDS_Sub
    // into the CP_YDang row the store hands it.
    const QList<CopyColumn> columns = copyColumnsOf(*cxGrid1);
    const ProductStore::Saved saved = m_store.save(
        {FKeyCYID, FCategoryID}, *CDS_Sub,
        [this, &columns](DataSet &row) {
            return CopyRowToTable(row, columns, *CDS_Sub, QStringLiteral("CP_YDang"), 3);
        },
        ADOQueryMain);
    // Every outcome except Saved shows its own message and returns false. The row then keeps the
    // values as typed.
    switch (saved.result) {
    case ProductStore::SaveResult::Saved:
        break;
    case ProductStore::SaveResult::NoNumber:
        tellFailure(messageTitle(), QStringLiteral("区最大号失败！"), saved.failure);
        return false;
    case ProductStore::SaveResult::Duplicate:
        tell(QStringLiteral("编号重复！"));
        return false;
    case ProductStore::SaveResult::NotAFileName:
        tell(QStringLiteral("产品编号不能含有“/”、“\\”或控制字符：图片的文件名以产品编号开头。"));
        return false;
    case ProductStore::SaveResult::CopyFailed:
        tellFailure(messageTitle(), QString(), saved.failure); // the copy-back's words only
        return false;
    case ProductStore::SaveResult::Failed:
        tellFailure(messageTitle(), QStringLiteral("保存失败!"), saved.failure);
        return false;
    }
    // The store's id, number and category replace the row's values, so after OK CDS_Sub holds what
    // was saved. This includes the number, which the store may have changed.
    CDS_Sub->edit();
    CDS_Sub->setFieldValue(u"CYID", saved.productId);
    CDS_Sub->setFieldValue(u"CYNo", saved.productNumber);
    CDS_Sub->setFieldValue(u"CYType", saved.categoryId);
    CDS_Sub->post();
    m_savedCategoryName = saved.categoryName;
    return true;
}

// The layout is saved only on this close path. OK through ToolButton1Click accepts without saving
// it.
void TfrmCPAdd::TBCloseClick()
{
    SaveGridLayout(layoutName(), cxGrid1, SampleLayoutFolder());
    reject();
}

} // namespace vorn
