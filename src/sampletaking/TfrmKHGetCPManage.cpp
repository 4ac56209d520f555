/*
 * The list of sample-taking lines: it fetches lines into ADOQueryMain by date range or by document
 * number, copies them into CDS_Main for the grid, and narrows them with the search panel. Add,
 * edit and copy open TfrmKHGetCPAdd modally for the focused line's document and refetch the date
 * range when it is accepted. Labels, sheets and letter paper go through previewReport with a
 * template found under the program folder. The grid's layout is loaded on show and saved on close,
 * when cached pictures are also removed.
 */
#include "TfrmKHGetCPManage.h"

#include "TfrmKHGetCPAdd.h"
#include "archive/PictureDownload.h"
#include "archive/ProductGridColumns.h"
#include "archive/TfrmFileUp.h"
#include "common/FailureMessages.h"
#include "common/GridExport.h"
#include "common/GridLayout.h"
#include "common/LabelRun.h"
#include "common/PanelFilter.h"
#include "common/QrPicture.h"
#include "common/ReportSheet.h"
#include "common/SerialNumbers.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The name under which the grid layout is loaded in FormShow and saved in TBCloseClick; being a
// function-local static, it is built once on first use.
const QString &layoutName()
{
    static const QString n = QStringLiteral("客户拿样");
    return n;
}

// One grid column: its object name, the dataset field it shows, and a caption that buildGrid uses
// only for fields ProductFields does not know.
struct ColumnDef
{
    const char *name;
    const char *field;
    const char *caption = ""; // the line's own columns; empty: the header shows the field's name
};

// The document and its line around the product's description as the catalogue shows it.
const ColumnDef kColumns[] = {
    {"v1Column1", "CKNO", "拿样编号"},
    {"v1Column2", "KHName", "客户"},
    {"v1Column3", "CKYwy", "业务员"},
    {"v1Column4", "CKDate", "拿样时间"},
    {"v1Column5", "CPName", "样品类别"},
    {"v1Column6", "CYNo"},
    {"v1Column7", "CYName"},
    {"v1Column8", "CYEName"},
    {"v1Column9", "CYSpec"},
    {"v1Column10", "CYCF"},
    {"v1Column11", "CYECF"},
    {"v1Column12", "CYMF"},
    {"v1Column13", "CYKZ"},
    {"v1Column14", "CYColor"},
    {"v1Column15", "CYColorEng"},
    {"v1Column16", "RMBPrice", "人民币价格"},
    {"v1Column17", "USDPrice", "美金价格"},
    {"v1Column18", "HuiLv", "汇率"},
    {"v1Column19", "LiRunLv", "系数"},
    {"v1Column20", "CIF"},
    {"v1Column21", "CKNote", "备注"},
};

} // namespace

// All five query and dataset objects share the context's connection and are children of the
// window; only ADOQueryCmd is left writable. build() runs last so that the grid can bind to
// CDS_Main.
TfrmKHGetCPManage::TfrmKHGetCPManage(QWidget *owner, const ModuleContext &context)
    : ModuleWindow(owner, context), m_store(context.connection()),
      ADOQueryMain(new Query(context.connection(), this)), CDS_Main(new WorkingDataset(this)),
      ADOQueryTemp(new Query(context.connection(), this)),
      ADOQueryCmd(new Query(context.connection(), this)),
      ADOQueryPrint(new Query(context.connection(), this))
{
    setObjectName(QStringLiteral("frmKHGetCPManage"));
    setWindowTitle(QStringLiteral("拿样列表"));
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ADOQueryMain->setReadOnly(true);
    CDS_Main->setObjectName(QStringLiteral("CDS_Main"));
    ADOQueryTemp->setObjectName(QStringLiteral("ADOQueryTemp"));
    ADOQueryTemp->setReadOnly(true);
    ADOQueryCmd->setObjectName(QStringLiteral("ADOQueryCmd"));
    ADOQueryPrint->setObjectName(QStringLiteral("ADOQueryPrint"));
    ADOQueryPrint->setReadOnly(true);
    build();
}

