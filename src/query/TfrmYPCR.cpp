/*
 * Keeps two copies of the movement list. ADOQueryMain holds what StockStore selected for the
 * sample, direction and date range. CDS_HZ is the editable working copy the grid shows, rebuilt
 * from ADOQueryMain after every load and every panel filter. Every write goes through m_store:
 * booking the new row, date and quantity edits, deletes, and the cleanup on close. Each database
 * row is matched by the CRID kept in CDS_HZ. A row without a CRID was never booked, and its edits
 * stay local.
 */
#include "TfrmYPCR.h"

#include "common/CopyColumns.h"
#include "common/FailureMessages.h"
#include "common/GridLayout.h"
#include "common/PanelFilter.h"
#include "common/SerialNumbers.h"
#include "common/WorkingDataset.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// One file for both directions.
const QString &layoutName()
{
    static const QString n = QStringLiteral("样品入库");
    return n;
}

// prepare compares the trimmed direction against this text. Any other direction keeps the stock-in
// captions.
const QString &stockOut()
{
    static const QString s = QStringLiteral("出库");
    return s;
}

// The columns the new row copies into the database row (date and quantity).
constexpr int kSavedTag = 3;

} // namespace

// Both queries are read-only. ADOQueryMain carries the selected list, and ADOQueryTemp is used
// only to ask the server's date. build() comes last because the grid binds to CDS_HZ, which must
// already exist.
TfrmYPCR::TfrmYPCR(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), m_store(context.connection()),
      ADOQueryMain(new Query(context.connection(), this)),
      ADOQueryTemp(new Query(context.connection(), this)), CDS_HZ(new WorkingDataset(this))
{
    setObjectName(QStringLiteral("frmYPCR"));
    setWindowTitle(QStringLiteral("入库管理"));
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ADOQueryMain->setReadOnly(true);
    ADOQueryTemp->setObjectName(QStringLiteral("ADOQueryTemp"));
    ADOQueryTemp->setReadOnly(true);
    CDS_HZ->setObjectName(QStringLiteral("CDS_HZ"));
    build();
}

void TfrmYPCR::build()
{
    QVBoxLayout *layout = FormKit::stackLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    TBRafresh = addButton(ToolBar1, QStringLiteral("TBRafresh"), QStringLiteral("刷新"),
                          Picture::Refresh, [this] { TBRafreshClick(); });
    ToolButton2 = addButton(ToolBar1, QStringLiteral("ToolButton2"), QStringLiteral("过滤"),
                            Picture::Filter, [this] { ToolButton2Click(); });
    TBDel = addButton(ToolBar1, QStringLiteral("TBDel"), QStringLiteral("删除"), Picture::Delete,
                      [this] { TBDelClick(); });
    TBClose = addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
                        [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);

    Panel1 = FormKit::createPanel(this, QStringLiteral("Panel1"));
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    auto label = [this, panel](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), Panel1);
        l->setObjectName(QString::fromLatin1(name));
        panel->addWidget(l);
        return l;
    };
    auto dateBox = [this, panel](const char *name) {
        auto *d = new QDateEdit(QDate::currentDate(), Panel1);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        panel->addWidget(d);
        return d;
    };
    auto textBox = [this, panel](const char *name, QLabel *buddy) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setProperty("tag", 2); // containment on the column of its name
        buddy->setBuddy(e);
        panel->addWidget(e);
        // Every keystroke in either box refilters the rows already loaded. The date pickers have
        // no such connection, so a new range takes effect only through 刷新.
        connect(e, &QLineEdit::textChanged, this, handler([this] { CYNameChange(); }));
        return e;
    };
    label("Label2", "查询日期");
    begdate = dateBox("begdate");
    label("Label6", "-----");
    Enddate = dateBox("Enddate");
    panel->addSpacing(12);
    // The label argument is evaluated before textBox runs, so the caption is added to the layout
    // to the left of its box and becomes its buddy.
    CYName = textBox("CYName", label("Label3", "中文名称"));
    CYSpec = textBox("CYSpec", label("Label1", "规    格"));
    panel->addStretch(1);
    layout->addWidget(Panel1);

    buildGrid();
    layout->addWidget(cxGrid2, 1);
    resize(820, 480);
}

