#include "TfrmCPManage.h"

#include "TfrmCPAdd.h"
#include "common/CategoryTree.h"
#include "common/GridExport.h"
#include "common/GridLayout.h"
#include "common/PanelFilter.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

const QString &layoutName()
{
    static const QString n = QStringLiteral("样品列表YT");
    return n;
}

const QString &layoutFolder()
{
    static const QString f = QStringLiteral("样品管理");
    return f;
}

// The start-up list: no category has this key, so the list is empty but has every column.
const QString &noCategory()
{
    static const QString k = QStringLiteral("XXXXXXX");
    return k;
}

struct BoxDef
{
    const char *label;
    const char *name; // the result column the box filters
    int tag;
};

// The search boxes in their order on the panel; tag 2 filters by containing every word.
const BoxDef kBoxes[] = {
    {"扫描入口", "CYID", 3},      {"产品编号", "CYNO", 2},     {"中文名称", "CYName", 2},
    {"供应商编号", "DefStr6", 2}, {"门幅", "CYMF", 2},         {"老 编 号", "defstr1", 2},
    {"订单来源", "defnote3", 2},  {"纱    支", "defnote5", 2}, {"中文成分", "CYCF", 2},
    {"成    分", "CYECF", 2},     {"克重", "CYKZ", 2},         {"库位位置", "DefStr2", 2},
    {"供 应 商", "defstr7", 2},   {"份数", "Edit1", 0},
};

struct ColumnDef
{
    const char *name;
    const char *caption;
    const char *field;
    bool hidden;
};

const ColumnDef kColumns[] = {
    {"v1Column19", "选择", "SSel", false},
    {"v1Column12", "类型", "CPName", false},
    {"v1Column15", "库位位置", "DefStr2", false},
    {"v1Column2", "常规品名", "CYName", false},
    {"v1Column1", "产品编号", "CYNo", false},
    {"v1Column4", "坯布规格", "CYSpec", false},
    {"v1Column5", "中文成分", "CYCF", false},
    {"v1Column3", "英文名称", "CYEName", false},
    {"v1Column6", "成分", "CYECF", false},
    {"v1Column8", "克重", "CYKZ", false},
    {"v1Column7", "门幅", "CYMF", false},
    {"v1Column9", "中文颜色", "CYColor", false},
    {"v1Column16", "花型", "CYHX", false},
    {"v1Column42", "英文颜色", "CYColorEng", false},
    {"v1Column11", "备注", "CYNote", false},
    {"v1Column22", "纱支", "defnote5", false},
    {"v1Column14", "图片上传", "TPFlag", false},
    {"v1Column10", "公斤价", "CYPriceKg", true},
    {"v1Column13", "米价", "CYPriceM", true},
    {"v1Column17", "老编号", "defstr1", false},
    {"v1Column18", "密度", "defstr3", false},
    {"v1Column20", "经纬捻度", "defstr4", false},
    {"v1Column21", "数量", "defstr5", false},
    {"v1Column24", "订单来源", "defnote3", false},
    {"v1Column25", "普通来源", "defnote4", false},
    {"v1Column26", "缩率", "price1", false},
    {"v1Column27", "坯布费", "Price2", false},
    {"v1Column28", "染费", "price3", false},
    {"v1Column29", "FOB运费+包装", "price4", false},
    {"v1Column30", "后加工费", "price5", false},
    {"v1Column31", "价格", "price6", false},
    {"v1Column32", "坯布门幅", "PBMF", false},
    {"v1Column33", "坯布克重", "PBKZ", false},
    {"v1Column23", "供应商编号", "DefStr6", false},
    {"v1Column34", "供应商", "DefStr7", false},
    {"v1Column35", "原料组成", "DefStr8", false},
    {"v1Column36", "上机规格", "DefStr9", false},
};

} // namespace

