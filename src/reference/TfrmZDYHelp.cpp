#include "TfrmZDYHelp.h"

#include "common/GridLayout.h"
#include "common/PanelFilter.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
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

// Search text goes into a like pattern between quotes; an inner quote is doubled.
QString quoted(const QString &text)
{
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A connection of the dialog's own, opened before the store and the queries are made on it.
std::unique_ptr<Connection> openOwnConnection(const QString &connectionString)
{
    // A connection that cannot be opened is not reported here: the first query reports it.
    installEngineSetup();
    auto connection = std::make_unique<Connection>();
    connection->open(connectionString);
    return connection;
}

} // namespace

TfrmZDYHelp::TfrmZDYHelp(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), ClientDataSet1(new WorkingDataset(this, 100)),
      ADOConnection1(openOwnConnection(context.session().connectionString)),
      m_store(ADOConnection1.get()), ADOQueryMain(new Query(ADOConnection1.get(), this))
{
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    // ZJM, the pinyin initials of the name, is computed here on every engine; it serves the
    // search only.
    ADOQueryMain->addCalculatedField(QStringLiteral("ZJM"), FieldType::String,
                                     [](const RowStore &store, int row) -> QVariant {
                                         const int col = store.indexOf(u"ZdyName");
                                         if (col < 0 || store.isNull(row, col))
                                             return QString();
                                         return pinyinInitials(store.textView(row, col));
                                     });
    build();
}

TfrmZDYHelp::~TfrmZDYHelp()
{
    // The grid and the queries go before the connection they use.
    delete cxGrid1;
    delete ADOQueryMain;
}

void TfrmZDYHelp::build()
{
    setObjectName(QStringLiteral("frmZDYHelp"));
    setWindowTitle(QStringLiteral("项目维护"));
    resize(461, 528);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    ToolButton1 = addButton(ToolBar1, QStringLiteral("ToolButton1"), QStringLiteral("选择"), 14,
                            [this] { ToolButton1Click(); });
    TBAdd = addButton(ToolBar1, QStringLiteral("TBAdd"), QStringLiteral("增行"), 3,
                      [this] { TBAddClick(); });
    TBDel = addButton(ToolBar1, QStringLiteral("TBDel"), QStringLiteral("删行"), 17,
                      [this] { TBDelClick(); });
    TBEdit = addButton(ToolBar1, QStringLiteral("TBEdit"), QStringLiteral("修改"), 54,
                       [this] { TBEditClick(); });
    TBClose = addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), 55,
                        [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    FormKit::paintSkyBlue(Panel1);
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
    V1Code->setVisible(false);
    V1Code->setReadOnly(true);
    V1OrderNo->setVisible(false);
    V1Note->setVisible(false);
    V1ZdyFlag->setVisible(false);
    V1HelpType->setVisible(false);
    V1Name->setWidth(260);
    cxGrid1->setEditable(false);
    cxGrid1->setRowSelect(true);
    watchGrid(cxGrid1);
    layout->addWidget(cxGrid1, 1);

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
    connect(V1ZdyFlag, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1Column1PropertiesEditValueChanged));
    connect(V1HelpType, &GridColumn::editValueChanged, this,
            cellHandler(&TfrmZDYHelp::V1HelpTypePropertiesEditValueChanged));
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this, handler([this] { TV1CellDblClick(); }));
}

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
    LoadItems();
    LoadGridLayout(layoutName(), cxGrid1, QStringLiteral("自定义数据"));
    setWindowTitle(FItemTitle.trimmed());
    // The inputs decide these columns whatever the layout file says.
    V1Note->setVisible(FShowNote);
    V1ZdyFlag->setVisible(FShowFlag);
    V1OrderNo->setVisible(FShowOrderNo);
    if (FViewOnly) {
        FormKit::setButtonVisible(TBAdd, false);
        FormKit::setButtonVisible(TBDel, false);
        FormKit::setButtonVisible(TBEdit, false);
        Label2->setVisible(false);
    }
}

void TfrmZDYHelp::LoadItems()
{
    m_store.openItems(*ADOQueryMain, kind());
    CreateWorkingDataset10(*ADOQueryMain, *ClientDataSet1);
    FillWorkingDataset10(*ADOQueryMain, *ClientDataSet1);
}

