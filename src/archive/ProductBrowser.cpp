#include "ProductBrowser.h"

#include "PictureDownload.h"
#include "PictureStore.h"
#include "PictureUpload.h"
#include "ProductGridColumns.h"
#include "TfrmCPAdd.h"
#include "TfrmFileUp.h"
#include "TfrmSLT.h"
#include "common/CategoryTree.h"
#include "common/GridExport.h"
#include "common/GridLayout.h"
#include "common/PanelFilter.h"
#include "common/QrPicture.h"
#include "common/WorkingDataset.h"
#include "platform/db/FilterText.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace vorn {

namespace {

// Tiles stand 165 pixels apart: 161 wide with a small gap.
constexpr int kTileStep = 165;

// The start-up list: no category has this key, so the list is empty but has every column.
const QString &noCategory()
{
    static const QString k = QStringLiteral("XXXXXXX");
    return k;
}

} // namespace

ProductBrowser::ProductBrowser(QWidget *owner, const ModuleContext &context, Options options)
    : ModuleWindow(owner, context), m_options(std::move(options)), m_store(context.connection()),
      ADOQueryTree20(new Query(context.connection(), this)), ADOQueryTree(new WorkingDataset(this)),
      ADOQueryMain(new Query(context.connection(), this)), CDS_Main(new WorkingDataset(this))
{
    setObjectName(m_options.objectName);
    setWindowTitle(m_options.caption);
    ADOQueryTree20->setObjectName(QStringLiteral("ADOQueryTree20"));
    ADOQueryTree20->setReadOnly(true);
    ADOQueryTree->setObjectName(QStringLiteral("ADOQueryTree"));
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ADOQueryMain->setReadOnly(true);
    CDS_Main->setObjectName(QStringLiteral("CDS_Main"));
    build();
}

void ProductBrowser::build()
{
    QVBoxLayout *layout = FormKit::stackLayout(this);
    buildToolBar();
    layout->addWidget(ToolBar1);
    buildSearchPanel();
    layout->addWidget(Panel1);

    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    Panel5 = new QWidget(cxSplitter1);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *treeBox = new QVBoxLayout(Panel5);
    treeBox->setContentsMargins(0, 0, 0, 0);
    cxDBTreeList1 = new DataTree(Panel5);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setDataSet(ADOQueryTree, QStringLiteral("CPID"), QStringLiteral("CPParent"),
                              QStringLiteral("CPName"), QStringLiteral("-1"));
    cxDBTreeList1->setSelectionStyle(context().styles().Red);
    connect(cxDBTreeList1, &QAbstractItemView::doubleClicked, this,
            handler([this] { cxDBTreeList1DblClick(); }));
    treeBox->addWidget(cxDBTreeList1);

    Panel3 = new QWidget(cxSplitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *right = new QVBoxLayout(Panel3);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    buildGrid();
    right->addWidget(cxGrid1, 1);
    GroupBox1 = new QGroupBox(QStringLiteral("样品缩略图（双击图片查看原图）"), Panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *strip = new QVBoxLayout(GroupBox1);
    strip->setContentsMargins(2, 2, 2, 2);
    ScrollBox1 = new QScrollArea(GroupBox1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setFixedHeight(TfrmSLT::kHeight + 22);
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("ThumbnailCanvas"));
    canvas->resize(0, TfrmSLT::kHeight);
    ScrollBox1->setWidget(canvas);
    strip->addWidget(ScrollBox1);
    right->addWidget(GroupBox1);

    cxSplitter1->addWidget(Panel5);
    cxSplitter1->addWidget(Panel3);
    cxSplitter1->setStretchFactor(0, 0);
    cxSplitter1->setStretchFactor(1, 1);
    cxSplitter1->setSizes({220, 1060});
    layout->addWidget(cxSplitter1, 1);

    Panel2 = new QLabel(QStringLiteral("正在查询数据，请稍后。。。"), this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; "
                                         "background: white; border: 1px solid gray; }"));
    Panel2->resize(320, 48);
    Panel2->hide();
    resize(1280, 760);
}

void ProductBrowser::buildToolBar()
{
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    for (const Button &b : m_options.buttons) {
        auto click = b.click;
        QToolButton *button =
            addButton(ToolBar1, b.name, b.caption, b.image, [this, click] { click(this); });
        FormKit::setButtonVisible(button, b.shown);
        m_buttons << button;
    }
    ComboBox1 = new QComboBox(ToolBar1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("样品标签"), QStringLiteral("样品标签1")});
    ComboBox1->setCurrentIndex(0);
    ToolBar1->addWidget(ComboBox1);
}

