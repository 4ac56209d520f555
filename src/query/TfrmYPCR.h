#pragma once

#include "StockStore.h"
#include "common/ModuleWindow.h"

class QDateEdit;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace vorn {

class DataGrid;
class DataSet;
class GridColumn;
class Query;
class WorkingDataset;

// "入库管理": the stock movements of one sample in one direction, stock in ("入库") or out
// ("出库"). Opening it books one new movement at once, which the user completes with a date
// and a quantity in the grid; every cell edit is written at once, and every change of a
// quantity and every delete recomputes the sample's stock quantity on the server. 关闭 removes
// the movement this window booked when it was left without a date; another window's undated
// movement is a booking still being typed elsewhere and stays. A cell written after its
// movement was deleted elsewhere says so and leaves the grid.
class TfrmYPCR : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmYPCR(QWidget *owner, const ModuleContext &context);

    // Inputs, set before anything else.
    QString FSampleID; // CYID of the sample
    QString FMoveType; // "入库" or "出库"

    // The opening sequence short of showing: the sample and direction taken from the product
    // row, the range set to the last seven days up to the server's date, the list loaded, the
    // captions of the direction, and one new movement row for the product booked at once.
    void prepare(const DataSet &product, const QString &moveType);
    // Opens the window modally for the current product row: prepare(), then exec().
    static void openFor(QWidget *owner, const ModuleContext &context, const DataSet &product,
                        const QString &moveType);

    void LoadMovements();
    bool AddMovement();

    // Handlers, public so that a host or a test can drive the window by name.
    void FormShow() override;
    Q_INVOKABLE void TBRafreshClick();
    Q_INVOKABLE void ToolButton2Click();
    void CYNameChange();
    Q_INVOKABLE void TBDelClick();
    Q_INVOKABLE void TBCloseClick();
    void cxGridDBColumn1PropertiesEditValueChanged(const QString &text);
    void cxGridDBColumn5PropertiesEditValueChanged(const QString &text);

    DataGrid *grid() const { return cxGrid2; }
    WorkingDataset *movements() const { return CDS_HZ; }
    QDateEdit *beginDate() const { return begdate; }
    QDateEdit *endDate() const { return Enddate; }
    QToolButton *button(const QString &name) const;

protected:
    void tellCellRefusal(GridColumn *column, const QString &error) override;

private:
    void build();
    void buildGrid();
    void setDefaultRange();
    void rebuildMovements();
    // The movement of the current row was deleted elsewhere: the user is told that nothing
    // was saved, and the row leaves the grid.
    void movementGone(const QString &movementId);

    StockStore m_store;
    QStringList m_booked; // the movements this window booked, for 关闭 to remove when undated
    QToolBar *ToolBar1;
    QToolButton *TBRafresh;
    QToolButton *ToolButton2;
    QToolButton *TBDel;
    QToolButton *TBClose;
    QWidget *Panel1;
    QDateEdit *begdate;
    QDateEdit *Enddate;
    QLineEdit *CYName;
    QLineEdit *CYSpec;
    DataGrid *cxGrid2;
    GridColumn *cxGridDBColumn1;
    GridColumn *cxGridDBColumn3;
    GridColumn *cxGridDBColumn4;
    GridColumn *cxGridDBColumn5;
    GridColumn *cxGridDBColumn6;
    Query *ADOQueryMain;
    Query *ADOQueryTemp;
    WorkingDataset *CDS_HZ;
};

} // namespace vorn
