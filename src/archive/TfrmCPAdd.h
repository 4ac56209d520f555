#pragma once

#include "ProductStore.h"
#include "common/EntryMode.h"
#include "common/ModuleWindow.h"

class QCheckBox;
class QToolBar;
class QToolButton;

namespace vorn {

class DataGrid;
class GridColumn;
class Query;
class WorkingDataset;

// The product entry dialog: one product as one row of an editable grid, units added to widths
// and weights as they are typed, the price per metre worked out, the common name picked from
// the item dictionary, and the product saved in one transaction. Opened for a new product, to
// edit one, or to enter a copy of one as a new product.
class TfrmCPAdd : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmCPAdd(QWidget *owner, const ModuleContext &context);

    // Inputs, set before the dialog is shown.
    QString FKeyCYID;                     // the product to edit or to copy; empty for a new product
    QString FCategoryID;                  // the category a new product is filed under
    EntryMode FOpenMode = EntryMode::Add; // Copy: FKeyCYID's values saved as a new product

    // The entry row; after OK it holds the saved values with CYID and CYType.
    WorkingDataset *CDS_Sub;

    void LoadProduct();
    bool SaveProduct();
    // After a save: the name of the category the product is filed under.
    QString savedCategoryName() const { return m_savedCategoryName; }

    // Handlers, public so that a host or a test can drive the dialog by name.
    void FormShow() override;
    Q_INVOKABLE void ToolButton1Click();
    Q_INVOKABLE void TBCloseClick();
    void CheckBox1Click();
    void v1Column7PropertiesEditValueChanged(const QString &text);
    void v1Column8PropertiesEditValueChanged(const QString &text);
    void v1Column20PropertiesEditValueChanged(const QString &text);
    void v1Column30PropertiesEditValueChanged(const QString &text);
    void v1Column31PropertiesEditValueChanged(const QString &text);
    void v1Column2PropertiesButtonClick();

    DataGrid *grid() const { return cxGrid1; }
    bool inches() const { return FWidthUnit == u"英寸"; }

private:
    void build();
    void addColumns();
    void storeInRow(QStringView field, const QVariant &value);
    void recomputePricePerMetre();
    // Why a width or weight typed into `col` cannot be taken ("nan", too long with its unit,
    // or a price per metre the table cannot hold when `pricing`); empty when it can.
    QString unitCellRefusal(const GridColumn *col, const QString &text, bool width,
                            bool pricing) const;
    QString pricePerMetreRefusal(double price) const;

    ProductStore m_store;
    QString FWidthUnit;
    QString m_savedCategoryName;
    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    QToolButton *TBClose;
    QCheckBox *CheckBox1;
    DataGrid *cxGrid1;
    Query *ADOQueryMain;
};

} // namespace vorn