// Toolbar, search panel and grid are stacked top to bottom; the grid's stretch of 1 gives it all
// extra height.
void TfrmKHGetCPManage::build()
{
    QVBoxLayout *layout = FormKit::stackLayout(this);
    buildToolBar();
    layout->addWidget(ToolBar1);
    buildSearchPanel();
    layout->addWidget(Panel1);
    buildGrid();
    layout->addWidget(cxGrid1, 1);
    resize(1280, 760);
}

void TfrmKHGetCPManage::buildToolBar()
{
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    // One toolbar button: object name, caption, picture and the handler it calls through a member
    // pointer.
    struct ButtonDef
    {
        const char *name;
        const char *caption;
        int image;
        void (TfrmKHGetCPManage::*click)();
    };
    using W = TfrmKHGetCPManage;
    const ButtonDef buttons[] = {
        {"TBRafresh", "刷新", Picture::Refresh, &W::TBRafreshClick},
        {"ToolButton2", "过滤", Picture::Filter, &W::ToolButton2Click},
        {"TBAdd", "新增", Picture::Add, &W::TBAddClick},
        {"ToolButton3", "修改", Picture::Edit, &W::ToolButton3Click},
        {"ToolButton9", "复制", Picture::Copy, &W::ToolButton9Click},
        {"TBDel", "删除", Picture::Delete, &W::TBDelClick},
        {"ToolButton1", "导出", Picture::Export, &W::ToolButton1Click},
        {"ToolButton4", "标签打印", Picture::Print, &W::ToolButton4Click},
        {"ToolButton7", "打印拿样清单", Picture::Print, &W::ToolButton7Click},
        {"ToolButton10", "打印拿样清单(无单价)", Picture::Print, &W::ToolButton10Click},
        {"ToolButton8", "空白信笺纸", Picture::Print, &W::ToolButton8Click},
        {"ToolButton5", "图片上传", Picture::Upload, &W::ToolButton5Click},
        {"ToolButton6", "图片下载", Picture::Download, &W::ToolButton6Click},
        {"TBClose", "关闭", Picture::Close, &W::TBCloseClick},
    };
    // The member pointer is copied out of the table, so the lambda does not refer to the local
    // array after buildToolBar returns. m_buttons keeps the buttons in table order for button().
    for (const ButtonDef &b : buttons) {
        auto click = b.click;
        m_buttons << addButton(ToolBar1, QString::fromLatin1(b.name), QString::fromUtf8(b.caption),
                               b.image, [this, click] { (this->*click)(); });
    }
    // The picture buttons are shown only where the settings ask for them; uploading is an
    // edit and never shows while the session is browse-only.
    const bool pictures = context().settings().showSampleTakingPictureButtons;
    // Upload needs both conditions: with pictures on and a browse-only session, ToolButton5 is
    // hidden while ToolButton6 still shows.
    FormKit::setButtonVisible(button(QStringLiteral("ToolButton5")),
                              pictures && !context().session().readOnly());
    FormKit::setButtonVisible(button(QStringLiteral("ToolButton6")), pictures);
}

