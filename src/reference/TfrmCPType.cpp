#include "TfrmCPType.h"

#include "common/FormKit.h"
#include "common/SerialNumbers.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "platform/ui/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

const QString &title()
{
    static const QString t = QStringLiteral("提示");
    return t;
}

void tell(const QString &text)
{
    Messages::plain(title(), text);
}

} // namespace

TfrmCPType::TfrmCPType(QWidget *owner, Connection *connection)
    : QWidget(owner), ADOQueryTree(new Query(connection, this)),
      ADOQueryTemp(new Query(connection, this)), ADOQueryCmd(new Query(connection, this))
{
    setObjectName(QStringLiteral("frmCPType"));
    setWindowTitle(QStringLiteral("产品类别"));
    ADOQueryTree->setObjectName(QStringLiteral("ADOQueryTree"));
    ADOQueryTemp->setObjectName(QStringLiteral("ADOQueryTemp"));
    ADOQueryCmd->setObjectName(QStringLiteral("ADOQueryCmd"));
    ADOQueryTree->setReadOnly(true);
    ADOQueryTemp->setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    TBRafresh = FormKit::addButton(ToolBar1, QStringLiteral("TBRafresh"), QStringLiteral("刷新"), 9,
                                   [this] { TBRafreshClick(); });
    TBAdd = FormKit::addButton(ToolBar1, QStringLiteral("TBAdd"), QStringLiteral("新增子类"), 3,
                               [this] { TBAddClick(); });
    ToolButton1 = FormKit::addButton(ToolBar1, QStringLiteral("ToolButton1"),
                                     QStringLiteral("保存"), 14, [this] { ToolButton1Click(); });
    TBDel = FormKit::addButton(ToolBar1, QStringLiteral("TBDel"), QStringLiteral("删除"), 17,
                               [this] { TBDelClick(); });
    TBClose = FormKit::addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), 55,
                                 [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    cxDBTreeList1 = new DataTree(this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setDataSet(ADOQueryTree, QStringLiteral("CPID"), QStringLiteral("CPParent"),
                              QStringLiteral("CPName"), QStringLiteral("-1"));
    cxDBTreeList1->setMinimumWidth(260);
    connect(cxDBTreeList1, &QAbstractItemView::clicked, this,
            [this] { FormKit::guarded([this] { cxDBTreeList1Click(); }); });
    body->addWidget(cxDBTreeList1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    FormKit::paintSkyBlue(Panel1);
    auto *form = new QFormLayout(Panel1);
    CPTopName = new QLineEdit(Panel1);
    CPTopName->setObjectName(QStringLiteral("CPTopName"));
    CPTopName->setReadOnly(true);
    CPName = new QLineEdit(Panel1);
    CPName->setObjectName(QStringLiteral("CPName"));
    CPNo = new QLineEdit(Panel1);
    CPNo->setObjectName(QStringLiteral("CPNo"));
    form->addRow(QStringLiteral("父    类"), CPTopName);
    form->addRow(QStringLiteral("类别名称"), CPName);
    form->addRow(QStringLiteral("类别编码"), CPNo);
    CPName->installEventFilter(this);
    body->addWidget(Panel1, 1);
    layout->addLayout(body, 1);
    resize(760, 520);
}

TfrmCPType::~TfrmCPType() = default;

void TfrmCPType::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An MDI child is shown again when it is maximised; the tree loads once per opening.
    if (!m_shown) {
        m_shown = true;
        FormKit::guarded([this] { FormShow(); });
    }
}

bool TfrmCPType::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CPName && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CPNo->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCPType::FormShow()
{
    LoadTree();
}

void TfrmCPType::LoadTree()
{
    ADOQueryTree->close();
    // Categories without an order come first on every engine.
    ADOQueryTree->setSql(QStringLiteral(
        "select * from CP_Type order by CPlevel,"
        "case when CPOrder is null then 0 else 1 end,CPOrder,CPName"));
    ADOQueryTree->open();
    cxDBTreeList1->expandFirstTopLevelOneLevel();
}

void TfrmCPType::TBRafreshClick()
{
    LoadTree();
}

void TfrmCPType::TBAddClick()
{
    FEditMode = Adding;
    CPTopName->setText(ADOQueryTree->isEmpty() ? QString()
                                               : ADOQueryTree->fieldText(u"CPName").trimmed());
    FEditID.clear();
    CPName->clear();
    CPNo->clear();
    CPName->setFocus();
}

void TfrmCPType::cxDBTreeList1Click()
{
    if (ADOQueryTree->isEmpty())
        return;
    FEditMode = Editing;
    ADOQueryTemp->close();
    ADOQueryTemp->setSql(QStringLiteral("select * from CP_Type where CPID=:CPID"));
    ADOQueryTemp->bindValue(QStringLiteral(":CPID"),
                            ADOQueryTree->fieldText(u"CPParent").trimmed());
    ADOQueryTemp->open();
    FEditID = ADOQueryTree->fieldText(u"CPID").trimmed();
    CPTopName->setText(ADOQueryTemp->isEmpty() ? QString()
                                               : ADOQueryTemp->fieldText(u"CPName").trimmed());
    CPName->setText(ADOQueryTree->fieldText(u"CPName").trimmed());
    CPNo->setText(ADOQueryTree->fieldText(u"CPNo").trimmed());
}

void TfrmCPType::ToolButton1Click()
{
    if (CPName->text().trimmed().isEmpty()) {
        tell(QStringLiteral("类别名称不能为空！"));
        return;
    }
    if (CPNo->text().trimmed().isEmpty()) {
        tell(QStringLiteral("类别编码不能为空！"));
        return;
    }
    // With no category picked and no sub-category started there is nothing to save into.
    if (FEditMode != Adding && FEditMode != Editing) {
        tell(QStringLiteral("请先选择类别或点击新增子类！"));
        return;
    }
    save();
}

void TfrmCPType::save()
{
    Connection *conn = ADOQueryCmd->connection();
    try {
        conn->beginTransaction();
        QString key;
        if (FEditMode == Adding) {
            if (!GetSerialNumber(*ADOQueryCmd, key, QStringLiteral("CP"), QStringLiteral("CP_Type"),
                                 4, 1)) {
                conn->rollback();
                tell(QStringLiteral("区最大号失败！"));
                return;
            }
        } else {
            key = FEditID.trimmed();
        }
        ADOQueryCmd->close();
        ADOQueryCmd->setSql(QStringLiteral("select * from CP_Type where CPID=:CPID"));
        ADOQueryCmd->bindValue(QStringLiteral(":CPID"), FEditID.trimmed());
        ADOQueryCmd->open();
        if (FEditMode == Adding) {
            if (ADOQueryTree->isEmpty())
                throw DbError(QStringLiteral("No category is focused to add under"));
            ADOQueryCmd->append();
            ADOQueryCmd->setFieldValue(u"CPID", key);
            ADOQueryCmd->setFieldValue(u"CPName", CPName->text().trimmed());
            ADOQueryCmd->setFieldValue(u"CPNo", CPNo->text().trimmed());
            ADOQueryCmd->setFieldValue(u"CPParent", ADOQueryTree->fieldText(u"CPID").trimmed());
            ADOQueryCmd->setFieldValue(u"CPLevel",
                                       ADOQueryTree->fieldValue(u"CPLevel").toInt() + 1);
            ADOQueryCmd->post();
        } else {
            // The category may have been deleted from another workstation meanwhile.
            if (ADOQueryCmd->isEmpty())
                throw DbError(QStringLiteral("The category no longer exists"));
            ADOQueryCmd->edit();
            ADOQueryCmd->setFieldValue(u"CPID", key);
            ADOQueryCmd->setFieldValue(u"CPName", CPName->text().trimmed());
            ADOQueryCmd->setFieldValue(u"CPNo", CPNo->text().trimmed());
            ADOQueryCmd->post();
        }
        conn->commit();
        tell(QStringLiteral("保存成功!"));
    } catch (const std::exception &) {
        ADOQueryCmd->cancel();
        conn->rollback();
        tell(QStringLiteral("保存失败!"));
    }
}

void TfrmCPType::TBDelClick()
{
    if (ADOQueryTree->isEmpty())
        return;
    if (ADOQueryTree->fieldValue(u"CPLevel").toInt() == 0)
        return; // top-level categories stay
    const QString id = ADOQueryTree->fieldText(u"CPID").trimmed();
    ADOQueryTemp->close();
    ADOQueryTemp->setSql(QStringLiteral("select * from CP_Type where CPParent=:id"));
    ADOQueryTemp->bindValue(QStringLiteral(":id"), id);
    ADOQueryTemp->open();
    if (!ADOQueryTemp->isEmpty()) {
        tell(QStringLiteral("已经定义子类不能删除！"));
        return;
    }
    ADOQueryTemp->close();
    ADOQueryTemp->setSql(QStringLiteral("select * from CP_YDang where CYType=:id"));
    ADOQueryTemp->bindValue(QStringLiteral(":id"), id);
    ADOQueryTemp->open();
    if (!ADOQueryTemp->isEmpty()) {
        tell(QStringLiteral("已经有产品属于此类不能删除！"));
        return;
    }
    if (Messages::question(title(), QStringLiteral("确定要删除数据吗？")) != MsgAnswer::Yes)
        return;
    ADOQueryCmd->close();
    ADOQueryCmd->setSql(QStringLiteral("delete from CP_Type where CPID=:id or CPParent=:parent"));
    ADOQueryCmd->bindValue(QStringLiteral(":id"), id);
    ADOQueryCmd->bindValue(QStringLiteral(":parent"), id);
    ADOQueryCmd->execSql();
    LoadTree();
}

void TfrmCPType::TBCloseClick()
{
    close();
}

} // namespace vorn