void TfrmYPCR::buildGrid()
{
    cxGrid2 =
        createGrid(this, QStringLiteral("cxGrid2"), QStringLiteral("Tv2"), CDS_HZ, GridUse::Cells);
    cxGrid2->setFooterVisible(true);
    cxGridDBColumn1 = cxGrid2->addColumn(QStringLiteral("cxGridDBColumn1"),
                                         QStringLiteral("CRTime"), QStringLiteral("入库日期"));
    cxGridDBColumn1->setEditor(GridColumn::Editor::Date);
    // Only the date and quantity columns carry kSavedTag. AddMovement passes the same tag, so
    // those are the only cells copied into the new CK_YP_CR row.
    cxGridDBColumn1->setTag(kSavedTag);
    cxGridDBColumn1->setWidth(110);
    cxGridDBColumn3 = cxGrid2->addColumn(QStringLiteral("cxGridDBColumn3"),
                                         QStringLiteral("CYName"), QStringLiteral("中文名称"));
    cxGridDBColumn4 = cxGrid2->addColumn(QStringLiteral("cxGridDBColumn4"),
                                         QStringLiteral("CYSpec"), QStringLiteral("规格"));
    cxGridDBColumn5 = cxGrid2->addColumn(QStringLiteral("cxGridDBColumn5"), QStringLiteral("CRQty"),
                                         QStringLiteral("入库数量"));
    cxGridDBColumn5->setTag(kSavedTag);
    cxGridDBColumn5->setFooterKind(SummaryKind::Sum);
    cxGridDBColumn6 = cxGrid2->addColumn(QStringLiteral("cxGridDBColumn6"),
                                         QStringLiteral("KCUnit"), QStringLiteral("单位"));
    // Name, spec and unit come from the product row and are never edited here.
    for (GridColumn *c : {cxGridDBColumn3, cxGridDBColumn4, cxGridDBColumn6}) {
        c->setReadOnly(true);
        c->setFocusable(false);
    }
    cxGridDBColumn3->setWidth(160);
    cxGridDBColumn4->setWidth(160);
    // The edit handlers can throw (an unreadable date, a failed quantity write). They run inside
    // FormKit::guarded rather than directly in the slot.
    connect(cxGridDBColumn1, &GridColumn::editValueChanged, this, [this](const QString &text) {
        FormKit::guarded([this, text] { cxGridDBColumn1PropertiesEditValueChanged(text); });
    });
    connect(cxGridDBColumn5, &GridColumn::editValueChanged, this, [this](const QString &text) {
        FormKit::guarded([this, text] { cxGridDBColumn5PropertiesEditValueChanged(text); });
    });
    // A quantity the movement cannot hold (a word, a negative number, too many whole digits)
    // is refused by the grid before anything is stored or written.
    cxGridDBColumn5->setCheck([this](const QString &text) {
        // Passes the current caption, so after prepare switches it the message names 出库数量 for a
        // stock-out window.
        return StockStore::readQuantity(text, cxGridDBColumn5->caption()).refusal;
    });
}

void TfrmYPCR::tellCellRefusal(GridColumn *column, const QString &error)
{
    // A refused quantity is the stock's rule, not a fault.
    if (column == cxGridDBColumn5)
        warn(error);
    else
        ModuleDialog::tellCellRefusal(column, error);
}

QToolButton *TfrmYPCR::button(const QString &name) const
{
    // Looks up by object name among the four toolbar buttons; an unknown name gives nullptr.
    for (QToolButton *b : {TBRafresh, ToolButton2, TBDel, TBClose})
        if (b->objectName() == name)
            return b;
    return nullptr;
}

// ---- opening -----------------------------------------------------------------------------

void TfrmYPCR::setDefaultRange()
{
    // The last seven days up to the server's date, so that the first list already shows the
    // recent movements beside the new row.
    const auto today = GetServerDate(*ADOQueryTemp);
    if (!today.ok()) {
        tellFailure(messageTitle(), QString(), today.failure);
        return; // the pickers keep the workstation's date
    }
    // Enddate is set first, then begdate seven days earlier. Both are taken from the server's
    // date, not the workstation's.
    Enddate->setDate(today.value.date());
    begdate->setDate(today.value.date().addDays(-7));
}

