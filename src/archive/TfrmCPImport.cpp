/*
 * Builds the product import dialog. A sheet file is opened through SheetReader, one sheet is read
 * into m_sheet, and each file column is mapped to at most one product field. A change of sheet,
 * mapping or inch box runs replan(). replan has ProductImport sort every row into new, update,
 * unchanged or refused, and shows the result in the preview grid and the summary. Import writes
 * the planned rows in the chosen mode, and refused rows can be exported to xlsx with their reason.
 * Long runs share one progress dialog through keepGoing; it is made on demand and deleted after
 * each run.
 */
#include "TfrmCPImport.h"

#include "ImportPreviewRows.h"
#include "ProductImportFields.h"
#include "common/FailureMessages.h"
#include "platform/sheet/SheetReader.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/xls/XlsxWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Checking and writing show progress past this many rows; fewer are done in a blink.
constexpr int kProgressFrom = 2000;

} // namespace

// m_rows is the preview model, parented to the dialog. No file is open until openFile succeeds.
TfrmCPImport::TfrmCPImport(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), m_import(context.connection()),
      m_rows(new ImportPreviewRows(this))
{
    setObjectName(QStringLiteral("frmCPImport"));
    setWindowTitle(QStringLiteral("导入产品"));
    build();
    resize(1200, 760);
}

// Out of line: the sheet reader is known here.
TfrmCPImport::~TfrmCPImport() = default;

void TfrmCPImport::build()
{
    QVBoxLayout *layout = FormKit::stackLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    addButton(ToolBar1, QStringLiteral("TBImport"), QStringLiteral("导入"), Picture::Save,
              [this] { ImportClick(); });
    addButton(ToolBar1, QStringLiteral("TBExportRefused"), QStringLiteral("导出问题行"),
              Picture::Export, [this] { ExportRefusedClick(); });
    addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
              [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);

    QWidget *panel = FormKit::createPanel(this, QStringLiteral("Panel1"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    FileName = new QLineEdit(panel);
    FileName->setObjectName(QStringLiteral("FileName"));
    FileName->setReadOnly(true);
    SheetBox = new QComboBox(panel);
    SheetBox->setObjectName(QStringLiteral("SheetBox"));
    ModeBox = new QComboBox(panel);
    ModeBox->setObjectName(QStringLiteral("ModeBox"));
    // Index 0 only adds products, and index 1 adds and updates. ImportClick and summary read this
    // index.
    ModeBox->addItems({QStringLiteral("只新增"), QStringLiteral("新增并更新")});
    CheckBox1 = new QCheckBox(QStringLiteral("门幅单位英寸"), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Summary = new QLabel(panel);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    grid->addWidget(new QLabel(QStringLiteral("文件"), panel), 0, 0);
    grid->addWidget(FileName, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("工作表"), panel), 1, 0);
    grid->addWidget(SheetBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("已有产品"), panel), 1, 2);
    grid->addWidget(ModeBox, 1, 3);
    grid->addWidget(CheckBox1, 1, 4);
    grid->addWidget(Summary, 2, 0, 1, 5);
    grid->setColumnStretch(5, 1);
    layout->addWidget(panel);
    // Choosing a sheet reads it again. Toggling inches plans the rows again, because widths are
    // checked with their unit. Changing the mode only refreshes the summary, since the plan does
    // not depend on it.
    connect(SheetBox, &QComboBox::activated, this, handler([this] { readSheet(); }));
    connect(CheckBox1, &QCheckBox::toggled, this, handler([this] { replan(); }));
    connect(ModeBox, &QComboBox::currentIndexChanged, this,
            [this] { Summary->setText(summary()); });

    auto *split = new QSplitter(Qt::Horizontal, this);
    MappingTable = new QTableWidget(0, 2, split);
    MappingTable->setObjectName(QStringLiteral("MappingTable"));
    MappingTable->setHorizontalHeaderLabels(
        {QStringLiteral("文件中的列"), QStringLiteral("对应字段")});
    MappingTable->verticalHeader()->hide();
    MappingTable->horizontalHeader()->setStretchLastSection(true);
    // The preview grid lists m_rows and is not edited.
    cxGrid1 =
        createGrid(split, QStringLiteral("cxGrid1"), QStringLiteral("Tv1"), m_rows, GridUse::List);
    // The row's number, its fate and why, then every field (shown when the file fills it).
    cxGrid1->addColumn(QStringLiteral("RowNo"), QStringLiteral("RowNo"), QStringLiteral("行号"))
        ->setWidth(50);
    cxGrid1->addColumn(QStringLiteral("Status"), QStringLiteral("Status"), QStringLiteral("状态"))
        ->setWidth(50);
    cxGrid1->addColumn(QStringLiteral("Reason"), QStringLiteral("Reason"), QStringLiteral("说明"))
        ->setWidth(220);
    // Every import field gets a hidden column; replan shows the mapped ones.
    for (const ImportField &f : ProductImportFields::all())
        cxGrid1->addColumn(f.field, f.field, f.caption)->setVisible(false);
    split->addWidget(MappingTable);
    split->addWidget(cxGrid1);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 900});
    layout->addWidget(split, 1);
}

