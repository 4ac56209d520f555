#pragma once

#include "ProductBrowser.h"

namespace vorn {

// Window kind 2, "产品档案": the product archive. Products are listed by category, found by
// scanning a label or typing a number, narrowed by the search boxes, added, copied, edited and
// deleted through the entry dialog, exported, given pictures and labels; the priced and
// unpriced samples of the list are counted.
class TfrmCPManage : public ProductBrowser
{
    Q_OBJECT
public:
    TfrmCPManage(QWidget *owner, const ModuleContext &context);

    Q_INVOKABLE void ToolButton4Click();   // 标签打印
    Q_INVOKABLE void ToolButton8Click();   // 标签预览
    Q_INVOKABLE void TBImportClick();      // 导入: products from a spreadsheet
    Q_INVOKABLE void TBBatchUploadClick(); // 批量上传: pictures of many products from a folder

private:
    static Options archiveOptions(const ModuleContext &context);
};

} // namespace vorn
