/*
 * Dialog that lists, searches and edits the items of one kind in KH_ZDY on a connection of its
 * own. The store opens ADOQueryMain on the kind's rows, and they are copied into ClientDataSet1,
 * which cxGrid1 shows and edits. The search box filters the query and the copy is rebuilt. A name
 * cell's edit goes to saveName, which adds or renames through the store. Any other cell's edit
 * goes to saveColumn, which checks the value, writes it and restores the stored value on a
 * refusal. The toolbar chooses, adds blank rows, deletes, switches to editing or closes.
 */
#include "TfrmZDYHelp.h"

#include "common/DbFailureText.h"
#include "common/FailureMessages.h"
#include "common/GridLayout.h"
#include "common/PanelFilter.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FilterText.h"
#include "platform/db/Query.h"
#include "platform/pinyin/PinyinInitials.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "server/EngineSetup.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// A connection of the dialog's own, opened before the store and the queries are made on it.
std::unique_ptr<Connection> openOwnConnection(const QString &connectionString, QString *why)
{
    // A connection that cannot be opened is reported when the dialog shows.
    installEngineSetup();
    // installEngineSetup runs before the connection is made. open reports a failure through why,
    // and the connection is returned open or not so that FormShow can test isOpen.
    auto connection = std::make_unique<Connection>();
    connection->open(connectionString, why);
    return connection;
}

} // namespace

// ADOConnection1 must be made before m_store and ADOQueryMain, which keep its raw pointer.
TfrmZDYHelp::TfrmZDYHelp(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), ClientDataSet1(new WorkingDataset(this, 100)),
      ADOConnection1(openOwnConnection(context.session().connectionString, &m_connectionError)),
      m_store(ADOConnection1.get()), ADOQueryMain(new Query(ADOConnection1.get(), this))
{
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    // ZJM, the pinyin initials of the name, is computed here on every engine; it serves the
    // search only.
    ADOQueryMain->addCalculatedField(QStringLiteral("ZJM"), FieldType::String,
                                     [](const RowStore &store, int row) -> QVariant {
                                         // A missing ZdyName column or a null name gives an empty
                                         // ZJM, which the search's contains test does not match.
                                         const int col = store.indexOf(u"ZdyName");
                                         if (col < 0 || store.isNull(row, col))
                                             return QString();
                                         return pinyinInitials(store.textView(row, col));
                                     });
    build();
}

// The query is a child of the dialog, and Qt deletes children only in the QObject destructor,
// after members such as ADOConnection1 are gone. Deleting it here keeps it from outliving its
// connection.
TfrmZDYHelp::~TfrmZDYHelp()
{
    // The query goes before the connection it uses.
    delete ADOQueryMain;
}