// On failure the current file, sheet and plan stay as they were and false is returned. On success
// the first sheet is read at once.
bool TfrmCPImport::openFile(const QString &path)
{
    QString why;
    std::unique_ptr<SheetReader> reader = SheetReader::open(path, &why);
    if (!reader) {
        warn(QStringLiteral("文件无法导入：") + why);
        return false;
    }
    // The old reader is released only after the new one has opened.
    m_reader = std::move(reader);
    m_path = path;
    FileName->setText(QFileInfo(path).fileName());
    SheetBox->clear();
    SheetBox->addItems(m_reader->sheetNames());
    SheetBox->setCurrentIndex(0);
    readSheet();
    return true;
}

void TfrmCPImport::selectSheet(int index)
{
    SheetBox->setCurrentIndex(index);
    readSheet();
}

// Answers whether a run may go on; it is false once 取消 is pressed. Below kProgressFrom rows no
// dialog is made and the answer is always true, so 1500 rows never show progress. Within one run
// the dialog is reused and its maximum and label are updated on each call. Each caller deletes it
// afterwards.
bool TfrmCPImport::keepGoing(int done, int total, const QString &what)
{
    if (total < kProgressFrom)
        return true;
    if (!m_progress) {
        m_progress = new QProgressDialog(what, QStringLiteral("取消"), 0, total, this);
        m_progress->setObjectName(QStringLiteral("ImportProgress"));
        m_progress->setWindowTitle(windowTitle());
        m_progress->setWindowModality(Qt::WindowModal);
        // The dialog appears only after 300 ms, so a run that ends quickly never shows it.
        m_progress->setMinimumDuration(300);
    }
    m_progress->setMaximum(total);
    m_progress->setLabelText(what);
    m_progress->setValue(done);
    // The window stays painted and 取消 answers while the rows are worked through.
    QApplication::processEvents();
    return !m_progress->wasCanceled();
}

void TfrmCPImport::readSheet()
{
    if (!m_reader)
        return;
    QString why;
    // The read reports a running row count with no known total, so the progress wraps every 100000
    // rows. For example, 250000 rows shows 50000 of 100000. A total of 100000 always meets
    // kProgressFrom.
    const bool read = m_sheet.read(*m_reader, SheetBox->currentIndex(), &why, [this](int rows) {
        return keepGoing(rows % 100000, 100000, QStringLiteral("正在读取文件…"));
    });
    // Deleting the dialog here means the next run starts a fresh one with its own label and range.
    delete std::exchange(m_progress, nullptr);
    // When the user stops the read, stopped() is true and no warning is shown. The mapping and
    // plan are rebuilt either way.
    if (!read && !m_reader->stopped())
        warn(QStringLiteral("文件无法导入：") + why);
    // A newly read sheet drops earlier choices, and the mapping starts again from the sheet's
    // default.
    m_mapping = m_sheet.defaultMapping();
    fillMappingTable();
    replan();
}

