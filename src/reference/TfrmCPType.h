#pragma once

#include "CategoryStore.h"
#include "common/ModuleWindow.h"

class QLineEdit;
class QToolBar;
class QToolButton;

namespace vorn {

class DataTree;
class Query;

// Window kind 1, "产品类别": the product category tree of CP_Type. Sub-categories are added
// under the focused category, categories renamed and re-coded, and leaf categories that no
// product uses deleted.
class TfrmCPType : public ModuleWindow
{
    Q_OBJECT
public:
    TfrmCPType(QWidget *owner, const ModuleContext &context);
    ~TfrmCPType() override;

    enum EditMode { Opened = 0, Adding = 11, Editing = 22 };
    int FEditMode = Opened;
    QString FEditID;

    void LoadTree();

    // Handlers, public so that a host or a test can drive the window by name.
    void FormShow() override;
    void TBRafreshClick();
    void TBAddClick();
    void cxDBTreeList1Click();
    void ToolButton1Click();
    void TBDelClick();
    void TBCloseClick();

    DataTree *tree() const { return cxDBTreeList1; }
    Query *treeQuery() const { return ADOQueryTree; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();

    CategoryStore m_store;
    QToolBar *ToolBar1;
    QToolButton *TBRafresh;
    QToolButton *TBAdd;
    QToolButton *ToolButton1;
    QToolButton *TBDel;
    QToolButton *TBClose;
    DataTree *cxDBTreeList1;
    QWidget *Panel1;
    QLineEdit *CPTopName;
    QLineEdit *CPName;
    QLineEdit *CPNo;
    Query *ADOQueryTree;
};

} // namespace vorn
