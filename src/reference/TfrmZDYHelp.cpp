#include "TfrmZDYHelp.h"

#include "common/FormKit.h"
#include "common/GridLayout.h"
#include "common/PanelFilter.h"
#include "common/SerialNumbers.h"
#include "common/WorkingDataset.h"
#include "entry/EngineSetup.h"
#include "entry/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/pinyin/PinyinInitials.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Messages.h"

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

void tell(const QString &text)
{
    Messages::plain(QStringLiteral("提示"), text);
}

// Search text goes into a like pattern between quotes; an inner quote is doubled.
QString quoted(const QString &text)
{
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

TfrmZDYHelp::TfrmZDYHelp(QWidget *owner) : TfrmZDYHelp(owner, gConnectionString) {}

TfrmZDYHelp::TfrmZDYHelp(QWidget *owner, const QString &connectionString)
    : QDialog(owner), ClientDataSet1(new WorkingDataset(this, 100)),
      ADOConnection1(std::make_unique<Connection>())
{
    // A connection that cannot be opened is not reported here: the first query reports it.
    installEngineSetup();
    ADOConnection1->open(connectionString);
    ADOQueryMain = new Query(ADOConnection1.get(), this);
    ADOQueryTemp = new Query(ADOConnection1.get(), this);
    ADOQueryCmd = new Query(ADOConnection1.get(), this);
    ADOQueryMain->setObjectName(QStringLiteral("ADOQueryMain"));
    ADOQueryTemp->setObjectName(QStringLiteral("ADOQueryTemp"));
    ADOQueryCmd->setObjectName(QStringLiteral("ADOQueryCmd"));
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
    delete ADOQueryTemp;
    delete ADOQueryCmd;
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
    ToolButton1 = FormKit::addButton(ToolBar1, QStringLiteral("ToolButton1"),
                                     QStringLiteral("选择"), 14, [this] { ToolButton1Click(); });
    TBAdd = FormKit::addButton(ToolBar1, QStringLiteral("TBAdd"), QStringLiteral("增行"), 3,
                               [this] { TBAddClick(); });
    TBDel = FormKit::addButton(ToolBar1, QStringLiteral("TBDel"), QStringLiteral("删行"), 17,
                               [this] { TBDelClick(); });
    TBEdit = FormKit::addButton(ToolBar1, QStringLiteral("TBEdit"), QStringLiteral("修改"), 54,
                                [this] { TBEditClick(); });
    TBClose = FormKit::addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), 55,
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
    connect(ZDYName, &QLineEdit::textChanged, this,
            [this] { FormKit::guarded([this] { ZDYNameChange(); }); });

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
    layout->addWidget(cxGrid1, 1);

    auto handler = [this](void (TfrmZDYHelp::*member)(const QString &)) {
        return [this, member](const QString &text) {
            FormKit::guarded([&] { (this->*member)(text); });
        };
    };
    connect(V1Name, &GridColumn::editValueChanged, this,
            handler(&TfrmZDYHelp::V1NamePropertiesEditValueChanged));
    connect(V1OrderNo, &GridColumn::editValueChanged, this,
            handler(&TfrmZDYHelp::V1OrderNoPropertiesEditValueChanged));
    connect(V1Note, &GridColumn::editValueChanged, this,
            handler(&TfrmZDYHelp::V1NotePropertiesEditValueChanged));
    connect(V1ZdyFlag, &GridColumn::editValueChanged, this,
            handler(&TfrmZDYHelp::V1Column1PropertiesEditValueChanged));
    connect(V1HelpType, &GridColumn::editValueChanged, this,
            handler(&TfrmZDYHelp::V1HelpTypePropertiesEditValueChanged));
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this,
            [this] { FormKit::guarded([this] { TV1CellDblClick(); }); });
}

QString TfrmZDYHelp::layoutName() const
{
    return QStringLiteral("自定义") + FItemType;
}

