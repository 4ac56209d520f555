#include "TfrmCPManageCX.h"

#include "TfrmYPCR.h"
#include "common/WorkingDataset.h"

namespace vorn {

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
    auto self = [](auto member) {
        return [member](ProductBrowser *w) { (static_cast<TfrmCPManageCX *>(w)->*member)(); };
    };
    // The stock actions book movements: shown only where the settings say so, never while
    // the session is browse-only.
    const bool stock = context.settings().showStockButtons;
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
    auto col = [](const char *name, const char *caption, const char *field, bool hidden = false,
                  bool offered = true) {
        return Column{QString::fromLatin1(name), QString::fromUtf8(caption),
                      QString::fromLatin1(field), hidden, offered};
    };
    o.columns = {
        col("v1Column19", "选择", "SSel"),
        col("v1Column12", "类型", "CPName"),
        col("v1Column15", "库位位置", "DefStr2"),
        col("v1Column2", "常规名称", "CYName"),
        col("v1Column1", "产品编号", "CYNo"),
        col("v1Column4", "坯布规格", "CYSpec"),
        col("v1Column5", "中文成分", "CYCF"),
        col("v1Column3", "英文名称", "CYEName"),
        col("v1Column6", "成分", "CYECF"),
        col("v1Column8", "克重", "CYKZ"),
        col("v1Column7", "门幅", "CYMF"),
        col("v1Column16", "花型", "CYHX"),
        col("v1Column9", "中文颜色", "CYColor"),
        col("v1Column42", "英文颜色", "CYColorEng"),
        col("v1Column11", "备注", "CYNote"),
        col("v1Column14", "图片上传", "TPFlag"),
        // The prices are not for the counter: hidden, and not offered in the column chooser.
        col("v1Column10", "公斤价", "CYPriceKg", true, false),
        col("v1Column13", "米价", "CYPriceM", true, false),
        col("v1Column17", "老编号", "defstr1"),
        col("v1Column18", "坯布密度", "defstr3"),
        col("v1Column20", "经纬捻度", "defstr4"),
        col("v1Column21", "数量", "defstr5"),
        col("v1Column22", "库存数量", "defnote1"),
        col("v1Column23", "库存位置", "defnote2", true),
        col("v1Column24", "订单来源", "defnote3", true),
        col("v1Column25", "普通来源", "defnote4"),
        col("v1Column26", "缩率", "price1"),
        col("v1Column27", "坯布费", "Price2"),
        col("v1Column28", "染费", "price3"),
        col("v1Column29", "FOB运费+包装", "price4"),
        col("v1Column30", "后加工费", "price5"),
        col("v1Column31", "价格", "price6"),
        col("v1Column32", "坯布门幅", "PBMF"),
        col("v1Column33", "坯布克重", "PBKZ"),
        col("v1Column34", "纱支", "defnote5"),
        col("v1Column35", "供应商编号", "DefStr6"),
        col("v1Column36", "供应商", "DefStr7"),
        col("v1Column37", "原料组成", "DefStr8"),
        col("v1Column38", "上机规格", "DefStr9"),
    };
    return o;
}

TfrmCPManageCX::TfrmCPManageCX(QWidget *owner, const ModuleContext &context)
    : ProductBrowser(owner, context, queryOptions(context))
{
}

void TfrmCPManageCX::ToolButton4Click()
{
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::PrintWithDialog; // this view asks for the printer
    RunLabels(labelParts(), o);
}

void TfrmCPManageCX::ToolButton10Click()
{
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::Preview;
    RunLabels(labelParts(), o);
}

void TfrmCPManageCX::ToolButton8Click()
{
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
    TfrmYPCR::openFor(this, context(), *products(), direction);
}

} // namespace vorn
