#pragma once

#include "SampleTakingStore.h"
#include "common/EntryMode.h"
#include "common/ModuleWindow.h"

#include <QHash>
#include <QList>

class QDateEdit;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QWidget;

namespace vorn {

class DataGrid;
class DataSet;
class Query;
class WorkingDataset;

// Window kind 3, "拿样列表": the lines of the samples customers took. Lines are fetched by
// date range or by sample-taking number and narrowed by the search boxes; documents are
// added, edited and copied in the entry window; single lines are deleted; the grid is
// exported; the focused product's picture is shown; labels and sample-taking sheets are
// previewed from report templates.
class TfrmKHGetCPManage : public ModuleWindow
{
    Q_OBJECT
public:
    TfrmKHGetCPManage(QWidget *owner, const ModuleContext &context);

    // Handlers, public and invokable by name so that a host or a test can drive the window.
    void FormShow() override;
    Q_INVOKABLE void TBRafreshClick();
    void CKNOKeyPress();
    void CYNoKeyPress();
    Q_INVOKABLE void ToolButton2Click(); // 过滤, and every change of a search box
    Q_INVOKABLE void TBAddClick();
    Q_INVOKABLE void ToolButton3Click(); // 修改
    Q_INVOKABLE void ToolButton9Click(); // 复制
    Q_INVOKABLE void TBDelClick();
    Q_INVOKABLE void ToolButton1Click();  // 导出
    Q_INVOKABLE void ToolButton4Click();  // 标签打印
    Q_INVOKABLE void ToolButton7Click();  // 打印拿样清单
    Q_INVOKABLE void ToolButton10Click(); // 打印拿样清单(无单价)
    Q_INVOKABLE void ToolButton8Click();  // 空白信笺纸
    Q_INVOKABLE void ToolButton5Click();  // 图片上传 (hidden)
    Q_INVOKABLE void ToolButton6Click();  // 图片下载 (hidden)
    void Tv1CellClick();
    Q_INVOKABLE void TBCloseClick();

    // What a print button hands to the report engine: the template, its variables and the
    // rows it is laid over (none for the letter paper; the label's product for a label).
    struct ReportRequest
    {
        QString templatePath;
        QHash<QString, QString> variables;
        DataSet *data = nullptr;
        QString labelProductKey; // the product whose QR code the label carries
    };
    // The last request of a print button, kept until the next one.
    const ReportRequest &lastReportRequest() const { return m_lastReport; }

    DataGrid *grid() const { return cxGrid1; }
    WorkingDataset *lines() const { return CDS_Main; }
    QToolButton *button(const QString &name) const;

private:
    void build();
    void buildToolBar();
    void buildSearchPanel();
    void buildGrid();
    void rebuildLines();
    void openEntry(EntryMode action);
    void printSheet(const QString &templateName);
    // The host program's folder, where Report/ and the QR library lie.
    QString programFolder() const;
    // The template's full path, or empty after telling the user that it is missing.
    QString reportTemplate(const QString &templateName) const;
    // The one place where the window hands a report to the report engine.
    void previewReport(const ReportRequest &request);

    SampleTakingStore m_store;
    ReportRequest m_lastReport;
    QToolBar *ToolBar1;
    QList<QToolButton *> m_buttons;
    QWidget *Panel1;
    QDateEdit *BegDate;
    QDateEdit *EndDate;
    QLineEdit *CYNo;
    QLineEdit *CYSpec;
    QLineEdit *CYName;
    QLineEdit *CYEName;
    QLineEdit *KHName;
    QLineEdit *CKNO;
    QLabel *Image2;
    DataGrid *cxGrid1;
    Query *ADOQueryMain;
    WorkingDataset *CDS_Main;
    Query *ADOQueryTemp;
    Query *ADOQueryCmd;
    Query *ADOQueryPrint;
};

} // namespace vorn