TfrmCPManage::TfrmCPManage(QWidget *owner, const ModuleContext &context)
    : ModuleWindow(owner, context), m_store(context.connection()),
      ADOQueryTree20(new Query(context.connection(), this)), ADOQueryTree(new WorkingDataset(this)),
      ADOQueryMain(new Query(context.connection(), this)), CDS_Main(new WorkingDataset(this))
{
    setObjectName(QStringLiteral("frmCPManage"));
    setWindowTitle(QStringLiteral("产品档案"));
    ADOQueryTree20->setObjectName(QStringLiteral("ADOQueryTree20"));
    ADOQueryTree20->setReadOnly(true);
    ADOQueryTree->setObjectName(QStringLiteral("ADOQueryTree"));
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ADOQueryMain->setReadOnly(true);
    CDS_Main->setObjectName(QStringLiteral("CDS_Main"));
    build();
}

TfrmCPManage::~TfrmCPManage()
{
    // The views go before the datasets they show.
    delete cxGrid1;
    delete cxDBTreeList1;
}

void TfrmCPManage::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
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
    ScrollBox1->setFixedHeight(160);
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

void TfrmCPManage::buildToolBar()
{
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    auto add = [this](const char *name, const char *caption, int image,
                      void (TfrmCPManage::*click)()) {
        return addButton(ToolBar1, QString::fromLatin1(name), QString::fromUtf8(caption), image,
                         [this, click] { (this->*click)(); });
    };
    TBRafresh = add("TBRafresh", "刷新", 9, &TfrmCPManage::TBRafreshClick);
    ToolButton2 = add("ToolButton2", "过滤", 59, &TfrmCPManage::ToolButton2Click);
    TBAdd = add("TBAdd", "新增", 3, &TfrmCPManage::TBAddClick);
    ToolButton7 = add("ToolButton7", "复制", 57, &TfrmCPManage::ToolButton7Click);
    ToolButton3 = add("ToolButton3", "修改", 54, &TfrmCPManage::ToolButton3Click);
    TBDel = add("TBDel", "删除", 17, &TfrmCPManage::TBDelClick);
    ToolButton1 = add("ToolButton1", "导出", 53, &TfrmCPManage::ToolButton1Click);
    ToolButton4 = add("ToolButton4", "标签打印", 12, &TfrmCPManage::ToolButton4Click);
    ToolButton8 = add("ToolButton8", "标签预览", 12, &TfrmCPManage::ToolButton8Click);
    ToolButton5 = add("ToolButton5", "图片上传", 109, &TfrmCPManage::ToolButton5Click);
    ToolButton6 = add("ToolButton6", "图片下载", 104, &TfrmCPManage::ToolButton6Click);
    TBClose = add("TBClose", "关闭", 55, &TfrmCPManage::TBCloseClick);
    FormKit::setButtonVisible(ToolButton6, false);
    ComboBox1 = new QComboBox(ToolBar1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("样品标签"), QStringLiteral("样品标签1")});
    ComboBox1->setCurrentIndex(0);
    ToolBar1->addWidget(ComboBox1);
}

void TfrmCPManage::buildSearchPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    FormKit::paintSkyBlue(Panel1);
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    constexpr int perRow = 5;
    int i = 0;
    for (const BoxDef &def : kBoxes) {
        auto *label = new QLabel(QString::fromUtf8(def.label), Panel1);
        auto *box = new QLineEdit(Panel1);
        box->setObjectName(QString::fromLatin1(def.name));
        box->setProperty("tag", def.tag);
        label->setBuddy(box);
        const int row = i / perRow, col = (i % perRow) * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(box, row, col + 1);
        if (def.tag == 2)
            connect(box, &QLineEdit::textChanged, this, handler([this] { CYNoChange(); }));
        ++i;
    }
    CYID = Panel1->findChild<QLineEdit *>(QStringLiteral("CYID"));
    CYNO = Panel1->findChild<QLineEdit *>(QStringLiteral("CYNO"));
    Edit1 = Panel1->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    if (auto *scanLabel = qobject_cast<QLabel *>(grid->itemAtPosition(0, 0)->widget()))
        scanLabel->setStyleSheet(QStringLiteral("color: red;"));
    Edit1->setMaximumWidth(60);
    connect(CYID, &QLineEdit::returnPressed, this, handler([this] { CYIDKeyPress(); }));
    connect(CYNO, &QLineEdit::returnPressed, this, handler([this] { CYNOKeyPress(); }));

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