// Makes one row per header. An empty header shows its 1-based position instead, so the third
// column reads （第 3 列）.
void TfrmCPImport::fillMappingTable()
{
    const QList<ImportField> &fields = ProductImportFields::all();
    MappingTable->setRowCount(int(m_sheet.headers().size()));
    for (int c = 0; c < m_sheet.headers().size(); ++c) {
        const QString header = m_sheet.headers()[c];
        auto *name = new QTableWidgetItem(
            header.isEmpty() ? QStringLiteral("（第 %1 列）").arg(c + 1) : header);
        name->setFlags(Qt::ItemIsEnabled);
        MappingTable->setItem(c, 0, name);
        auto *box = new QComboBox(MappingTable);
        box->setObjectName(QStringLiteral("Mapping%1").arg(c));
        // The data -1 means the column is not imported. Each field item carries its index in
        // ProductImportFields::all(), which is the value m_mapping holds.
        box->addItem(QStringLiteral("（不导入）"), -1);
        for (int f = 0; f < fields.size(); ++f)
            box->addItem(fields[f].caption, f);
        // An unmapped column's -1 finds the （不导入） item.
        box->setCurrentIndex(box->findData(m_mapping.value(c, -1)));
        connect(box, &QComboBox::activated, this,
                handler([this, c, box] { setMapping(c, box->currentData().toInt()); }));
        MappingTable->setCellWidget(c, 1, box);
    }
}

// Ignores a column outside the mapping. Example: if column 2 holds field 5 and column 4 is set to
// 5, column 2 drops to -1 and column 4 takes 5. Every box is then set again from m_mapping, and
// the rows are planned again.
void TfrmCPImport::setMapping(int column, int field)
{
    if (column < 0 || column >= m_mapping.size())
        return;
    // A field is filled from one column: the one chosen last.
    if (field >= 0)
        for (int &m : m_mapping)
            if (m == field)
                m = -1;
    m_mapping[column] = field;
    for (int c = 0; c < m_mapping.size(); ++c)
        if (auto *box = qobject_cast<QComboBox *>(MappingTable->cellWidget(c, 1)))
            box->setCurrentIndex(box->findData(m_mapping[c]));
    replan();
}

void TfrmCPImport::setUpdateExisting(bool update)
{
    // A changed index fires currentIndexChanged, which only refreshes the summary.
    ModeBox->setCurrentIndex(update ? 1 : 0);
}

void TfrmCPImport::setInches(bool inches)
{
    CheckBox1->setChecked(inches); // checks the rows again
}

// The preview is detached before planning and attached again to the new plan, so it never shows
// m_plan while it is rebuilt.
void TfrmCPImport::replan()
{
    ProductImport::Options options;
    options.focusedCategoryId = FCategoryID;
    options.inches = CheckBox1->isChecked();
    m_rows->show(nullptr, nullptr);
    m_plan = m_import.plan(m_sheet, m_mapping, options, [this](int done, int total) {
        return keepGoing(done, total, QStringLiteral("正在检查…"));
    });
    delete std::exchange(m_progress, nullptr);
    m_rows->show(&m_sheet, &m_plan);
    // The preview shows the columns of the fields that are filled.
    const QList<ImportField> &fields = ProductImportFields::all();
    // Each field has a column from build, so looking one up by field name always finds it.
    for (int f = 0; f < fields.size(); ++f)
        cxGrid1->column(fields[f].field)->setVisible(m_mapping.contains(f));
    Summary->setText(summary());
}

// The list of unimported columns leaves out columns with an empty header.
QString TfrmCPImport::summary() const
{
    using S = ProductImport::Status;
    QStringList unmapped;
    for (int c = 0; c < m_mapping.size(); ++c)
        if (m_mapping[c] < 0 && !m_sheet.headers().value(c).isEmpty())
            unmapped << m_sheet.headers()[c];
    // Example: 120 rows might read 新增 100，更新 15，不变 3，拒绝 2, counted from the plan whatever mode is
    // chosen.
    QString text = QStringLiteral("共 %1 行：新增 %2，更新 %3，不变 %4，拒绝 %5")
                       .arg(m_plan.rows.size())
                       .arg(m_plan.count(S::New))
                       .arg(m_plan.count(S::Update))
                       .arg(m_plan.count(S::Unchanged))
                       .arg(m_plan.count(S::Refused));
    // The rows are checked once, whatever the choice; 只新增 leaves the 更新 rows unwritten.
    if (ModeBox->currentIndex() == 0 && m_plan.count(S::Update) > 0)
        text += QStringLiteral("（只新增：已有产品 %1 条不更新）").arg(m_plan.count(S::Update));
    if (!unmapped.isEmpty())
        text += QStringLiteral("。不导入的列：") + unmapped.join(QStringLiteral("、"));
    return text;
}