// Linear search of m_buttons by object name; a name not in the button table gives null.
QToolButton *TfrmKHGetCPManage::button(const QString &name) const
{
    for (QToolButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TfrmKHGetCPManage::buildSearchPanel()
{
    Panel1 = FormKit::createPanel(this, QStringLiteral("Panel1"));
    QGridLayout *grid = FormKit::panelGrid(Panel1);
    auto date = [this](const char *name) {
        auto *box = new QDateEdit(Panel1);
        box->setObjectName(QString::fromLatin1(name));
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        return box;
    };
    // Every box filters the result column of its own name by containing each word.
    auto edit = [this](const char *name) {
        auto *box = new QLineEdit(Panel1);
        box->setObjectName(QString::fromLatin1(name));
        box->setProperty("tag", 2);
        return box;
    };
    auto place = [grid](const QString &caption, QWidget *box, int row, int pair,
                        const QString &style = QString()) {
        FormKit::placeLabelled(grid, caption, box, row, pair, style);
    };
    BegDate = date("BegDate");
    EndDate = date("EndDate");
    CYNo = edit("CYNo");
    CYSpec = edit("CYSpec");
    CYName = edit("CYName");
    CYEName = edit("CYEName");
    KHName = edit("KHName");
    CKNO = edit("CKNO");
    // EndDate is added straight into the grid beneath BegDate, so it gets no label of its own.
    place(QStringLiteral("拿样日期"), BegDate, 0, 0);
    grid->addWidget(EndDate, 1, 1);
    place(QStringLiteral("产品编号"), CYNo, 0, 1);
    place(QStringLiteral("规    格"), CYSpec, 1, 1);
    place(QStringLiteral("中文名称"), CYName, 0, 2);
    place(QStringLiteral("英文名称"), CYEName, 1, 2);
    place(QStringLiteral("客    户"), KHName, 0, 3);
    place(QStringLiteral("拿样编号"), CKNO, 1, 3,
          QStringLiteral("color: blue; font-weight: bold;"));
    // The product picture spans both panel rows at column 8; stretching column 9 sends the panel's
    // spare width to the right of it.
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(192, 159);
    Image2->setAlignment(Qt::AlignCenter);
    grid->addWidget(Image2, 0, 8, 2, 1);
    grid->setColumnStretch(9, 1);

    // These five boxes refilter on every keystroke; CKNO is not among them and fetches a document
    // only when Enter is pressed.
    for (QLineEdit *box : {CYNo, CYSpec, CYName, CYEName, KHName})
        connect(box, &QLineEdit::textChanged, this, handler([this] { ToolButton2Click(); }));
    connect(CKNO, &QLineEdit::returnPressed, this, handler([this] { CKNOKeyPress(); }));
    connect(CYNo, &QLineEdit::returnPressed, this, handler([this] { CYNoKeyPress(); }));
}

void TfrmKHGetCPManage::buildGrid()
{
    cxGrid1 =
        createGrid(this, QStringLiteral("cxGrid1"), QStringLiteral("Tv1"), CDS_Main, GridUse::List);
    cxGrid1->setHeadersCentered(true);
    // Product fields get their column from the product column set, with the catalogue's settings;
    // other fields get a plain column with the table's caption.
    for (const ColumnDef &def : kColumns) {
        const QString name = QString::fromLatin1(def.name), field = QString::fromLatin1(def.field);
        if (ProductFields::find(field))
            addProductColumn(cxGrid1, ProductView::SampleTaking, name, field);
        else
            cxGrid1->addColumn(name, field, QString::fromUtf8(def.caption));
    }
    // Clicking a cell shows the clicked line's product thumbnail in Image2.
    connect(cxGrid1, &DataGrid::cellClicked, this, handler([this] { Tv1CellClick(); }));
}

// ---- showing and fetching ------------------------------------------------------------------

void TfrmKHGetCPManage::FormShow()
{
    // The layout is applied before the server date is read, so it stays in place even when that
    // read fails and the date boxes are left unset.
    LoadGridLayout(layoutName(), cxGrid1, SampleLayoutFolder());
    const auto today = GetServerDate(*ADOQueryTemp);
    if (!today.ok()) {
        tellFailure(messageTitle(), QString(), today.failure);
        return;
    }
    // The default range runs from seven days before the server's date up to that date.
    EndDate->setDate(today.value.date());
    BegDate->setDate(today.value.date().addDays(-7));
}

// The dataset is recreated from the query's current columns and then filled, so it mirrors
// whatever the last fetch or filter left in ADOQueryMain.
void TfrmKHGetCPManage::rebuildLines()
{
    CreateWorkingDataset(*ADOQueryMain, *CDS_Main);
    FillWorkingDataset(*ADOQueryMain, *CDS_Main);
}

void TfrmKHGetCPManage::TBRafreshClick()
{
    {
        // The suspension lives only in this block, so it is lifted before the dataset is rebuilt.
        const DisplaySuspension suspended(*ADOQueryMain);
        m_store.fetchRange(*ADOQueryMain, BegDate->date(), EndDate->date());
    }
    rebuildLines();
}

void TfrmKHGetCPManage::CKNOKeyPress()
{
    // A blank number fetches nothing; after a fetch the box is cleared for the next scan.
    const QString number = CKNO->text().trimmed();
    if (number.isEmpty())
        return;
    {
        const DisplaySuspension suspended(*ADOQueryMain);
        m_store.fetchDocument(*ADOQueryMain, number);
    }
    rebuildLines();
    CKNO->clear();
}

// Setting the text fires the textChanged connection made in buildSearchPanel, so the list is
// filtered right after the product number appears.
void TfrmKHGetCPManage::CYNoKeyPress()
{
    // The box takes the key a scanner reads from a label's QR code and shows its product
    // number, which then narrows the list.
    CYNo->setText(m_store.productNumberOf(CYNo->text()));
}

void TfrmKHGetCPManage::ToolButton2Click()
{
    // The dataset is rebuilt only when the panel filter reports that it ran.
    if (FilterByPanel(*ADOQueryMain, Panel1))
        rebuildLines();
}

// ---- the entry window and deleting ---------------------------------------------------------

void TfrmKHGetCPManage::openEntry(EntryMode action)
{
    // Edit and copy need a focused line; adding works on an empty list.
    if (action != EntryMode::Add && CDS_Main->isEmpty())
        return;
    TfrmKHGetCPAdd entry(this, context());
    if (action != EntryMode::Add)
        entry.FKeyCKNO = CDS_Main->fieldText(u"CKNO").trimmed();
    entry.FOpenMode = action;
    // The entry window is modal; on acceptance the date range is fetched again, which replaces a
    // list fetched by document number.
    if (entry.exec() == QDialog::Accepted)
        TBRafreshClick();
}

void TfrmKHGetCPManage::TBAddClick()
{
    openEntry(EntryMode::Add);
}

void TfrmKHGetCPManage::ToolButton3Click()
{
    openEntry(EntryMode::Edit);
}

void TfrmKHGetCPManage::ToolButton9Click()
{
    openEntry(EntryMode::Copy);
}

void TfrmKHGetCPManage::TBDelClick()
{
    if (CDS_Main->isEmpty())
        return;
    if (ask(QStringLiteral("确定要删除数据吗？")) != MsgAnswer::Yes)
        return;
    // Only the focused line (its CKID) is removed, not its whole document; the store is changed
    // first, then the dataset row is dropped.
    m_store.removeLine(CDS_Main->fieldText(u"CKID"));
    CDS_Main->deleteRow();
}

void TfrmKHGetCPManage::ToolButton1Click()
{
    if (!CDS_Main->isEmpty())
        ExportGridToXls(QStringLiteral("客户拿样"), cxGrid1);
}

// ---- labels, sheets and pictures -----------------------------------------------------------

QString TfrmKHGetCPManage::programFolder() const
{
    return context().settings().programFolder;
}

// A missing template is reported with its native path and gives an empty string, on which every
// caller stops.
QString TfrmKHGetCPManage::reportTemplate(const QString &templateName) const
{
    const QString path = ReportTemplatePath(programFolder(), templateName);
    if (QFileInfo::exists(path))
        return path;
    tell(QStringLiteral("没有找") + QDir::toNativeSeparators(path));
    return QString();
}

void TfrmKHGetCPManage::previewReport(const ReportRequest &request)
{
    // The request is kept even when it ends up as a label preview.
    m_lastReport = request;
    // A request with a product key goes to the label routine, which uses the focused row of
    // CDS_Main rather than request.data.
    if (!request.labelProductKey.isEmpty()) {
        // The focused row's label goes through the archive's label routine: its QR picture
        // is made for that row alone and the user prints from the preview.
        PreviewFocusedLabel(CDS_Main, programFolder());
        return;
    }
    SheetRequest sheet;
    sheet.programFolder = programFolder();
    // The sheet is named by the template file's name without its last suffix, e.g. a file named
    // 拿样清单 with any extension gives 拿样清单.
    sheet.templateName = QFileInfo(request.templatePath).completeBaseName();
    sheet.rows = request.data;
    for (auto it = request.variables.cbegin(); it != request.variables.cend(); ++it)
        sheet.variables.append({it.key(), it.value()});
    RunSheet(sheet);
}

void TfrmKHGetCPManage::ToolButton4Click()
{
    if (CDS_Main->isEmpty())
        return;
    const QString path = reportTemplate(QStringLiteral("样品标签"));
    if (path.isEmpty())
        return;
    ReportRequest request;
    request.templatePath = path;
    request.data = CDS_Main;
    // A line whose CYID is blank leaves the key empty, so previewReport runs a sheet over CDS_Main
    // instead of a label.
    request.labelProductKey = CDS_Main->fieldText(u"CYID").trimmed();
    previewReport(request);
}

void TfrmKHGetCPManage::printSheet(const QString &templateName)
{
    if (CDS_Main->isEmpty())
        return;
    // The focused line's whole document is fetched into ADOQueryPrint before the template is
    // checked, so the sheet lists every line of that document.
    m_store.fetchDocument(*ADOQueryPrint, CDS_Main->fieldText(u"CKNO"));
    const QString path = reportTemplate(templateName);
    if (path.isEmpty())
        return;
    ReportRequest request;
    request.templatePath = path;
    // The sheet receives the operator's name under the variable "printer".
    request.variables.insert(QStringLiteral("printer"), context().session().operatorName.trimmed());
    request.data = ADOQueryPrint;
    previewReport(request);
}

void TfrmKHGetCPManage::ToolButton7Click()
{
    printSheet(QStringLiteral("拿样清单"));
}

void TfrmKHGetCPManage::ToolButton10Click()
{
    printSheet(QStringLiteral("拿样清单(无单价)"));
}

void TfrmKHGetCPManage::ToolButton8Click()
{
    // Letter paper needs no rows, so it prints even from an empty list and sets no data.
    const QString path = reportTemplate(QStringLiteral("空白信笺纸"));
    if (path.isEmpty())
        return;
    ReportRequest request;
    request.templatePath = path;
    previewReport(request);
}

// The hidden picture buttons do what the archive's buttons of the same captions do, for the
// focused line's product.
void TfrmKHGetCPManage::ToolButton5Click()
{
    if (CDS_Main->isEmpty())
        return;
    TfrmFileUp dialog(this, context());
    dialog.Code->setText(CDS_Main->fieldText(u"CYNO").trimmed());
    dialog.FSampleID = CDS_Main->fieldText(u"CYID").trimmed();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Fetched again as after the entry window, back on the line that was focused.
    const QString line = CDS_Main->fieldText(u"CKID");
    TBRafreshClick();
    CDS_Main->locate(u"CKID", line);
}

void TfrmKHGetCPManage::ToolButton6Click()
{
    if (CDS_Main->isEmpty())
        return;
    // Opens the product's first picture, found by its product number.
    OpenFirstProductPicture(context(), CDS_Main->fieldText(u"CYNO"));
}

void TfrmKHGetCPManage::Tv1CellClick()
{
    if (CDS_Main->isEmpty())
        return;
    const QString key = CDS_Main->fieldText(u"CYID").trimmed();
    // A blank key leaves the picture of the line clicked before on show.
    if (key.isEmpty())
        return;
    Image2->clear();
    const QByteArray bytes = m_store.thumbnailOf(key);
    QImage picture;
    // The stored bytes are decoded as JPEG; empty bytes or a failed decode leave the cleared label
    // blank.
    if (!bytes.isEmpty() && picture.loadFromData(bytes, "JPEG"))
        Image2->setPixmap(QPixmap::fromImage(picture));
}

// ---- closing -------------------------------------------------------------------------------

void TfrmKHGetCPManage::TBCloseClick()
{
    // The layout is saved before closing so the next FormShow restores it.
    SaveGridLayout(layoutName(), cxGrid1, SampleLayoutFolder());
    // Full-size pictures fetched while the window was open are removed with it, as the
    // archive does.
    ProductPictureCache(context()).remove();
    close();
}

} // namespace vorn