void TfrmCPManage::buildGrid()
{
    cxGrid1 = new DataGrid(Panel3);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->view()->setObjectName(QStringLiteral("Tv1"));
    cxGrid1->setDataSet(CDS_Main);
    cxGrid1->setEditable(true);
    cxGrid1->setRowSelect(true);
    cxGrid1->setSelectionStyle(context().styles().SHuangSe);
    cxGrid1->setHeaderStyle(context().styles().Default);
    watchGrid(cxGrid1);
    for (const ColumnDef &def : kColumns) {
        GridColumn *col =
            cxGrid1->addColumn(QString::fromLatin1(def.name), QString::fromLatin1(def.field),
                               QString::fromUtf8(def.caption));
        col->setVisible(!def.hidden);
    }
    cxGrid1->column(QStringLiteral("v1Column19"))->setEditor(GridColumn::Editor::CheckBox);
    cxGrid1->column(QStringLiteral("v1Column19"))->setWidth(40);
    GridColumn *pictures = cxGrid1->column(QStringLiteral("v1Column14"));
    pictures->setEditor(GridColumn::Editor::CheckBox);
    pictures->setReadOnly(true);
    connect(cxGrid1, &DataGrid::keyPressed, this, [this](QKeyEvent *event) {
        const int key = event->key();
        FormKit::guarded([this, key] { Tv1KeyDown(key); });
    });
    connect(cxGrid1, &DataGrid::cellClicked, this, handler([this] { Tv1CellClick(); }));
}

// ---- start-up and fetches ----------------------------------------------------------------

void TfrmCPManage::FormShow()
{
    LoadCategoryTree();
    LoadGridLayout(layoutName(), cxGrid1, layoutFolder());
    if (context().session().readOnly()) {
        for (QToolButton *b : {TBAdd, TBDel, ToolButton3, ToolButton5})
            FormKit::setButtonVisible(b, false);
    }
    // The list starts empty but bound to every column of the products, so that the search
    // boxes work at once.
    ADOQueryMain->setFiltered(false);
    m_store.selectCategory(*ADOQueryMain, noCategory());
    rebuildProducts();
}

void TfrmCPManage::LoadCategoryTree()
{
    OpenCategoryTree(*ADOQueryTree20);
    CreateWorkingDataset(*ADOQueryTree20, *ADOQueryTree);
    FillWorkingDataset(*ADOQueryTree20, *ADOQueryTree);
    ADOQueryTree->first();
    cxDBTreeList1->expandFirstTopLevelOneLevel();
}

void TfrmCPManage::rebuildProducts()
{
    CreateWorkingDataset(*ADOQueryMain, *CDS_Main);
    FillWorkingDataset(*ADOQueryMain, *CDS_Main);
}

void TfrmCPManage::showBusy(bool busy)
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

void TfrmCPManage::LoadCategoryProducts()
{
    showBusy(true);
    ADOQueryMain->beginUpdate();
    try {
        ADOQueryMain->setFiltered(false);
        m_store.selectCategory(*ADOQueryMain, ADOQueryTree->fieldText(u"CPID"));
    } catch (...) {
        ADOQueryMain->endUpdate();
        showBusy(false);
        throw;
    }
    ADOQueryMain->endUpdate();
    rebuildProducts();
    showBusy(false);
}

void TfrmCPManage::UpdatePriceCounts()
{
    int priced = 0, unpriced = 0;
    CDS_Main->beginUpdate();
    const int col = CDS_Main->fieldIndex(u"CYPriceKg");
    const int rows = CDS_Main->recordCount();
    for (int row = 0; row < rows; ++row) {
        // Only a price of 0 counts as unpriced; an empty one counts as priced.
        if (col >= 0 && !CDS_Main->isNull(row, col) && CDS_Main->value(row, col).toDouble() == 0.0)
            ++unpriced;
        else
            ++priced;
    }
    CDS_Main->last();
    CDS_Main->endUpdate();
    Label11->setText(QStringLiteral("定价样品数量:") + QString::number(priced));
    Label12->setText(QStringLiteral("未定价样品数量:") + QString::number(unpriced));
}