void TfrmCPImport::ImportClick()
{
    using S = ProductImport::Status;
    const bool update = ModeBox->currentIndex() == 1;
    // Example: 10 new and 5 update rows write 10 in add-only mode and 15 in add-and-update mode.
    // With no new rows, add-only mode stops here.
    const int writable = m_plan.count(S::New) + (update ? m_plan.count(S::Update) : 0);
    if (writable == 0) {
        tell(QStringLiteral("没有可导入的行！"));
        return;
    }
    m_result = m_import.write(
        m_sheet, m_plan, update ? ProductImport::Mode::AddAndUpdate : ProductImport::Mode::AddOnly,
        [this](int done, int total) {
            return keepGoing(done, total, QStringLiteral("正在导入…"));
        });
    delete std::exchange(m_progress, nullptr);
    using O = ProductImport::Outcome;
    // A cancel reports that nothing was written. NoSerial and Failed show the failure. Only
    // Written goes on to the summary.
    switch (m_result.outcome) {
    case O::Cancelled:
        tell(QStringLiteral("导入已取消，没有写入任何数据。"));
        return;
    case O::NoSerial:
        tellFailure(messageTitle(), QStringLiteral("区最大号失败！"), m_result.failure);
        return;
    case O::Failed:
        tellFailure(messageTitle(), QStringLiteral("导入失败!"), m_result.failure);
        return;
    case O::Written:
        break;
    }
    const ProductImport::Result &r = m_result;
    QString text = QStringLiteral("导入完成：新增 %1 条，更新 %2 条，不变 %3 条，拒绝 %4 条")
                       .arg(r.added)
                       .arg(r.updated)
                       .arg(r.unchanged)
                       .arg(r.refused);
    if (r.notUpdated > 0)
        text += QStringLiteral("，已有产品 %1 条未更新").arg(r.notUpdated);
    // Rows another user wrote first are listed one per line in the message's details.
    if (!r.clashes.isEmpty())
        text += QStringLiteral("，%1 条被其他用户抢先（见详细信息）").arg(r.clashes.size());
    Messages::show(MsgIcon::None, messageTitle(), text, MsgButtons::Ok,
                   r.clashes.join(QLatin1Char('\n')));
    // The dialog closes only after a written import. Any other outcome leaves it open to try
    // again.
    accept();
}

void TfrmCPImport::ExportRefusedClick()
{
    // Collects the sheet-row indexes of refused rows, so an empty list is answered before any file
    // dialog opens.
    QList<int> refused;
    for (const ProductImport::PlannedRow &r : m_plan.rows)
        if (r.status == ProductImport::Status::Refused)
            refused << r.row;
    if (refused.isEmpty()) {
        tell(QStringLiteral("没有被拒绝的行。"));
        return;
    }
    // Example: a source file goods.xls proposes goods_问题行.xlsx.
    const QString proposed = QFileInfo(m_path).completeBaseName() + QStringLiteral("_问题行.xlsx");
    QString chosen = FileDialogs::saveFileName(this, QString(), proposed,
                                               QStringLiteral("xlsx(*.xlsx)|*.xlsx"), true);
    if (chosen.isEmpty())
        return;
    // The .xlsx ending is added when the chosen name lacks it, in any letter case.
    if (!chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".xlsx");
    // The file's own columns and a last one with the reason: mended, it imports as it is.
    QList<XlsxWriter::Column> columns;
    for (const QString &h : m_sheet.headers())
        columns.append({h, 0, {}, {}});
    columns.append({QStringLiteral("问题"), 40, {}, {}});
    XlsxWriter writer(chosen, columns);
    // The reason goes in the column after the file's headers. Cells beyond the header count are
    // dropped, so they cannot overwrite the reason.
    const int reasonColumn = int(columns.size()) - 1;
    for (const ProductImport::PlannedRow &r : m_plan.rows) {
        if (r.status != ProductImport::Status::Refused)
            continue;
        writer.beginRow();
        const QStringList cells = m_sheet.cells(r.row);
        for (int c = 0; c < cells.size() && c < reasonColumn; ++c)
            writer.setText(c, cells[c]);
        writer.setText(reasonColumn,
                       QStringLiteral("第 %1 行：").arg(m_sheet.rowNumber(r.row)) + r.reason);
    }
    // Whatever the cause, a failed save is reported as the file being open for editing.
    if (writer.save())
        tell(QStringLiteral("成功导出!"));
    else
        tell(QStringLiteral("创建失败,源文件可能处于编辑状态!"));
}

// Closes without importing. The plan and any reader are left to the dialog's destruction.
void TfrmCPImport::TBCloseClick()
{
    reject();
}

} // namespace vorn
