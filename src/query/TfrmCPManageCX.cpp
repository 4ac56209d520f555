/*
 * Builds the configuration for a product-archive browser and hands it to ProductBrowser at
 * construction. queryOptions fixes everything the base needs in one step: toolbar entries, search
 * boxes, grid columns, scan behaviour and what happens after an entry. Most buttons call handlers
 * of ProductBrowser. Four call this class: label printing, label preview, and the two sample-room
 * actions. Those two go through openStock, which opens a modal TfrmYPCR for the current product
 * row.
 */
#include "TfrmCPManageCX.h"

#include "TfrmYPCR.h"
#include "common/WorkingDataset.h"

namespace vorn {

// Static because the constructor calls it inside the base-class initializer, before this object is
// built. Everything it reads comes from `context`.
ProductBrowser::Options TfrmCPManageCX::queryOptions(const ModuleContext &context)
{
    Options o;
    o.objectName = QStringLiteral("frmCPManageCX");
    o.caption = QStringLiteral("产品档案");
    o.layoutName = QStringLiteral("样品列表查询");
    o.emptyListAtShow = false;
    o.countPrices = false;
    o.refreshGoesToFirst = false;
    o.numberSearch = false;
    o.headerMenu = false;
    o.scan = ScanLookup::NarrowAndLocate;
    o.entryResult = EntryResult::ReloadAndLocate;
    o.boxesPerRow = 8;
    using B = ProductBrowser;
    using Q = TfrmCPManageCX;
    // Turns a member-function pointer into the callback the button table takes. The browser
    // pointer is cast to TfrmCPManageCX, so handlers of ProductBrowser (B) and of this class (Q)
    // fit the same table. The cast holds because these options are only passed to the base of a
    // TfrmCPManageCX.
    auto self = [](auto member) {
        return [member](ProductBrowser *w) { (static_cast<TfrmCPManageCX *>(w)->*member)(); };
    };
    // The stock actions book movements: shown only where the settings say so, never while
    // the session is browse-only.
    const bool stock = context.settings().showStockButtons;
    // Each entry is object name, caption, picture and handler, followed by optional flags. The two
    // sample-room entries pass `stock` where the editing entries pass false.
    o.buttons = {
        {QStringLiteral("TBRafresh"), QStringLiteral("刷新"), Picture::Refresh,
         self(&B::TBRafreshClick)},
        {QStringLiteral("ToolButton2"), QStringLiteral("过滤"), Picture::Filter,
         self(&B::ToolButton2Click)},
        {QStringLiteral("TBAdd"), QStringLiteral("新增"), Picture::Add, self(&B::TBAddClick), false,
         true},
        {QStringLiteral("ToolButton7"), QStringLiteral("复制"), Picture::Copy,
         self(&B::ToolButton7Click), false, true},
        {QStringLiteral("ToolButton3"), QStringLiteral("修改"), Picture::Edit,
         self(&B::ToolButton3Click), false, true},
        {QStringLiteral("TBDel"), QStringLiteral("删除"), Picture::Delete, self(&B::TBDelClick),
         false, true},
        {QStringLiteral("ToolButton1"), QStringLiteral("导出"), Picture::Export,
         self(&B::ToolButton1Click)},
        {QStringLiteral("ToolButton4"), QStringLiteral("标签打印"), Picture::Print,
         self(&Q::ToolButton4Click)},
        {QStringLiteral("ToolButton10"), QStringLiteral("标签预览"), Picture::Print,
         self(&Q::ToolButton10Click)},
        {QStringLiteral("ToolButton8"), QStringLiteral("样品入库"), Picture::StockIn,
         self(&Q::ToolButton8Click), stock, true},
        {QStringLiteral("ToolButton9"), QStringLiteral("样品出库"), Picture::StockOut,
         self(&Q::ToolButton9Click), stock, true},
        {QStringLiteral("ToolButton5"), QStringLiteral("图片上传"), Picture::Upload,
         self(&B::ToolButton5Click), false, true},
        {QStringLiteral("ToolButton6"), QStringLiteral("图片下载"), Picture::Download,
         self(&B::ToolButton6Click), false},
        {QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close, self(&B::TBCloseClick)},
    };
    // Each box is a caption, a field and a number. Eight boxes against boxesPerRow of 8 fill
    // exactly one row.
    o.boxes = {
        {QStringLiteral("扫描入口"), QStringLiteral("CYID"), 3},
        {QStringLiteral("产品编号"), QStringLiteral("CYNO"), 2},
        {QStringLiteral("常规名称"), QStringLiteral("CYName"), 2},
        {QStringLiteral("供应商编号"), QStringLiteral("DefStr6"), 2},
        {QStringLiteral("纱支"), QStringLiteral("defnote5"), 2},
        {QStringLiteral("供应商"), QStringLiteral("DefStr7"), 2},
        {QStringLiteral("老编号"), QStringLiteral("defstr1"), 2},
        {QStringLiteral("份数"), QStringLiteral("Edit1"), 0},
    };
    o.view = ProductView::Query;
    // Pairs grid column object names with the dataset fields they show, 39 pairs in all.
    o.columns = {
        {"v1Column19", "SSel"},     {"v1Column12", "CPName"},     {"v1Column15", "DefStr2"},
        {"v1Column2", "CYName"},    {"v1Column1", "CYNo"},        {"v1Column4", "CYSpec"},
        {"v1Column5", "CYCF"},      {"v1Column3", "CYEName"},     {"v1Column6", "CYECF"},
        {"v1Column8", "CYKZ"},      {"v1Column7", "CYMF"},        {"v1Column16", "CYHX"},
        {"v1Column9", "CYColor"},   {"v1Column42", "CYColorEng"}, {"v1Column11", "CYNote"},
        {"v1Column14", "TPFlag"},   {"v1Column10", "CYPriceKg"},  {"v1Column13", "CYPriceM"},
        {"v1Column17", "defstr1"},  {"v1Column18", "defstr3"},    {"v1Column20", "defstr4"},
        {"v1Column21", "defstr5"},  {"v1Column22", "defnote1"},   {"v1Column23", "defnote2"},
        {"v1Column24", "defnote3"}, {"v1Column25", "defnote4"},   {"v1Column26", "price1"},
        {"v1Column27", "Price2"},   {"v1Column28", "price3"},     {"v1Column29", "price4"},
        {"v1Column30", "price5"},   {"v1Column31", "price6"},     {"v1Column32", "PBMF"},
        {"v1Column33", "PBKZ"},     {"v1Column34", "defnote5"},   {"v1Column35", "DefStr6"},
        {"v1Column36", "DefStr7"},  {"v1Column37", "DefStr8"},    {"v1Column38", "DefStr9"},
    };
    return o;
}

// queryOptions has already run when ProductBrowser is built, so the base receives the finished
// configuration.
TfrmCPManageCX::TfrmCPManageCX(QWidget *owner, const ModuleContext &context)
    : ProductBrowser(owner, context, queryOptions(context))
{
}

void TfrmCPManageCX::ToolButton4Click()
{
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::PrintWithDialog; // this view asks for the printer
    // labelParts() supplies what goes on the labels. Only the output mode differs from the preview
    // handler below.
    RunLabels(labelParts(), o);
}

void TfrmCPManageCX::ToolButton10Click()
{
    LabelRunOptions o;
    // Uses the same label parts as 标签打印, shown on screen instead.
    o.output = LabelRunOptions::Output::Preview;
    RunLabels(labelParts(), o);
}

void TfrmCPManageCX::ToolButton8Click()
{
    // Both sample-room buttons share openStock; only the direction text differs. TfrmYPCR compares
    // that text against 出库 to pick its captions.
    openStock(QStringLiteral("入库"));
}

void TfrmCPManageCX::ToolButton9Click()
{
    openStock(QStringLiteral("出库"));
}

void TfrmCPManageCX::openStock(const QString &direction)
{
    // Booking is an editing action: never from a browse-only session, whoever asks. With no
    // product listed there is no sample to book.
    if (context().session().readOnly() || products()->isEmpty())
        return;
    // Passes the whole product dataset. TfrmYPCR reads CYID, name, spec and unit from its current
    // row, so the booking is for the product under the cursor. The call returns only after the
    // modal window closes.
    TfrmYPCR::openFor(this, context(), *products(), direction);
}

} // namespace vorn
