#include "TfrmCPManage.h"

#include "TfrmCPImport.h"
#include "TfrmFolderUp.h"
#include "common/WorkingDataset.h"
#include "platform/ui/FileDialogs.h"

namespace vorn {

ProductBrowser::Options TfrmCPManage::archiveOptions(const ModuleContext &context)
{
    Options o;
    o.objectName = QStringLiteral("frmCPManage");
    o.caption = QStringLiteral("产品档案");
    o.layoutName = QStringLiteral("样品列表YT");
    using B = ProductBrowser;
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
    auto col = [](const char *name, const char *caption, const char *field, bool hidden = false) {
        return Column{QString::fromLatin1(name), QString::fromUtf8(caption),
                      QString::fromLatin1(field), hidden};
    };
    o.columns = {
        col("v1Column19", "选择", "SSel"),
        col("v1Column12", "类型", "CPName"),
        col("v1Column15", "库位位置", "DefStr2"),
        col("v1Column2", "常规品名", "CYName"),
        col("v1Column1", "产品编号", "CYNo"),
        col("v1Column4", "坯布规格", "CYSpec"),
        col("v1Column5", "中文成分", "CYCF"),
        col("v1Column3", "英文名称", "CYEName"),
        col("v1Column6", "成分", "CYECF"),
        col("v1Column8", "克重", "CYKZ"),
        col("v1Column7", "门幅", "CYMF"),
        col("v1Column9", "中文颜色", "CYColor"),
        col("v1Column16", "花型", "CYHX"),
        col("v1Column42", "英文颜色", "CYColorEng"),
        col("v1Column11", "备注", "CYNote"),
        col("v1Column22", "纱支", "defnote5"),
        col("v1Column14", "图片上传", "TPFlag"),
        col("v1Column10", "公斤价", "CYPriceKg", true),
        col("v1Column13", "米价", "CYPriceM", true),
        col("v1Column17", "老编号", "defstr1"),
        col("v1Column18", "密度", "defstr3"),
        col("v1Column20", "经纬捻度", "defstr4"),
        col("v1Column21", "数量", "defstr5"),
        col("v1Column24", "订单来源", "defnote3"),
        col("v1Column25", "普通来源", "defnote4"),
        col("v1Column26", "缩率", "price1"),
        col("v1Column27", "坯布费", "Price2"),
        col("v1Column28", "染费", "price3"),
        col("v1Column29", "FOB运费+包装", "price4"),
        col("v1Column30", "后加工费", "price5"),
        col("v1Column31", "价格", "price6"),
        col("v1Column32", "坯布门幅", "PBMF"),
        col("v1Column33", "坯布克重", "PBKZ"),
        col("v1Column23", "供应商编号", "DefStr6"),
        col("v1Column34", "供应商", "DefStr7"),
        col("v1Column35", "原料组成", "DefStr8"),
        col("v1Column36", "上机规格", "DefStr9"),
    };
    return o;
}

TfrmCPManage::TfrmCPManage(QWidget *owner, const ModuleContext &context)
    : ProductBrowser(owner, context, archiveOptions(context))
{
}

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
    if (chosen.isEmpty())
        return;
    TfrmCPImport dialog(this, context());
    dialog.FCategoryID = categories()->fieldText(u"CPID").trimmed();
    if (!dialog.openFile(chosen.first()) || dialog.exec() != QDialog::Accepted)
        return;
    // The focused category is listed again with what was brought in.
    if (!categories()->isEmpty())
        cxDBTreeList1DblClick();
}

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
