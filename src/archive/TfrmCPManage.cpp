/*
 * Sets up the product archive window as a ProductBrowser by filling an Options value before the
 * base class is built: its toolbar buttons, its search boxes and the grid columns bound to dataset
 * fields. Most buttons call the shared ProductBrowser handlers. Label printing and preview,
 * spreadsheet import and folder picture upload are handled here instead. Import and folder upload
 * each run a modal dialog. When that dialog ends Accepted and the category tree is not empty, they
 * re-list the current category through cxDBTreeList1DblClick, so the grid shows the new rows or
 * picture ticks.
 */
#include "TfrmCPManage.h"

#include "TfrmCPImport.h"
#include "TfrmFolderUp.h"
#include "common/WorkingDataset.h"
#include "platform/ui/FileDialogs.h"

namespace vorn {

// Static because the options are needed in the constructor's base initialiser, before this object
// exists. For the import, batch upload and picture download entries, the fifth field comes from
// the context's settings instead of a constant.
ProductBrowser::Options TfrmCPManage::archiveOptions(const ModuleContext &context)
{
    Options o;
    o.objectName = QStringLiteral("frmCPManage");
    o.caption = QStringLiteral("产品档案");
    o.layoutName = QStringLiteral("样品列表YT");
    using B = ProductBrowser;
    // Turns a member-function pointer into a callback that takes the browser the button belongs
    // to. The static_cast to TfrmCPManage lets one helper wrap both base-class handlers and this
    // class's own, and relies on the browser passed in being this window.
    auto self = [](auto member) {
        return [member](ProductBrowser *w) { (static_cast<TfrmCPManage *>(w)->*member)(); };
    };
    o.buttons = {
        {QStringLiteral("TBRafresh"), QStringLiteral("刷新"), Picture::Refresh,
         self(&B::TBRafreshClick)},
        {QStringLiteral("ToolButton2"), QStringLiteral("过滤"), Picture::Filter,
         self(&B::ToolButton2Click)},
        {QStringLiteral("TBAdd"), QStringLiteral("新增"), Picture::Add, self(&B::TBAddClick), true,
         true},
        {QStringLiteral("ToolButton7"), QStringLiteral("复制"), Picture::Copy,
         self(&B::ToolButton7Click)},
        {QStringLiteral("ToolButton3"), QStringLiteral("修改"), Picture::Edit,
         self(&B::ToolButton3Click), true, true},
        {QStringLiteral("TBDel"), QStringLiteral("删除"), Picture::Delete, self(&B::TBDelClick),
         true, true},
        {QStringLiteral("ToolButton1"), QStringLiteral("导出"), Picture::Export,
         self(&B::ToolButton1Click)},
        {QStringLiteral("TBImport"), QStringLiteral("导入"), Picture::Download,
         self(&TfrmCPManage::TBImportClick), context.settings().showImport, true},
        {QStringLiteral("ToolButton4"), QStringLiteral("标签打印"), Picture::Print,
         self(&TfrmCPManage::ToolButton4Click)},
        {QStringLiteral("ToolButton8"), QStringLiteral("标签预览"), Picture::Print,
         self(&TfrmCPManage::ToolButton8Click)},
        {QStringLiteral("ToolButton5"), QStringLiteral("图片上传"), Picture::Upload,
         self(&B::ToolButton5Click), true, true},
        {QStringLiteral("TBBatchUpload"), QStringLiteral("批量上传"), Picture::Upload,
         self(&TfrmCPManage::TBBatchUploadClick), context.settings().showImport, true},
        {QStringLiteral("ToolButton6"), QStringLiteral("图片下载"), Picture::Download,
         self(&B::ToolButton6Click), context.settings().showPictureDownload},
        {QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close, self(&B::TBCloseClick)},
    };
    // Each search box pairs a caption with a dataset field and a number. 扫描入口 has 3, 份数 (bound to
    // Edit1, not a product field) has 0, and the rest have 2.
    o.boxes = {
        {QStringLiteral("扫描入口"), QStringLiteral("CYID"), 3},
        {QStringLiteral("产品编号"), QStringLiteral("CYNO"), 2},
        {QStringLiteral("中文名称"), QStringLiteral("CYName"), 2},
        {QStringLiteral("供应商编号"), QStringLiteral("DefStr6"), 2},
        {QStringLiteral("门幅"), QStringLiteral("CYMF"), 2},
        {QStringLiteral("老 编 号"), QStringLiteral("defstr1"), 2},
        {QStringLiteral("订单来源"), QStringLiteral("defnote3"), 2},
        {QStringLiteral("纱    支"), QStringLiteral("defnote5"), 2},
        {QStringLiteral("中文成分"), QStringLiteral("CYCF"), 2},
        {QStringLiteral("成    分"), QStringLiteral("CYECF"), 2},
        {QStringLiteral("克重"), QStringLiteral("CYKZ"), 2},
        {QStringLiteral("库位位置"), QStringLiteral("DefStr2"), 2},
        {QStringLiteral("供 应 商"), QStringLiteral("defstr7"), 2},
        {QStringLiteral("份数"), QStringLiteral("Edit1"), 0},
    };
    o.view = ProductView::Archive;
    // Each pair binds a grid column name to a dataset field. The numbering of the names does not
    // follow this list (v1Column19 comes first), so go by the field when adding or moving a
    // column.
    o.columns = {
        {"v1Column19", "SSel"},     {"v1Column12", "CPName"},     {"v1Column15", "DefStr2"},
        {"v1Column2", "CYName"},    {"v1Column1", "CYNo"},        {"v1Column4", "CYSpec"},
        {"v1Column5", "CYCF"},      {"v1Column3", "CYEName"},     {"v1Column6", "CYECF"},
        {"v1Column8", "CYKZ"},      {"v1Column7", "CYMF"},        {"v1Column9", "CYColor"},
        {"v1Column16", "CYHX"},     {"v1Column42", "CYColorEng"}, {"v1Column11", "CYNote"},
        {"v1Column22", "defnote5"}, {"v1Column14", "TPFlag"},     {"v1Column10", "CYPriceKg"},
        {"v1Column13", "CYPriceM"}, {"v1Column17", "defstr1"},    {"v1Column18", "defstr3"},
        {"v1Column20", "defstr4"},  {"v1Column21", "defstr5"},    {"v1Column24", "defnote3"},
        {"v1Column25", "defnote4"}, {"v1Column26", "price1"},     {"v1Column27", "Price2"},
        {"v1Column28", "price3"},   {"v1Column29", "price4"},     {"v1Column30", "price5"},
        {"v1Column31", "price6"},   {"v1Column32", "PBMF"},       {"v1Column33", "PBKZ"},
        {"v1Column23", "DefStr6"},  {"v1Column34", "DefStr7"},    {"v1Column35", "DefStr8"},
        {"v1Column36", "DefStr9"},
    };
    return o;
}

// The options are built first so the base class receives the full button, box and column set at
// construction.
TfrmCPManage::TfrmCPManage(QWidget *owner, const ModuleContext &context)
    : ProductBrowser(owner, context, archiveOptions(context))
{
}

// Both label buttons pass the same labelParts() and differ only in the output mode set on
// LabelRunOptions.
void TfrmCPManage::ToolButton4Click()
{
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::Print; // straight to the default printer
    RunLabels(labelParts(), o);
}

void TfrmCPManage::ToolButton8Click()
{
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::Preview;
    RunLabels(labelParts(), o);
}

void TfrmCPManage::TBImportClick()
{
    const QStringList chosen = FileDialogs::openFileNames(
        this, QStringLiteral("导入"),
        QStringLiteral("表格文件(*.xlsx *.xls *.csv)|*.xlsx;*.xls;*.csv|全部(*.*)|*.*"));
    // An empty choice, such as a cancelled picker, ends here before any dialog is made. Only the
    // first chosen file is opened, even when several were picked.
    if (chosen.isEmpty())
        return;
    TfrmCPImport dialog(this, context());
    // New products with no category in the file go to the focused category's CPID, trimmed.
    dialog.FCategoryID = categories()->fieldText(u"CPID").trimmed();
    // openFile returning false means the user has already been told why, so nothing more is shown.
    // A dialog that is not Accepted leaves the list as it was.
    if (!dialog.openFile(chosen.first()) || dialog.exec() != QDialog::Accepted)
        return;
    // The focused category is listed again with what was brought in.
    if (!categories()->isEmpty())
        cxDBTreeList1DblClick();
}

// Works like the import: the chosen folder is scanned by setFolder before the dialog is shown. The
// dialog ends Accepted only when pictures were stored, so only then is the list refreshed.
void TfrmCPManage::TBBatchUploadClick()
{
    const QString folder = FileDialogs::existingFolder(this, QStringLiteral("选择图片文件夹"));
    if (folder.isEmpty())
        return;
    TfrmFolderUp dialog(this, context());
    dialog.setFolder(folder);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The picture ticks of the list are current again.
    if (!categories()->isEmpty())
        cxDBTreeList1DblClick();
}

} // namespace vorn