void TfrmZDYHelp::build()
{
    setObjectName(QStringLiteral("frmZDYHelp"));
    setWindowTitle(QStringLiteral("项目维护"));
    resize(461, 528);
    // The dialog is centred on the primary screen's available area, when there is a primary
    // screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QVBoxLayout *layout = FormKit::stackLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    ToolButton1 = addButton(ToolBar1, QStringLiteral("ToolButton1"), QStringLiteral("选择"),
                            Picture::Save, [this] { ToolButton1Click(); });
    TBAdd = addButton(ToolBar1, QStringLiteral("TBAdd"), QStringLiteral("增行"), Picture::Add,
                      [this] { TBAddClick(); });
    TBDel = addButton(ToolBar1, QStringLiteral("TBDel"), QStringLiteral("删行"), Picture::Delete,
                      [this] { TBDelClick(); });
    TBEdit = addButton(ToolBar1, QStringLiteral("TBEdit"), QStringLiteral("修改"), Picture::Edit,
                       [this] { TBEditClick(); });
    TBClose = addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
                        [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);

    Panel1 = FormKit::createPanel(this, QStringLiteral("Panel1"));
    auto *panel = new QHBoxLayout(Panel1);
    Label1 = new QLabel(QStringLiteral("名称"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ZDYName = new QLineEdit(Panel1);
    ZDYName->setObjectName(QStringLiteral("ZDYName"));
    Label2 = new QLabel(QStringLiteral("注：焦点离开当前编辑\n    单元格保存数据。"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: blue;"));
    panel->addWidget(Label1);
    panel->addWidget(ZDYName, 1);
    panel->addWidget(Label2);
    layout->addWidget(Panel1);
    // Every keystroke in the search box refilters the list.
    connect(ZDYName, &QLineEdit::textChanged, this, handler([this] { ZDYNameChange(); }));

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->view()->setObjectName(QStringLiteral("TV1"));
    cxGrid1->setDataSet(ClientDataSet1);
    V1Code = cxGrid1->addColumn(QStringLiteral("V1Code"), QStringLiteral("ZDYNo"),
                                QStringLiteral("编号"));
    V1OrderNo = cxGrid1->addColumn(QStringLiteral("V1OrderNo"), QStringLiteral("OrderNo"),
                                   QStringLiteral("顺序号"));
    V1Name = cxGrid1->addColumn(QStringLiteral("V1Name"), QStringLiteral("ZDYName"),
                                QStringLiteral("名称"));
    V1Note = cxGrid1->addColumn(QStringLiteral("V1Note"), QStringLiteral("Note"),
                                QStringLiteral("备注"));
    V1ZdyFlag = cxGrid1->addColumn(QStringLiteral("V1ZdyFlag"), QStringLiteral("ZdyFlag"),
                                   QStringLiteral("标志"));
    V1HelpType = cxGrid1->addColumn(QStringLiteral("V1HelpType"), QStringLiteral("HelpType"),
                                    QStringLiteral("帮助类比"));
    // Only the name column shows here; FormShow later sets the note, flag and order number columns
    // from the dialog's inputs.
    V1Code->setVisible(false);
    V1Code->setReadOnly(true);
    V1OrderNo->setVisible(false);
    V1Note->setVisible(false);
    V1ZdyFlag->setVisible(false);
    V1HelpType->setVisible(false);
    V1Name->setWidth(260);
    // Text cells take no more than their columns hold.
    V1Name->setMaxLength(ItemDictionaryStore::nameMaxLength());
    V1Note->setMaxLength(ItemDictionaryStore::maxLength(ItemDictionaryStore::Column::Note));
    V1HelpType->setMaxLength(ItemDictionaryStore::maxLength(ItemDictionaryStore::Column::HelpType));
    // The grid starts read-only with whole-row selection, the state in which a double-click
    // chooses an item; setEditing leaves that state.
    cxGrid1->setEditable(false);
    cxGrid1->setRowSelect(true);
    watchGrid(cxGrid1);
    layout->addWidget(cxGrid1, 1);

    // Binds a member handler that takes the edited text, and runs each call inside
    // FormKit::guarded.
    auto cellHandler = [this](void (TfrmZDYHelp::*member)(const QString &)) {
        return [this, member](const QString &text) {
            FormKit::guarded([&] { (this->*member)(text); });
        };
    };
    connect(V1Name, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1NamePropertiesEditValueChanged));
    connect(V1OrderNo, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1OrderNoPropertiesEditValueChanged));
    connect(V1Note, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1NotePropertiesEditValueChanged));
    // The flag column's handler writes Column::Flag.
    connect(V1ZdyFlag, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1Column1PropertiesEditValueChanged));
    connect(V1HelpType, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1HelpTypePropertiesEditValueChanged));
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this, handler([this] { TV1CellDblClick(); }));
}

// Each item kind keeps its own saved grid layout.
QString TfrmZDYHelp::layoutName() const
{
    return QStringLiteral("自定义") + FItemType;
}

ItemDictionaryStore::Kind TfrmZDYHelp::kind() const
{
    return {FItemType, FItemTitle, FMainType, FDefaultNote};
}