void TfrmYPCR::prepare(const DataSet &product, const QString &moveType)
{
    FSampleID = product.fieldText(u"CYID").trimmed();
    FMoveType = moveType;
    // The range must be set before LoadMovements, which reads both pickers.
    setDefaultRange();
    LoadMovements();
    if (FMoveType.trimmed() == stockOut()) {
        cxGridDBColumn1->setCaption(QStringLiteral("出库日期"));
        cxGridDBColumn5->setCaption(QStringLiteral("出库数量"));
    }
    // The new row is appended only after loading, because loading refills CDS_HZ from
    // ADOQueryMain. CRTime and CRQty stay empty, so the row begins undated.
    CDS_HZ->append();
    for (const char *field : {"CYID", "CYName", "CYSpec", "KCUnit"}) {
        const QString name = QString::fromLatin1(field);
        CDS_HZ->setFieldValue(name, product.fieldText(name).trimmed());
    }
    CDS_HZ->post();
    // The result is not checked. On failure the user has already been told, and the row stays in
    // the grid without a CRID.
    AddMovement();
}

void TfrmYPCR::openFor(QWidget *owner, const ModuleContext &context, const DataSet &product,
                       const QString &moveType)
{
    // The window lives on the stack: the booking happens in prepare before it appears, and it is
    // destroyed when exec() returns.
    TfrmYPCR window(owner, context);
    window.prepare(product, moveType);
    window.exec();
}

void TfrmYPCR::LoadMovements()
{
    {
        // The suspension is scoped to the select alone and released before the copy into CDS_HZ.
        const DisplaySuspension suspended(*ADOQueryMain);
        m_store.selectMovements(*ADOQueryMain, FSampleID, FMoveType, begdate->date(),
                                Enddate->date());
    }
    rebuildMovements();
}

void TfrmYPCR::rebuildMovements()
{
    CreateWorkingDataset(*ADOQueryMain, *CDS_HZ);
    FillWorkingDataset(*ADOQueryMain, *CDS_HZ);
}

bool TfrmYPCR::AddMovement()
{
    // The copy callback runs inside m_store.add and copies the kSavedTag cells of CDS_HZ's current
    // row, the row prepare appended.
    const QList<CopyColumn> columns = copyColumnsOf(*cxGrid2);
    const StockStore::Added added = m_store.add(
        FSampleID, FMoveType, context().session().operatorName, [this, &columns](Query &row) {
            return CopyRowToTable(row, columns, *CDS_HZ, QStringLiteral("CK_YP_CR"), kSavedTag);
        });
    switch (added.result) {
    case StockStore::AddResult::Added:
        // The CRID links the grid row to its database row for later edits and deletes. m_booked
        // lets 关闭 remove this window's bookings if they are still undated.
        CDS_HZ->setFieldValue(u"CRID", added.movementId);
        m_booked.append(added.movementId);
        return true;
    case StockStore::AddResult::NoNumber:
        tellFailure(messageTitle(), QStringLiteral("取最大号失败！"), added.failure);
        return false;
    case StockStore::AddResult::Failed:
        tellFailure(messageTitle(), QStringLiteral("增行失败!"), added.failure);
        return false;
    }
    // Reached only for a result outside the three listed values.
    return false;
}

// ---- showing, reloading, filtering -------------------------------------------------------

void TfrmYPCR::FormShow()
{
    // The range was set when the window was prepared; the list is not reloaded here.
    LoadGridLayout(layoutName(), cxGrid2, SampleLayoutFolder());
}

void TfrmYPCR::TBRafreshClick()
{
    LoadMovements();
}

void TfrmYPCR::ToolButton2Click()
{
    // This filters the rows already in ADOQueryMain without requerying. CDS_HZ is rebuilt only
    // when the filter reports a change.
    if (FilterByPanel(*ADOQueryMain, Panel1))
        rebuildMovements();
}

void TfrmYPCR::CYNameChange()
{
    ToolButton2Click();
}

// ---- cell edits --------------------------------------------------------------------------