QToolButton *ProductBrowser::button(const QString &name) const
{
    for (QToolButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void ProductBrowser::buildSearchPanel()
{
    Panel1 = FormKit::createPanel(this, QStringLiteral("Panel1"));
    QGridLayout *grid = FormKit::panelGrid(Panel1);
    const int perRow = m_options.boxesPerRow;
    int i = 0;
    for (const Box &def : m_options.boxes) {
        auto *box = new QLineEdit(Panel1);
        box->setObjectName(def.name);
        box->setProperty("tag", def.tag);
        // The scan box's label is red.
        FormKit::placeLabelled(grid, def.label, box, i / perRow, i % perRow,
                               def.tag == 3 ? QStringLiteral("color: red;") : QString());
        if (def.tag == 2)
            connect(box, &QLineEdit::textChanged, this, handler([this] { CYNoChange(); }));
        ++i;
    }
    CYID = Panel1->findChild<QLineEdit *>(QStringLiteral("CYID"));
    CYNO = Panel1->findChild<QLineEdit *>(QStringLiteral("CYNO"));
    Edit1 = Panel1->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(60);
    connect(CYID, &QLineEdit::returnPressed, this, handler([this] { CYIDKeyPress(); }));
    connect(CYNO, &QLineEdit::returnPressed, this, handler([this] { CYNOKeyPress(); }));
    if (!m_options.countPrices) {
        grid->setColumnStretch(perRow * 2, 1);
        return;
    }

    Label11 = new QLabel(Panel1);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    Label12 = new QLabel(Panel1);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    const int countsRow = (i - 1) / perRow;
    const int countsCol = ((i - 1) % perRow) * 2 + 2;
    auto *counts = new QHBoxLayout;
    counts->addWidget(Label11);
    counts->addSpacing(16);
    counts->addWidget(Label12);
    counts->addStretch(1);
    grid->addLayout(counts, countsRow, countsCol, 1, perRow * 2 - countsCol);
}

void ProductBrowser::buildGrid()
{
    cxGrid1 = createGrid(Panel3, QStringLiteral("cxGrid1"), QStringLiteral("Tv1"), CDS_Main,
                         GridUse::Ticks);
    cxGrid1->setSelectionStyle(context().styles().SHuangSe);
    cxGrid1->setHeaderMenuEnabled(m_options.headerMenu);
    for (const Column &def : m_options.columns) {
        const QString name = QString::fromLatin1(def.name), field = QString::fromLatin1(def.field);
        if (ProductFields::find(field))
            addProductColumn(cxGrid1, m_options.view, name, field);
        else if (field == u"SSel")
            cxGrid1->addColumn(name, field, QStringLiteral("选择"));
        else
            cxGrid1->addColumn(name, field, QStringLiteral("类型"));
    }
    GridColumn *ticks = cxGrid1->column(QStringLiteral("SSel"));
    ticks->setEditor(GridColumn::Editor::CheckBox);
    ticks->setWidth(40);
    GridColumn *pictures = cxGrid1->column(QStringLiteral("TPFlag"));
    pictures->setEditor(GridColumn::Editor::CheckBox);
    pictures->setReadOnly(true);
    connect(cxGrid1, &DataGrid::keyPressed, this, [this](QKeyEvent *event) {
        const int key = event->key();
        FormKit::guarded([this, key] { Tv1KeyDown(key); });
    });
    connect(cxGrid1, &DataGrid::cellClicked, this, handler([this] { Tv1CellClick(); }));
}

// ---- start-up and fetches ----------------------------------------------------------------

void ProductBrowser::FormShow()
{
    LoadCategoryTree();
    LoadGridLayout(m_options.layoutName, cxGrid1, SampleLayoutFolder());
    if (context().session().readOnly()) {
        for (int i = 0; i < m_options.buttons.size(); ++i)
            if (m_options.buttons[i].editing)
                FormKit::setButtonVisible(m_buttons[i], false);
    }
    if (m_options.emptyListAtShow) {
        // The list starts empty but bound to every column of the products, so that the
        // search boxes work at once.
        ADOQueryMain->setFiltered(false);
        m_store.selectCategory(*ADOQueryMain, noCategory());
        rebuildProducts();
    }
}

void ProductBrowser::LoadCategoryTree()
{
    OpenCategoryTree(*ADOQueryTree20);
    CreateWorkingDataset(*ADOQueryTree20, *ADOQueryTree);
    FillWorkingDataset(*ADOQueryTree20, *ADOQueryTree);
    ADOQueryTree->first();
    cxDBTreeList1->expandFirstTopLevelOneLevel();
}

void ProductBrowser::rebuildProducts()
{
    CreateWorkingDataset(*ADOQueryMain, *CDS_Main);
    FillWorkingDataset(*ADOQueryMain, *CDS_Main);
}

void ProductBrowser::showBusy(bool busy)
{
    if (busy) {
        Panel2->move((width() - Panel2->width()) / 2, (height() - Panel2->height()) / 2);
        Panel2->raise();
        Panel2->show();
        Panel2->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        Panel2->hide();
    }
}

void ProductBrowser::LoadCategoryProducts()
{
    showBusy(true);
    ADOQueryMain->beginUpdate();
    // A large category comes from a server for seconds: the rows that have arrived are listed
    // while the rest is still coming. The window paints them under the busy notice and takes
    // no input until the last row.
    std::optional<FieldList> portionFields;
    ADOQueryMain->setPortionHandler([this, &portionFields](int) {
        if (!portionFields)
            portionFields = ADOQueryMain->fields();
        rebuildProducts();
        m_arriving = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    const auto noPortions = qScopeGuard([this] {
        ADOQueryMain->setPortionHandler({});
        m_arriving = false;
        if (std::exchange(m_closeWhenArrived, false))
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    try {
        ADOQueryMain->setFiltered(false);
        m_store.selectCategory(*ADOQueryMain, ADOQueryTree->fieldText(u"CPID"));
    } catch (...) {
        ADOQueryMain->endUpdate();
        if (portionFields) // the failed fetch closed the query: its rows leave the list too
            CDS_Main->defineFrom(*portionFields);
        showBusy(false);
        throw;
    }
    ADOQueryMain->endUpdate();
    rebuildProducts();
    showBusy(false);
}

// After a fetch or a filter the archive counts its samples (which leaves it on the last row);
// the query view does not count and stays on the first row.
void ProductBrowser::afterFetch()
{
    if (m_options.countPrices)
        UpdatePriceCounts();
}

void ProductBrowser::UpdatePriceCounts()
{
    // The rows are read in place, so the grid is not suspended around the count: suspending
    // it resets the grid's model, which lays out every row again after each keystroke.
    int priced = 0, unpriced = 0;
    const int col = CDS_Main->fieldIndex(u"CYPriceKg");
    const int rows = CDS_Main->recordCount();
    for (int row = 0; row < rows; ++row) {
        // Only a price of 0 counts as unpriced; an empty one counts as priced.
        if (col >= 0 && !CDS_Main->isNull(row, col) && CDS_Main->number(row, col) == 0.0)
            ++unpriced;
        else
            ++priced;
    }
    CDS_Main->last();
    Label11->setText(QStringLiteral("定价样品数量:") + QString::number(priced));
    Label12->setText(QStringLiteral("未定价样品数量:") + QString::number(unpriced));
}

void ProductBrowser::cxDBTreeList1DblClick()
{
    LoadCategoryProducts();
    afterFetch();
}

void ProductBrowser::TBRafreshClick()
{
    if (m_options.refreshGoesToFirst)
        LoadCategoryTree();
    LoadCategoryProducts();
    afterFetch();
}

void ProductBrowser::ToolButton2Click()
{
    if (!FilterByPanel(*ADOQueryMain, Panel1))
        return;
    rebuildProducts();
    afterFetch();
}

void ProductBrowser::CYNoChange()
{
    ToolButton2Click();
}

void ProductBrowser::CYIDKeyPress()
{
    const QString code = CYID->text().trimmed();
    if (m_options.scan == ScanLookup::NarrowAndLocate) {
        // The scanned product among the rows fetched for the focused category; the tree goes
        // to the product's own category, where 刷新 or a double-click lists it.
        const QString category = m_store.categoryOf(code);
        if (code.isEmpty())
            return;
        if (ADOQueryMain->isOpen()) {
            ApplyDatasetFilter(*ADOQueryMain,
                               FilterText::allOf().equals(QStringLiteral("CYID"), code).text());
            rebuildProducts();
        }
        CYID->clear();
        if (!category.isEmpty())
            ADOQueryTree->locate(u"CPID", category);
        return;
    }
    if (code.isEmpty())
        return;
    ADOQueryMain->setFiltered(false);
    m_store.selectScanned(*ADOQueryMain, code);
    rebuildProducts();
    CYID->clear();
}

void ProductBrowser::CYNOKeyPress()
{
    const QString number = CYNO->text().trimmed();
    // Shorter numbers are left to the filter, which has narrowed the list already.
    if (!m_options.numberSearch || number.size() < 4)
        return;
    ADOQueryMain->setFiltered(false);
    m_store.selectByNumber(*ADOQueryMain, number);
    rebuildProducts();
    CYID->clear();
    UpdatePriceCounts();
}

// ---- add, copy, edit, delete -------------------------------------------------------------

void ProductBrowser::openEntry(EntryMode action)
{
    TfrmCPAdd entry(this, context());
    entry.FOpenMode = action;
    entry.FKeyCYID = action == EntryMode::Add ? QString() : CDS_Main->fieldText(u"CYID").trimmed();
    entry.FCategoryID = ADOQueryTree->fieldText(u"CPID").trimmed();
    if (entry.exec() != QDialog::Accepted)
        return;
    if (m_options.entryResult == EntryResult::ReloadAndLocate) {
        LoadCategoryProducts();
        if (action != EntryMode::Add)
            CDS_Main->locate(u"CYID", entry.FKeyCYID);
        return;
    }
    // The grid row mirrors what was saved; nothing is fetched.
    const bool edit = action == EntryMode::Edit && !CDS_Main->isEmpty();
    if (edit)
        CDS_Main->edit();
    else
        CDS_Main->append();
    for (const GridColumn *column : entry.grid()->columns()) {
        const QString field = column->fieldName().trimmed();
        if (!field.isEmpty() && CDS_Main->hasField(field))
            CDS_Main->setFieldValue(field, entry.CDS_Sub->fieldValue(field));
    }
    CDS_Main->setFieldValue(u"CPName", entry.savedCategoryName());
    CDS_Main->setFieldValue(u"CYID", entry.CDS_Sub->fieldValue(u"CYID"));
    CDS_Main->setFieldValue(u"CYType", entry.CDS_Sub->fieldValue(u"CYType"));
    CDS_Main->post();
}

void ProductBrowser::TBAddClick()
{
    openEntry(EntryMode::Add);
}

void ProductBrowser::ToolButton7Click()
{
    openEntry(EntryMode::Copy);
}

void ProductBrowser::ToolButton3Click()
{
    openEntry(EntryMode::Edit);
}

void ProductBrowser::TBDelClick()
{
    if (CDS_Main->isEmpty())
        return;
    if (ask(QStringLiteral("确定要删除数据吗？")) != MsgAnswer::Yes)
        return;
    const QString id = CDS_Main->fieldText(u"CYID").trimmed();
    if (!id.isEmpty() && m_store.remove(id) == ProductStore::DeleteResult::Referenced) {
        tell(QStringLiteral("已经有拿样或出入库记录不能删除！"));
        return;
    }
    CDS_Main->deleteRow();
}

void ProductBrowser::Tv1KeyDown(int key)
{
    // The Delete key is the delete button: not where the button is hidden for browsing only.
    if (key == Qt::Key_Delete && !context().session().readOnly())
        TBDelClick();
}

void ProductBrowser::ToolButton1Click()
{
    if (!CDS_Main->isEmpty())
        ExportGridToXls(QStringLiteral("样品档案"), cxGrid1);
}

// ---- labels and pictures -----------------------------------------------------------------

LabelRunParts ProductBrowser::labelParts() const
{
    LabelRunParts parts;
    parts.rows = CDS_Main;
    parts.programFolder = context().settings().programFolder;
    parts.templateName = ComboBox1->currentText();
    parts.copies = Edit1;
    parts.scanBox = CYID;
    return parts;
}

void ProductBrowser::ToolButton5Click()
{
    if (CDS_Main->isEmpty())
        return;
    TfrmFileUp dialog(this, context());
    dialog.Code->setText(CDS_Main->fieldText(u"CYNO").trimmed());
    dialog.FSampleID = CDS_Main->fieldText(u"CYID").trimmed();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list is fetched again so that the product's picture tick is current.
    LoadCategoryProducts();
    CDS_Main->locate(u"CYID", dialog.FSampleID);
}

void ProductBrowser::ToolButton6Click()
{
    if (CDS_Main->isEmpty())
        return;
    OpenFirstProductPicture(context(), CDS_Main->fieldText(u"CYNO"));
}

void ProductBrowser::Tv1CellClick()
{
    // Only a click rebuilds the strip: moving through the rows by keyboard stays quick.
    if (!CDS_Main->isEmpty())
        ShowThumbnails();
}

void ProductBrowser::clearThumbnails()
{
    // Tiles are kept hidden for the next product: clicking through the products makes new
    // tiles only when one has more pictures than any before.
    for (TfrmSLT *tile : std::as_const(gThumbTiles)) {
        if (tile) {
            tile->hide();
            m_spareTiles.append(tile);
        }
    }
    gThumbTiles.clear();
    if (QWidget *canvas = ScrollBox1->widget())
        canvas->resize(0, TfrmSLT::kHeight);
}

void ProductBrowser::ShowThumbnails()
{
    if (CDS_Main->isEmpty()) {
        clearThumbnails();
        return;
    }
    const QList<PictureStore::Thumbnail> thumbs =
        PictureStore(context().connection()).thumbnails(CDS_Main->fieldText(u"CYID"));
    // The tiles on show take the new product's pictures in their order, then the hidden ones;
    // each decodes into the pixels it already holds. A tile stays shown from one product to
    // the next (hiding and showing it again would repaint the strip twice), and the memory
    // of the pictures is neither freed nor taken anew on a click.
    QList<TfrmSLT *> pool;
    pool.reserve(gThumbTiles.size() + m_spareTiles.size());
    for (TfrmSLT *tile : std::as_const(gThumbTiles))
        if (tile)
            pool.append(tile);
    pool.append(m_spareTiles);
    m_spareTiles.clear();
    gThumbTiles.clear();
    gThumbTiles.reserve(thumbs.size());

    QWidget *canvas = ScrollBox1->widget();
    canvas->resize(int(thumbs.size()) * kTileStep, TfrmSLT::kHeight);
    const QString address = context().session().fileServerAddress;
    qsizetype used = 0;
    for (int i = 0; i < thumbs.size(); ++i) {
        const PictureStore::Thumbnail &t = thumbs.at(i);
        if (t.jpeg.trimmed().isEmpty()) {
            gThumbTiles.append(nullptr); // a gap in the strip
            continue;
        }
        TfrmSLT *tile = used < pool.size() ? pool.at(used++) : new TfrmSLT(canvas);
        tile->setObjectName(t.pictureId);
        tile->move(kTileStep * i, 0);
        // A thumbnail that cannot be decoded shows as an empty tile; the strip goes on.
        tile->ShowStoredPicture(t.pictureId, t.fileName, t.jpeg);
        tile->setOpener(
            [this, address](const QString &name) { OpenProductPicture(context(), name, address); });
        tile->show();
        gThumbTiles.append(tile);
    }
    for (; used < pool.size(); ++used) {
        pool.at(used)->hide();
        m_spareTiles.append(pool.at(used));
    }
}

// ---- closing -----------------------------------------------------------------------------

void ProductBrowser::TBCloseClick()
{
    SaveGridLayout(m_options.layoutName, cxGrid1, SampleLayoutFolder());
    // Full-size pictures fetched while the window was open are removed with it.
    ProductPictureCache(context()).remove();
    close();
}

void ProductBrowser::FormClose()
{
    clearThumbnails();
    qDeleteAll(m_spareTiles);
    m_spareTiles.clear();
}

void ProductBrowser::closeEvent(QCloseEvent *event)
{
    if (m_arriving) {
        m_closeWhenArrived = true;
        event->ignore();
        return;
    }
    FormKit::guarded([this] { FormClose(); });
    ModuleWindow::closeEvent(event);
}

} // namespace vorn