void TfrmZDYHelp::FormShow()
{
    // With no open connection nothing is loaded; the connection message is built from the failure
    // kind and the text open gave.
    if (ADOConnection1->isOpen()) {
        LoadItems();
    } else {
        // The connection message of the module; the list stays empty.
        const ConnectFailureMessage message =
            connectFailureMessage(ADOConnection1->openFailure(), m_connectionError);
        Messages::show(MsgIcon::Error, QStringLiteral("错误"), message.text, MsgButtons::Ok,
                       message.details);
    }
    // The layout is loaded before the visibility settings below, so they win over it.
    LoadGridLayout(layoutName(), cxGrid1, QStringLiteral("自定义数据"));
    setWindowTitle(FItemTitle.trimmed());
    // The inputs decide these columns whatever the layout file says.
    V1Note->setVisible(FShowNote);
    V1ZdyFlag->setVisible(FShowFlag);
    V1OrderNo->setVisible(FShowOrderNo);
    // A view-only dialog can only choose: add, delete, edit and the save hint are hidden.
    if (FViewOnly) {
        FormKit::setButtonVisible(TBAdd, false);
        FormKit::setButtonVisible(TBDel, false);
        FormKit::setButtonVisible(TBEdit, false);
        Label2->setVisible(false);
    }
}

void TfrmZDYHelp::LoadItems()
{
    // The store opens the query, and its rows are then copied into ClientDataSet1, which the grid
    // edits.
    m_store.openItems(*ADOQueryMain, kind());
    CreateWorkingDataset10(*ADOQueryMain, *ClientDataSet1);
    FillWorkingDataset10(*ADOQueryMain, *ClientDataSet1);
}

void TfrmZDYHelp::ZDYNameChange()
{
    // The name, the note or the pinyin initials hold what was typed.
    const QString t = ZDYName->text().trimmed();
    // An empty box adds no terms to the filter.
    FilterText filter = FilterText::anyOf();
    if (!t.isEmpty())
        filter.contains(QStringLiteral("zdyname"), t)
            .contains(QStringLiteral("Note"), t)
            .contains(QStringLiteral("ZJM"), t);
    // Skipped when the query never opened, as after a failed connection.
    if (ADOQueryMain->isOpen()) {
        ApplyDatasetFilter(*ADOQueryMain, filter.text());
        CreateWorkingDataset10(*ADOQueryMain, *ClientDataSet1);
        FillWorkingDataset10(*ADOQueryMain, *ClientDataSet1);
    }
}

void TfrmZDYHelp::focusSearch()
{
    ZDYName->setFocus();
    // Moving the focus ends a cell edit in progress, which writes it.
    cxGrid1->postEdit();
}

void TfrmZDYHelp::ToolButton1Click()
{
    // The pending cell edit is written before the dialog closes as accepted.
    focusSearch();
    accept();
}

void TfrmZDYHelp::TV1CellDblClick()
{
    // In edit mode a double-click edits the cell instead of choosing.
    if (!cxGrid1->isEditable())
        accept();
}

void TfrmZDYHelp::setEditing()
{
    cxGrid1->setEditable(true);
    cxGrid1->setRowSelect(false);
}

void TfrmZDYHelp::TBAddClick()
{
    focusSearch();
    setEditing();
    // Six blank rows are appended and posted; each gets a number only when a name is typed and
    // saved.
    for (int i = 0; i < 6; ++i) {
        ClientDataSet1->append();
        ClientDataSet1->post();
    }
}

void TfrmZDYHelp::TBEditClick()
{
    setEditing();
}