void TfrmZDYHelp::ZDYNameChange()
{
    const QString t = quoted(ZDYName->text().trimmed());
    QString filter;
    if (!t.isEmpty())
        filter = QStringLiteral(" zdyname like '%") + t + QStringLiteral("%'") +
                 QStringLiteral(" or Note like '%") + t + QStringLiteral("%'") +
                 QStringLiteral(" or ZJM like '%") + t + QStringLiteral("%'");
    if (ADOQueryMain->isOpen()) {
        ApplyDatasetFilter(*ADOQueryMain, filter);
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
    focusSearch();
    accept();
}

void TfrmZDYHelp::TV1CellDblClick()
{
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
    if (no.isEmpty() && ClientDataSet1->fieldText(u"ZDYName").trimmed().isEmpty()) {
        ClientDataSet1->deleteRow();
        return;
    }
    if (Messages::show(MsgIcon::None, QStringLiteral("提示信息"), QStringLiteral("确定要删除吗?"),
                       MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    m_store.remove(no, FItemType);
    ClientDataSet1->deleteRow();
}

void TfrmZDYHelp::TBCloseClick()
{
    setResult(QDialog::Rejected);
    focusSearch();
    SaveGridLayout(layoutName(), cxGrid1, QStringLiteral("自定义数据"));
    reject();
}

void TfrmZDYHelp::closeEvent(QCloseEvent *event)
{
    ZDYName->setFocus();
    ModuleDialog::closeEvent(event);
}

void TfrmZDYHelp::V1NamePropertiesEditValueChanged(const QString &text)
{
    saveName(text);
}

void TfrmZDYHelp::saveName(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return; // a name cleared to blank is not saved
    if (ClientDataSet1->isEmpty())
        return;
    ClientDataSet1->setFieldValue(u"ZdyName", name);
    ClientDataSet1->post();
    const auto saved =
        m_store.saveName(kind(), ClientDataSet1->fieldText(u"ZDYNO").trimmed(), name);
    switch (saved.result) {
    case ItemDictionaryStore::NameResult::Saved:
        ClientDataSet1->setFieldValue(u"ZDYNo", saved.number);
        ClientDataSet1->post();
        break;
    case ItemDictionaryStore::NameResult::NoNumber:
        tell(QStringLiteral("取最大编号失败！"));
        break;
    case ItemDictionaryStore::NameResult::Duplicate:
        tell(QStringLiteral("名称重复！"));
        break;
    case ItemDictionaryStore::NameResult::Failed:
        tell(QStringLiteral("保存失败！"));
        break;
    }
}

void TfrmZDYHelp::saveColumn(ItemDictionaryStore::Column column, const QString &text)
{
    using Column = ItemDictionaryStore::Column;
    if (ClientDataSet1->isEmpty())
        return;
    if (ClientDataSet1->fieldText(u"ZdyName").trimmed().isEmpty()) {
        tell(QStringLiteral("名称不能为空!"));
        return;
    }
    QString v = text;
    if (v.trimmed().isEmpty())
        v = QStringLiteral("0");
    const QString t = v.trimmed();
    QVariant value;
    switch (column) {
    case Column::OrderNo: {
        bool ok = false;
        const double number = t.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' 不是有效的数字（顺序号）").arg(t));
        ClientDataSet1->setFieldValue(u"OrderNo", v);
        value = number;
        break;
    }
    case Column::Note:
        ClientDataSet1->setFieldValue(u"Note", v);
        value = t;
        break;
    case Column::Flag: {
        bool ok = false;
        const int flag = t.toInt(&ok);
        if (!ok) {
            tell(QStringLiteral("标志必须是整数！"));
            return;
        }
        ClientDataSet1->setFieldValue(u"ZdyFlag", flag);
        value = flag;
        break;
    }
    case Column::HelpType:
        ClientDataSet1->setFieldValue(u"HelpType", v);
        value = t;
        break;
    }
    ClientDataSet1->post();
    m_store.saveColumn(column, ClientDataSet1->fieldText(u"ZdyNo"), value);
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