void TfrmYPCR::cxGridDBColumn1PropertiesEditValueChanged(const QString &text)
{
    if (CDS_HZ->isEmpty())
        return;
    const QString v = text.trimmed();
    // The editor shows dates as yyyy-MM-dd; the date goes to the server as a date, never as
    // text for the server to read in its own way.
    QDate date;
    if (!v.isEmpty()) {
        // Text in yyyy-MM-dd form parses here. Other text falls back to the date the grid already
        // stored in the field, and when neither gives a date the edit is refused with the text
        // quoted.
        date = QDate::fromString(v, Qt::ISODate);
        if (!date.isValid())
            date = CDS_HZ->fieldValue(u"CRTime").toDate(); // as the grid read it
        if (!date.isValid())
            throw DbError(QStringLiteral("'%1' 不是有效的日期").arg(v));
    }
    CDS_HZ->edit();
    // Clearing the cell stores a null date, which also goes to the server. The movement then
    // counts as undated again for the cleanup on 关闭.
    CDS_HZ->setFieldValue(u"CRTime", date.isValid() ? QVariant(date) : QVariant());
    CDS_HZ->post();
    const QString id = CDS_HZ->fieldText(u"CRID").trimmed();
    // setDate returning false means no row with that CRID was left to update.
    if (!id.isEmpty() && !m_store.setDate(id, date, context().session().operatorName))
        movementGone(id);
}

void TfrmYPCR::cxGridDBColumn5PropertiesEditValueChanged(const QString &text)
{
    if (CDS_HZ->isEmpty())
        return;
    const QString id = CDS_HZ->fieldText(u"CRID").trimmed();
    // The cell's check has refused what the movement cannot hold; the quantity is kept as
    // the column stores it.
    const QVariant quantity = StockStore::readQuantity(text, cxGridDBColumn5->caption()).value;
    CDS_HZ->edit();
    CDS_HZ->setFieldValue(u"CRQty", quantity);
    CDS_HZ->post();
    // A row whose booking failed has no database row to update.
    if (id.isEmpty())
        return;
    try {
        if (!m_store.setQuantity(id, CDS_HZ->fieldText(u"CYID"), quantity.toDouble(),
                                 context().session().operatorName))
            movementGone(id);
    } catch (const std::exception &) {
        // Nothing was written (a stock total too large, the database in trouble): the cell
        // shows again what the movement holds, and the user is told why.
        CDS_HZ->edit();
        // The cell is reset from the server's stored value before the exception is rethrown, so
        // the grid never shows a quantity that was not written.
        CDS_HZ->setFieldValue(u"CRQty", m_store.quantityOf(id));
        CDS_HZ->post();
        throw;
    }
}

void TfrmYPCR::movementGone(const QString &movementId)
{
    warn(QStringLiteral("保存失败!\n该记录已被其他用户删除。"));
    // Taken off once the cell's edit has ended: the grid is still committing it.
    QMetaObject::invokeMethod(
        this,
        [this, movementId] {
            // The row is found again by CRID, not by the current record, because the cursor may
            // have moved by the time this queued call runs. If no row matches, nothing is removed.
            const int column = CDS_HZ->fieldIndex(u"CRID");
            for (int row = 0; row < CDS_HZ->recordCount(); ++row) {
                if (CDS_HZ->text(row, column).trimmed() == movementId) {
                    CDS_HZ->setRecNo(row);
                    CDS_HZ->deleteRow();
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

// ---- delete and close --------------------------------------------------------------------

void TfrmYPCR::TBDelClick()
{
    if (CDS_HZ->isEmpty())
        return;
    if (ask(QStringLiteral("确定要删除数据吗？")) != MsgAnswer::Yes)
        return;
    const QString id = CDS_HZ->fieldText(u"CRID").trimmed();
    // A row with no CRID was never booked, so it is only taken out of the grid.
    if (!id.isEmpty())
        m_store.remove(id, CDS_HZ->fieldText(u"CYID"));
    CDS_HZ->deleteRow();
}

void TfrmYPCR::TBCloseClick()
{
    SaveGridLayout(layoutName(), cxGrid2, SampleLayoutFolder());
    // Only movements in m_booked are considered, so undated bookings made by other windows stay.
    m_store.removeUndated(m_booked, FSampleID);
    close();
}

} // namespace vorn
