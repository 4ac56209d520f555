#pragma once

#include "ProductFields.h"
#include "ProductStore.h"
#include "common/EntryMode.h"
#include "common/LabelRun.h"
#include "common/ModuleWindow.h"

#include <QList>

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
class TfrmSLT;
class WorkingDataset;

// The product archive as a window: a category tree beside a grid of products, search boxes
// above the grid and the thumbnails of the focused product below it. The archive window and
// the archive's query view are two sets of options over this one window: which search boxes
// and columns they have, which buttons they show, how a scanned code is looked up, whether
// priced and unpriced samples are counted, and how an entry dialog's result comes back.
class ProductBrowser : public ModuleWindow
{
    Q_OBJECT
public:
    struct Box
    {
        QString label;
        QString name; // the result column the box filters
        int tag;      // 2: contains every word; 3: the scan box; 0: no filter
    };
    // A column of the grid and the field it shows: a product's field as the catalogue shows
    // it in the window's view, or one of the list's own (选择, 类型).
    struct Column
    {
        const char *name;
        const char *field;
    };
    struct Button
    {
        QString name;
        QString caption;
        int image;
        std::function<void(ProductBrowser *)> click;
        bool shown = true;
        bool editing = false; // hidden while the session is browse-only
    };
    enum class ScanLookup {
        Fetch,           // the product is fetched from the server and listed alone
        NarrowAndLocate, // the fetched rows narrow to it and the tree moves to its category
    };
    enum class EntryResult {
        MirrorRow,       // the grid row takes what the dialog saved
        ReloadAndLocate, // the category is fetched again and the saved product focused
    };
    struct Options
    {
        QString objectName;
        QString caption;
        QString layoutName;
        QList<Button> buttons;
        QList<Box> boxes;
        int boxesPerRow = 5;
        ProductView view = ProductView::Archive;
        QList<Column> columns;
        bool emptyListAtShow = true;    // bound to every column at once; else nothing fetched
        bool countPrices = true;        // priced and unpriced samples after fetches and filters
        bool refreshGoesToFirst = true; // 刷新 reloads the tree and lists its first category
        bool numberSearch = true;       // Enter in the number box fetches by number
        bool headerMenu = true;
        ScanLookup scan = ScanLookup::Fetch;
        EntryResult entryResult = EntryResult::MirrorRow;
    };

    ProductBrowser(QWidget *owner, const ModuleContext &context, Options options);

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
    Q_INVOKABLE void ToolButton5Click();
    Q_INVOKABLE void ToolButton6Click();
    Q_INVOKABLE void Tv1CellClick();
    // Rebuilds the strip of thumbnails for the focused product.
    void ShowThumbnails();
    Q_INVOKABLE void TBCloseClick();

    DataGrid *grid() const { return cxGrid1; }
    DataTree *tree() const { return cxDBTreeList1; }
    WorkingDataset *products() const { return CDS_Main; }
    WorkingDataset *categories() const { return ADOQueryTree; }
    QToolButton *button(const QString &name) const;
    // The strip's slots, one per picture record; a record without a thumbnail leaves a null.
    const QList<TfrmSLT *> &thumbTiles() const { return gThumbTiles; }

protected:
    void closeEvent(QCloseEvent *event) override;
    const Options &options() const { return m_options; }
    ProductStore &store() { return m_store; }
    // What a label run reads and sets in this window: the products, the template box, the
    // copies box and the scan box.
    LabelRunParts labelParts() const;

private:
    void build();
    void buildToolBar();
    void buildSearchPanel();
    void buildGrid();
    void openEntry(EntryMode action);
    void rebuildProducts();
    void showBusy(bool busy);
    void afterFetch();
    void FormClose();
    void clearThumbnails();

    Options m_options;
    ProductStore m_store;
    QToolBar *ToolBar1;
    QList<QToolButton *> m_buttons;
    QComboBox *ComboBox1;
    QWidget *Panel1;
    QLineEdit *CYID;
    QLineEdit *CYNO;
    QLineEdit *Edit1;
    QLabel *Label11 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Panel2;
    QWidget *Panel5;
    QSplitter *cxSplitter1;
    DataTree *cxDBTreeList1;
    QWidget *Panel3;
    DataGrid *cxGrid1;
    QGroupBox *GroupBox1;
    QScrollArea *ScrollBox1;
    QList<TfrmSLT *> gThumbTiles;
    QList<TfrmSLT *> m_spareTiles; // hidden, for the next strip
    Query *ADOQueryTree20;
    WorkingDataset *ADOQueryTree;
    Query *ADOQueryMain;
    WorkingDataset *CDS_Main;
    // While a category's rows are still arriving the window paints but must not go away: a
    // request to close it is carried out once the last row is in.
    bool m_arriving = false;
    bool m_closeWhenArrived = false;
};

} // namespace vorn