void TfrmZDYHelp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormKit::guarded([this] { FormShow(); });
    }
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
    ADOQueryMain->beginUpdate();
    try {
        ADOQueryMain->close();
        ADOQueryMain->setSql(QStringLiteral("select A.* from KH_ZDY A where A.Type=:Type"));
        if (!FMainType.trimmed().isEmpty())
            ADOQueryMain->addSql(QStringLiteral(" and A.MainType=:MainType"));
        ADOQueryMain->bindValue(QStringLiteral(":Type"), FItemType);
        if (!FMainType.trimmed().isEmpty())
            ADOQueryMain->bindValue(QStringLiteral(":MainType"), FMainType.trimmed());
        ADOQueryMain->open();
    } catch (...) {
        ADOQueryMain->endUpdate();
        throw;
    }
    ADOQueryMain->endUpdate();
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
    ADOQueryCmd->close();
    ADOQueryCmd->setSql(QStringLiteral("delete from KH_ZDY where ZDYNo=:No"));
    ADOQueryCmd->addSql(QStringLiteral(" and Type=:Type"));
    ADOQueryCmd->bindValue(QStringLiteral(":No"), no);
    ADOQueryCmd->bindValue(QStringLiteral(":Type"), FItemType.trimmed());
    ADOQueryCmd->execSql();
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
    QDialog::closeEvent(event);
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
    const QString kind = FItemType.trimmed();
    const QString mainType = FMainType.trimmed();
    const QString oldNo = ClientDataSet1->fieldText(u"ZDYNO").trimmed();
    Connection &conn = *ADOConnection1;
    try {
        conn.beginTransaction();
        // The kind's header row comes with its first item.
        ADOQueryTemp->close();
        ADOQueryTemp->setSql(QStringLiteral("select * from KH_ZDY where ZdyNo=:No"));
        ADOQueryTemp->bindValue(QStringLiteral(":No"), kind);
        ADOQueryTemp->open();
        if (ADOQueryTemp->isEmpty()) {
            ADOQueryCmd->close();
            ADOQueryCmd->setSql(QStringLiteral("insert into KH_ZDY(ZDYNo,ZDYName,Type,MainType) "
                                               "select :ZDYNo,:ZDYName,:Type,:MainType "));
            ADOQueryCmd->bindValue(QStringLiteral(":ZDYNo"), kind);
            ADOQueryCmd->bindValue(QStringLiteral(":ZDYName"), FItemTitle.trimmed());
            ADOQueryCmd->bindValue(QStringLiteral(":Type"), QStringLiteral("Main"));
            ADOQueryCmd->bindValue(QStringLiteral(":MainType"), mainType);
            ADOQueryCmd->execSql();
        }
        QString no = oldNo;
        if (no.isEmpty() &&
            !GetSerialNumber10(*ADOQueryTemp, no, QStringLiteral("SY"), QStringLiteral("KH_ZDY"),
                               3, 1)) {
            conn.rollback();
            tell(QStringLiteral("取最大编号失败！"));
            return;
        }
        ADOQueryTemp->close();
        ADOQueryTemp->setSql(QStringLiteral("select * from KH_Zdy where Type=:Type"));
        if (!mainType.isEmpty())
            ADOQueryTemp->addSql(QStringLiteral(" and MainType=:MainType"));
        ADOQueryTemp->addSql(QStringLiteral(" and ZdyName=:Name"));
        ADOQueryTemp->bindValue(QStringLiteral(":Type"), kind);
        if (!mainType.isEmpty())
            ADOQueryTemp->bindValue(QStringLiteral(":MainType"), mainType);
        ADOQueryTemp->bindValue(QStringLiteral(":Name"), name);
        ADOQueryTemp->open();
        const int same = ADOQueryTemp->recordCount();
        const bool duplicate =
            same >= 2 || (same == 1 && oldNo.isEmpty()) ||
            (same == 1 && ADOQueryTemp->fieldText(u"ZdyNo").trimmed() != oldNo);
        if (duplicate) {
            conn.rollback();
            tell(QStringLiteral("名称重复！"));
            return;
        }
        // A renamed item keeps what else it held; a new one starts with the default note.
        QVariant orderNo, flag, helpType, note = FDefaultNote.trimmed();
        if (!oldNo.isEmpty()) {
            ADOQueryTemp->close();
            ADOQueryTemp->setSql(QStringLiteral("select * from KH_ZDY where ZDYNO=:No"));
            ADOQueryTemp->bindValue(QStringLiteral(":No"), oldNo);
            ADOQueryTemp->open();
            if (!ADOQueryTemp->isEmpty()) {
                orderNo = ADOQueryTemp->fieldValue(u"OrderNo");
                flag = ADOQueryTemp->fieldValue(u"ZdyFlag");
                helpType = ADOQueryTemp->fieldValue(u"HelpType");
                note = ADOQueryTemp->fieldValue(u"Note");
            }
        }
        ADOQueryCmd->close();
        ADOQueryCmd->setSql(QStringLiteral("delete from KH_ZDY where ZDYNO=:No"));
        ADOQueryCmd->bindValue(QStringLiteral(":No"), oldNo);
        ADOQueryCmd->execSql();
        ADOQueryCmd->close();
        ADOQueryCmd->setSql(QStringLiteral("select * from KH_ZDY where 1<>1"));
        ADOQueryCmd->open();
        ADOQueryCmd->append();
        ADOQueryCmd->setFieldValue(u"ZDYNo", no);
        ADOQueryCmd->setFieldValue(u"ZDYName", name);
        ADOQueryCmd->setFieldValue(u"Note", note);
        ADOQueryCmd->setFieldValue(u"Type", kind);
        ADOQueryCmd->setFieldValue(u"valid", QStringLiteral("Y"));
        if (!mainType.isEmpty())
            ADOQueryCmd->setFieldValue(u"MainType", mainType);
        if (!oldNo.isEmpty()) {
            ADOQueryCmd->setFieldValue(u"OrderNo", orderNo);
            ADOQueryCmd->setFieldValue(u"ZdyFlag", flag);
            ADOQueryCmd->setFieldValue(u"HelpType", helpType);
        }
        ADOQueryCmd->post();
        ClientDataSet1->setFieldValue(u"ZDYNo", no);
        ClientDataSet1->post();
        conn.commit();
    } catch (const std::exception &) {
        ADOQueryCmd->cancel();
        conn.rollback();
        tell(QStringLiteral("保存失败！"));
    }
}