void TfrmCPManage::cxDBTreeList1DblClick()
{
    LoadCategoryProducts();
    UpdatePriceCounts();
}

void TfrmCPManage::TBRafreshClick()
{
    LoadCategoryTree();
    LoadCategoryProducts();
    UpdatePriceCounts();
}

void TfrmCPManage::ToolButton2Click()
{
    if (!ADOQueryMain->isOpen())
        return;
    QString filter;
    BuildPanelFilter(Panel1, 1, 2, filter);
    ApplyDatasetFilter(*ADOQueryMain, filter);
    rebuildProducts();
    UpdatePriceCounts();
}

void TfrmCPManage::CYNoChange()
{
    ToolButton2Click();
}

void TfrmCPManage::CYIDKeyPress()
{
    const QString code = CYID->text().trimmed();
    if (code.isEmpty())
        return;
    ADOQueryMain->setFiltered(false);
    m_store.selectScanned(*ADOQueryMain, code);
    rebuildProducts();
    CYID->clear();
}

void TfrmCPManage::CYNOKeyPress()
{
    const QString number = CYNO->text().trimmed();
    // Shorter numbers are left to the filter, which has narrowed the list already.
    if (number.size() < 4)
        return;
    ADOQueryMain->setFiltered(false);
    m_store.selectByNumber(*ADOQueryMain, number);
    rebuildProducts();
    CYID->clear();
    UpdatePriceCounts();
}

// ---- add, copy, edit, delete -------------------------------------------------------------

void TfrmCPManage::openEntry(EntryAction action)
{
    TfrmCPAdd entry(this, context());
    entry.FOpenMode = action == EntryAction::Copy ? 1 : 0;
    entry.FKeyCYID =
        action == EntryAction::Add ? QString() : CDS_Main->fieldText(u"CYID").trimmed();
    entry.FCategoryID = ADOQueryTree->fieldText(u"CPID").trimmed();
    if (entry.exec() != QDialog::Accepted)
        return;
    // The grid row mirrors what was saved; nothing is fetched.
    const bool edit = action == EntryAction::Edit && !CDS_Main->isEmpty();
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

void TfrmCPManage::TBAddClick()
{
    openEntry(EntryAction::Add);
}

void TfrmCPManage::ToolButton7Click()
{
    openEntry(EntryAction::Copy);
}

void TfrmCPManage::ToolButton3Click()
{
    openEntry(EntryAction::Edit);
}

void TfrmCPManage::TBDelClick()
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

void TfrmCPManage::Tv1KeyDown(int key)
{
    // The Delete key is the delete button: not where the button is hidden for browsing only.
    if (key == Qt::Key_Delete && !context().session().readOnly())
        TBDelClick();
}

void TfrmCPManage::ToolButton1Click()
{
    if (!CDS_Main->isEmpty())
        ExportGridToXls(QStringLiteral("样品档案"), cxGrid1);
}

// ---- labels and pictures -----------------------------------------------------------------

void TfrmCPManage::ToolButton4Click() {}

void TfrmCPManage::ToolButton8Click() {}

void TfrmCPManage::ToolButton5Click() {}

void TfrmCPManage::ToolButton6Click() {}

void TfrmCPManage::Tv1CellClick() {}

// ---- closing -----------------------------------------------------------------------------

void TfrmCPManage::TBCloseClick()
{
    SaveGridLayout(layoutName(), cxGrid1, layoutFolder());
    close();
}

void TfrmCPManage::FormClose() {}

void TfrmCPManage::closeEvent(QCloseEvent *event)
{
    FormKit::guarded([this] { FormClose(); });
    ModuleWindow::closeEvent(event);
}

} // namespace vorn