void TfrmZDYHelp::TBDelClick()
{
    if (ClientDataSet1->isEmpty())
        return;
    const QString no = ClientDataSet1->fieldText(u"ZDYNo").trimmed();
    // A row with neither number nor name exists only in the working dataset, so it is dropped
    // without asking and without touching the database.
    if (no.isEmpty() && ClientDataSet1->fieldText(u"ZDYName").trimmed().isEmpty()) {
        ClientDataSet1->deleteRow();
        return;
    }
    if (Messages::show(MsgIcon::None, QStringLiteral("提示信息"), QStringLiteral("确定要删除吗?"),
                       MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    // The database row goes first, then the working row.
    m_store.remove(no, FItemType);
    ClientDataSet1->deleteRow();
}

void TfrmZDYHelp::TBCloseClick()
{
    // The result is set to Rejected, the pending edit is written and the layout is saved before
    // the dialog closes.
    setResult(QDialog::Rejected);
    focusSearch();
    SaveGridLayout(layoutName(), cxGrid1, QStringLiteral("自定义数据"));
    reject();
}

void TfrmZDYHelp::closeEvent(QCloseEvent *event)
{
    // Moving focus to the search box ends a cell edit in progress before the window closes.
    ZDYName->setFocus();
    ModuleDialog::closeEvent(event);
}

void TfrmZDYHelp::V1NamePropertiesEditValueChanged(const QString &text)
{
    saveName(text);
}

void TfrmZDYHelp::saveName(const QString &text)
{
    // A blank name is ignored, so clearing a name never renames the item to nothing.
    const QString name = text.trimmed();
    if (name.isEmpty())
        return; // a name cleared to blank is not saved
    if (ClientDataSet1->isEmpty())
        return;
    // The working row takes the name first; its number, empty for a new row, decides whether the
    // store adds or renames.
    ClientDataSet1->setFieldValue(u"ZdyName", name);
    ClientDataSet1->post();
    const auto saved =
        m_store.saveName(kind(), ClientDataSet1->fieldText(u"ZDYNO").trimmed(), name);
    switch (saved.result) {
    case ItemDictionaryStore::NameResult::Saved:
        // For a new row this is the SY number the store drew; a rename gets its old number back.
        ClientDataSet1->setFieldValue(u"ZDYNo", saved.number);
        ClientDataSet1->post();
        break;
    case ItemDictionaryStore::NameResult::NoNumber:
        tellFailure(messageTitle(), QStringLiteral("取最大编号失败！"), saved.failure);
        break;
    case ItemDictionaryStore::NameResult::Duplicate:
        tell(QStringLiteral("名称重复！"));
        break;
    case ItemDictionaryStore::NameResult::Failed:
        tellFailure(messageTitle(), QStringLiteral("保存失败！"), saved.failure);
        break;
    }
}

void TfrmZDYHelp::saveColumn(ItemDictionaryStore::Column column, const QString &text)
{
    using Column = ItemDictionaryStore::Column;
    if (ClientDataSet1->isEmpty())
        return;
    // These field names match the store's column names for the same Column.
    const QString field = column == Column::OrderNo ? QStringLiteral("OrderNo")
                          : column == Column::Note  ? QStringLiteral("Note")
                          : column == Column::Flag  ? QStringLiteral("ZdyFlag")
                                                    : QStringLiteral("HelpType");
    const QString number = ClientDataSet1->fieldText(u"ZdyNo");
    // After a refused or failed save the cell shows again what the database holds, never a
    // value that was not stored.
    const auto showStored = [&] {
        // If reading the stored value fails too, the row edit is cancelled instead.
        try {
            ClientDataSet1->setFieldValue(field, m_store.storedValue(column, number));
            ClientDataSet1->post();
        } catch (const DbError &) {
            ClientDataSet1->cancel();
        }
    };
    // A value is refused on a row with no name, and the cell is put back to what the database
    // holds.
    if (ClientDataSet1->fieldText(u"ZdyName").trimmed().isEmpty()) {
        tell(QStringLiteral("名称不能为空!"));
        showStored();
        return;
    }
    QString v = text;
    // A cleared cell is read as 0; for example an emptied order number is saved as 0 instead of
    // being refused.
    if (v.trimmed().isEmpty())
        v = QStringLiteral("0");
    const ColumnValue value = ItemDictionaryStore::readColumnValue(column, v);
    if (!value.refusal.isEmpty()) {
        tell(value.refusal);
        showStored();
        return;
    }
    // The working row holds what is written (a number as rounded to its column).
    ClientDataSet1->setFieldValue(field, value.value);
    ClientDataSet1->post();
    // If the write fails, the cell is restored and the DbError is rethrown to the guarded handler.
    try {
        m_store.saveColumn(column, number, value.value);
    } catch (const DbError &) {
        showStored();
        throw;
    }
}

void TfrmZDYHelp::V1OrderNoPropertiesEditValueChanged(const QString &text)
{
    saveColumn(ItemDictionaryStore::Column::OrderNo, text);
}

void TfrmZDYHelp::V1NotePropertiesEditValueChanged(const QString &text)
{
    saveColumn(ItemDictionaryStore::Column::Note, text);
}

void TfrmZDYHelp::V1Column1PropertiesEditValueChanged(const QString &text)
{
    saveColumn(ItemDictionaryStore::Column::Flag, text);
}

void TfrmZDYHelp::V1HelpTypePropertiesEditValueChanged(const QString &text)
{
    saveColumn(ItemDictionaryStore::Column::HelpType, text);
}

} // namespace vorn
