#pragma once

#include "archive/ProductBrowser.h"

namespace vorn {

// Window kind 4, "产品档案": the archive for people who may look but not change. Products are
// listed by category and narrowed by the search boxes; a scanned label picks the product out
// of the list and moves the tree to its category; the grid is exported, labels printed and
// previewed, and samples booked in and out of the sample room where the settings show it.
class TfrmCPManageCX : public ProductBrowser
{
    Q_OBJECT
public:
    TfrmCPManageCX(QWidget *owner, const ModuleContext &context);

    Q_INVOKABLE void ToolButton4Click();  // 标签打印, with the print dialog first
    Q_INVOKABLE void ToolButton10Click(); // 标签预览
    Q_INVOKABLE void ToolButton8Click();  // 样品入库
    Q_INVOKABLE void ToolButton9Click();  // 样品出库

private:
    static Options queryOptions(const ModuleContext &context);
    void openStock(const QString &direction);
};

} // namespace vorn