void TfrmZDYHelp::saveColumn(Column column, const QString &text)
{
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
    QString set;
    QVariant value;
    switch (column) {
    case Column::OrderNo: {
        bool ok = false;
        const double number = t.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' 不是有效的数字（顺序号）").arg(t));
        ClientDataSet1->setFieldValue(u"OrderNo", v);
        set = QStringLiteral("OrderNo");
        value = number;
        break;
    }
    case Column::Note:
        ClientDataSet1->setFieldValue(u"Note", v);
        set = QStringLiteral("Note");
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
        set = QStringLiteral("ZdyFlag");
        value = flag;
        break;
    }
    case Column::HelpType:
        ClientDataSet1->setFieldValue(u"HelpType", v);
        set = QStringLiteral("HelpType");
        value = t;
        break;
    }
    ClientDataSet1->post();
    ADOQueryCmd->close();
    ADOQueryCmd->setSql(QStringLiteral("Update KH_Zdy Set ") + set + QStringLiteral("=:Value"));
    ADOQueryCmd->addSql(QStringLiteral(" where ZdyNo=:No"));
    ADOQueryCmd->bindValue(QStringLiteral(":Value"), value);
    ADOQueryCmd->bindValue(QStringLiteral(":No"), ClientDataSet1->fieldText(u"ZdyNo").trimmed());
    ADOQueryCmd->execSql();
}

void TfrmZDYHelp::V1OrderNoPropertiesEditValueChanged(const QString &text)
{
    saveColumn(Column::OrderNo, text);
}

void TfrmZDYHelp::V1NotePropertiesEditValueChanged(const QString &text)
{
    saveColumn(Column::Note, text);
}

void TfrmZDYHelp::V1Column1PropertiesEditValueChanged(const QString &text)
{
    saveColumn(Column::Flag, text);
}

void TfrmZDYHelp::V1HelpTypePropertiesEditValueChanged(const QString &text)
{
    saveColumn(Column::HelpType, text);
}

} // namespace vorn
