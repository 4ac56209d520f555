#pragma once

#include "ItemDictionaryStore.h"
#include "common/ModuleWindow.h"

#include <memory>

class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace vorn {

class Connection;
class DataGrid;
class GridColumn;
class Query;
class WorkingDataset;

// The item dictionary ("项目维护"): picks one item of a kind from KH_ZDY and maintains the
// items of that kind in place. Every edit is written as soon as the edited cell is committed.
// It works on a connection of its own, opened with the session's connection string.
class TfrmZDYHelp : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmZDYHelp(QWidget *owner, const ModuleContext &context);
    ~TfrmZDYHelp() override;

    // Inputs, set before the dialog is shown.
    QString FItemType;
    QString FItemTitle;
    QString FDefaultNote;
    QString FMainType;
    bool FShowNote = false;
    bool FShowOrderNo = false;
    bool FShowFlag = false;
    bool FViewOnly = false;

    // The list; after OK its current row is the picked item (ZdyName).
    WorkingDataset *ClientDataSet1;

    void LoadItems();

    // Handlers, public so that a host or a test can drive the dialog by name.
    void FormShow() override;
    void ZDYNameChange();
    void ToolButton1Click();
    void TV1CellDblClick();
    void TBAddClick();
    void TBEditClick();
    void TBDelClick();
    void TBCloseClick();
    void V1NamePropertiesEditValueChanged(const QString &text);
    void V1OrderNoPropertiesEditValueChanged(const QString &text);
    void V1NotePropertiesEditValueChanged(const QString &text);
    void V1Column1PropertiesEditValueChanged(const QString &text); // 标志
    void V1HelpTypePropertiesEditValueChanged(const QString &text);

    DataGrid *grid() const { return cxGrid1; }
    Connection *connection() const { return ADOConnection1.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    ItemDictionaryStore::Kind kind() const;
    void saveName(const QString &text);
    void saveColumn(ItemDictionaryStore::Column column, const QString &text);
    void setEditing();
    void focusSearch();
    QString layoutName() const;

    QString m_connectionError; // why the dialog's own connection did not open
    std::unique_ptr<Connection> ADOConnection1;
    ItemDictionaryStore m_store;
    Query *ADOQueryMain;
    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    QToolButton *TBAdd;
    QToolButton *TBDel;
    QToolButton *TBEdit;
    QToolButton *TBClose;
    QWidget *Panel1;
    QLabel *Label1;
    QLineEdit *ZDYName;
    QLabel *Label2;
    DataGrid *cxGrid1;
    GridColumn *V1Code;
    GridColumn *V1OrderNo;
    GridColumn *V1Name;
    GridColumn *V1Note;
    GridColumn *V1ZdyFlag;
    GridColumn *V1HelpType;
};

} // namespace vorn
