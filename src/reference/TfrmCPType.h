#pragma once

#include <QWidget>

class QLineEdit;
class QToolBar;
class QToolButton;

namespace vorn {

class Connection;
class DataTree;
class Query;

// Window kind 1, "产品类别": the product category tree of CP_Type. Sub-categories are added
// under the focused category, categories renamed and re-coded, and leaf categories that no
// product uses deleted.
class TfrmCPType : public QWidget
{
    Q_OBJECT
public:
    // `connection`: the shared connection of the module.
    explicit TfrmCPType(QWidget *owner, Connection *connection);
    ~TfrmCPType() override;

    enum EditMode { Opened = 0, Adding = 11, Editing = 22 };
    int FEditMode = Opened;
    QString FEditID;

    void LoadTree();

    // Handlers, public so that a host or a test can drive the window by name.
    void FormShow();
    void TBRafreshClick();
    void TBAddClick();
    void cxDBTreeList1Click();
    void ToolButton1Click();
    void TBDelClick();
    void TBCloseClick();

    DataTree *tree() const { return cxDBTreeList1; }
    Query *treeQuery() const { return ADOQueryTree; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();
    void deleteFocused();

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
    Query *ADOQueryTemp;
    Query *ADOQueryCmd;
    bool m_shown = false;
};

} // namespace vorn
