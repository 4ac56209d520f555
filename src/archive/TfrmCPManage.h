#pragma once

#include "ProductStore.h"
#include "common/ModuleWindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSplitter;
class QToolBar;
class QToolButton;

namespace vorn {

class DataGrid;
class DataTree;
class Query;
class WorkingDataset;

// Window kind 2, "产品档案": the product archive. A category tree beside a grid of products,
// search boxes above the grid and the thumbnails of the focused product below it. Products
// are listed by category, found by scanning a label or typing a number, narrowed by the
// search boxes, added, copied, edited and deleted through the entry dialog, and exported.
class TfrmCPManage : public ModuleWindow
{
    Q_OBJECT
public:
    TfrmCPManage(QWidget *owner, const ModuleContext &context);
    ~TfrmCPManage() override;

    void LoadCategoryTree();
    void LoadCategoryProducts();
    void UpdatePriceCounts();

    // Handlers, public and invokable by name so that a host or a test can drive the window.
    void FormShow() override;
    Q_INVOKABLE void cxDBTreeList1DblClick();
    Q_INVOKABLE void TBRafreshClick();
    Q_INVOKABLE void ToolButton2Click();
    void CYNoChange();
    void CYIDKeyPress();
    void CYNOKeyPress();
    Q_INVOKABLE void TBAddClick();
    Q_INVOKABLE void ToolButton7Click();
    Q_INVOKABLE void ToolButton3Click();
    Q_INVOKABLE void TBDelClick();
    void Tv1KeyDown(int key);
    Q_INVOKABLE void ToolButton1Click();
    Q_INVOKABLE void ToolButton4Click();
    Q_INVOKABLE void ToolButton8Click();
    Q_INVOKABLE void ToolButton5Click();
    Q_INVOKABLE void ToolButton6Click();
    void Tv1CellClick();
    Q_INVOKABLE void TBCloseClick();

    DataGrid *grid() const { return cxGrid1; }
    DataTree *tree() const { return cxDBTreeList1; }
    WorkingDataset *products() const { return CDS_Main; }
    WorkingDataset *categories() const { return ADOQueryTree; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class EntryAction { Add, Copy, Edit };
    void build();
    void buildToolBar();
    void buildSearchPanel();
    void buildGrid();
    void openEntry(EntryAction action);
    void rebuildProducts();
    void showBusy(bool busy);
    void FormClose();

    ProductStore m_store;
    QToolBar *ToolBar1;
    QToolButton *TBRafresh;
    QToolButton *ToolButton2;
    QToolButton *TBAdd;
    QToolButton *ToolButton7;
    QToolButton *ToolButton3;
    QToolButton *TBDel;
    QToolButton *ToolButton1;
    QToolButton *ToolButton4;
    QToolButton *ToolButton8;
    QToolButton *ToolButton5;
    QToolButton *ToolButton6;
    QToolButton *TBClose;
    QComboBox *ComboBox1;
    QWidget *Panel1;
    QLineEdit *CYID;
    QLineEdit *CYNO;
    QLineEdit *Edit1;
    QLabel *Label11;
    QLabel *Label12;
    QLabel *Panel2;
    QWidget *Panel5;
    QSplitter *cxSplitter1;
    DataTree *cxDBTreeList1;
    QWidget *Panel3;
    DataGrid *cxGrid1;
    QGroupBox *GroupBox1;
    QScrollArea *ScrollBox1;
    Query *ADOQueryTree20;
    WorkingDataset *ADOQueryTree;
    Query *ADOQueryMain;
    WorkingDataset *CDS_Main;
};

} // namespace vorn
