#pragma once

#include "ImportSheet.h"
#include "ProductImport.h"
#include "common/ModuleWindow.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace vorn {

class DataGrid;
class ImportPreviewRows;
class SheetReader;

// Products from a spreadsheet: the file's sheet, how its columns map to product fields (the
// user may change any), and a preview of every row marked 新增, 更新, 不变 or 拒绝 with the
// reason, before anything is written. 导入 writes the new rows (and, when chosen, the
// updates) in one transaction with progress and 取消; 导出问题行 writes the refused rows with
// their reasons to an .xlsx file to be mended and imported again.
class TfrmCPImport : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmCPImport(QWidget *owner, const ModuleContext &context);
    ~TfrmCPImport() override;

    QString FCategoryID; // the category new products go to when the file names none

    // Reads the file's first sheet and checks its rows; false when it is no spreadsheet (the
    // user has been told why).
    bool openFile(const QString &path);
    void selectSheet(int index);
    // Maps column `column` of the sheet to product field `field` (ProductImportFields; -1:
    // left out) and checks the rows again.
    void setMapping(int column, int field);
    void setUpdateExisting(bool update);
    void setInches(bool inches);

    Q_INVOKABLE void ImportClick();
    Q_INVOKABLE void ExportRefusedClick();
    Q_INVOKABLE void TBCloseClick();

    const ImportSheet &sheet() const { return m_sheet; }
    const ProductImport::Plan &plan() const { return m_plan; }
    const ProductImport::Result &lastResult() const { return m_result; }
    DataGrid *grid() const { return cxGrid1; }
    QTableWidget *mappingTable() const { return MappingTable; }
    QString summary() const;

private:
    void build();
    void readSheet();
    void replan();
    void fillMappingTable();
    bool keepGoing(int done, int total, const QString &what);

    ProductImport m_import;
    std::unique_ptr<SheetReader> m_reader;
    ImportSheet m_sheet;
    QList<int> m_mapping;
    ProductImport::Plan m_plan;
    ProductImport::Result m_result;
    QString m_path;
    QToolBar *ToolBar1;
    QLineEdit *FileName;
    QComboBox *SheetBox;
    QComboBox *ModeBox;
    QCheckBox *CheckBox1;
    QLabel *Summary;
    QTableWidget *MappingTable;
    DataGrid *cxGrid1;
    ImportPreviewRows *m_rows;
    class QProgressDialog *m_progress = nullptr;
};

} // namespace vorn
