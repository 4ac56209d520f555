/*
 * Window over the product category tree. ADOQueryTree holds the category rows that CategoryStore
 * opens, and cxDBTreeList1 draws them from CPID and CPParent, labelled by CPName. Clicking a node
 * loads it into the panel's boxes and sets FEditMode to Editing. TBAddClick clears the boxes and
 * sets Adding, with the current node as the parent. ToolButton1Click checks the boxes and the
 * mode, then save picks update, addTopLevel or add on the store and reports the outcome.
 * TBDelClick asks the store whether the current node may go before removing it and reloading.
 */
#include "TfrmCPType.h"

#include "common/FailureMessages.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

TfrmCPType::TfrmCPType(QWidget *owner, const ModuleContext &context)
    : ModuleWindow(owner, context), m_store(context.connection()),
      ADOQueryTree(new Query(context.connection(), this))
{
    setObjectName(QStringLiteral("frmCPType"));
    setWindowTitle(QStringLiteral("产品类别"));
    ADOQueryTree->setObjectName(QStringLiteral("ADOQueryTree"));
    // Changes go through m_store, so the query is only read.
    ADOQueryTree->setReadOnly(true);

    QVBoxLayout *layout = FormKit::stackLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    TBRafresh = addButton(ToolBar1, QStringLiteral("TBRafresh"), QStringLiteral("刷新"),
                          Picture::Refresh, [this] { TBRafreshClick(); });
    TBAdd = addButton(ToolBar1, QStringLiteral("TBAdd"), QStringLiteral("新增子类"), Picture::Add,
                      [this] { TBAddClick(); });
    ToolButton1 = addButton(ToolBar1, QStringLiteral("ToolButton1"), QStringLiteral("保存"),
                            Picture::Save, [this] { ToolButton1Click(); });
    TBDel = addButton(ToolBar1, QStringLiteral("TBDel"), QStringLiteral("删除"), Picture::Delete,
                      [this] { TBDelClick(); });
    TBClose = addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
                        [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    cxDBTreeList1 = new DataTree(this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    // CPID and CPParent are passed as the key and parent fields, and CPName as the text each node
    // shows.
    cxDBTreeList1->setDataSet(ADOQueryTree, QStringLiteral("CPID"), QStringLiteral("CPParent"),
                              QStringLiteral("CPName"), QStringLiteral("-1"));
    cxDBTreeList1->setMinimumWidth(260);
    connect(cxDBTreeList1, &QAbstractItemView::clicked, this,
            handler([this] { cxDBTreeList1Click(); }));
    // The tree takes the room; the panel is as wide as its boxes need.
    body->addWidget(cxDBTreeList1, 1);

    Panel1 = FormKit::createPanel(this, QStringLiteral("Panel1"));
    auto *form = new QFormLayout(Panel1);
    CPTopName = new QLineEdit(Panel1);
    CPTopName->setObjectName(QStringLiteral("CPTopName"));
    CPTopName->setReadOnly(true);
    CPName = new QLineEdit(Panel1);
    CPName->setObjectName(QStringLiteral("CPName"));
    CPNo = new QLineEdit(Panel1);
    CPNo->setObjectName(QStringLiteral("CPNo"));
    // The boxes take no more than the columns they are saved into hold.
    CPName->setMaxLength(CategoryStore::nameMaxLength());
    CPNo->setMaxLength(CategoryStore::codeMaxLength());
    form->addRow(QStringLiteral("父    类"), CPTopName);
    form->addRow(QStringLiteral("类别名称"), CPName);
    form->addRow(QStringLiteral("类别编码"), CPNo);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Each box is 18 widths of 'M' in the window font; with a 9-pixel M that is 162 pixels.
    const int boxWidth = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18;
    for (QLineEdit *box : {CPTopName, CPName, CPNo})
        box->setFixedWidth(boxWidth);
    // The filter lets Enter in the name box move on to the code box.
    CPName->installEventFilter(this);
    Panel1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    body->addWidget(Panel1, 0);
    layout->addLayout(body, 1);
    resize(760, 520);
}

TfrmCPType::~TfrmCPType() = default;

bool TfrmCPType::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CPName && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Both Enter keys move focus to CPNo, and returning true keeps the key from the name box;
        // every other key and object goes to the base filter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CPNo->setFocus();
            return true;
        }
    }
    return ModuleWindow::eventFilter(watched, event);
}

void TfrmCPType::FormShow()
{
    LoadTree();
}

void TfrmCPType::LoadTree()
{
    m_store.openTree(*ADOQueryTree);
    cxDBTreeList1->expandFirstTopLevelOneLevel();
}

void TfrmCPType::TBRafreshClick()
{
    LoadTree();
}

void TfrmCPType::TBAddClick()
{
    FEditMode = Adding;
    // The parent shown is the current tree row; with an empty tree there is none and the box stays
    // blank.
    CPTopName->setText(ADOQueryTree->isEmpty() ? QString()
                                               : ADOQueryTree->fieldText(u"CPName").trimmed());
    // Adding does not use FEditID; the parent's id is read from the current row when save runs.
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
    FEditID = ADOQueryTree->fieldText(u"CPID").trimmed();
    // The parent box shows the name the store finds for CPParent, not a field of the clicked row.
    CPTopName->setText(m_store.nameOf(ADOQueryTree->fieldText(u"CPParent")));
    CPName->setText(ADOQueryTree->fieldText(u"CPName").trimmed());
    CPNo->setText(ADOQueryTree->fieldText(u"CPNo").trimmed());
}

void TfrmCPType::ToolButton1Click()
{
    // Name, then code, then mode are checked; each stops at its first failure with its own
    // message.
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
    using Result = CategoryStore::SaveResult;
    CategoryStore::Saved saved;
    // Computed once, so the same answer picks the store call below and decides the reload after a
    // save.
    const bool firstCategory = FEditMode == Adding && ADOQueryTree->isEmpty();
    if (FEditMode == Editing) {
        saved = m_store.update(FEditID, CPName->text(), CPNo->text());
    } else if (firstCategory) {
        // An empty tree has no category to add under: the first one is a top-level category.
        saved = m_store.addTopLevel(CPName->text(), CPNo->text());
    } else {
        // A sub-category goes under the tree's current row at save time, passing that row's CPID
        // and CPLevel.
        saved =
            m_store.add(ADOQueryTree->fieldText(u"CPID"),
                        ADOQueryTree->fieldValue(u"CPLevel").toInt(), CPName->text(), CPNo->text());
    }
    switch (saved.result) {
    case Result::Saved:
        tell(QStringLiteral("保存成功!"));
        // The first category shows at once; it is the parent of what is added next.
        if (firstCategory)
            LoadTree();
        break;
    case Result::NoNumber:
        tellFailure(messageTitle(), QStringLiteral("区最大号失败！"), saved.failure);
        break;
    // Missing carries no failure detail, so only the plain message is shown.
    case Result::Missing:
        tell(QStringLiteral("保存失败!"));
        break;
    case Result::Failed:
        tellFailure(messageTitle(), QStringLiteral("保存失败!"), saved.failure);
        break;
    }
}

void TfrmCPType::TBDelClick()
{
    if (ADOQueryTree->isEmpty())
        return;
    const QString id = ADOQueryTree->fieldText(u"CPID").trimmed();
    // The store decides from the id and level; each refusal returns before the question is asked.
    switch (m_store.checkDelete(id, ADOQueryTree->fieldValue(u"CPLevel").toInt())) {
    case CategoryStore::DeleteCheck::TopLevel:
        return; // top-level categories stay
    case CategoryStore::DeleteCheck::HasChildren:
        tell(QStringLiteral("已经定义子类不能删除！"));
        return;
    case CategoryStore::DeleteCheck::HasProducts:
        tell(QStringLiteral("已经有产品属于此类不能删除！"));
        return;
    case CategoryStore::DeleteCheck::Allowed:
        break;
    }
    if (ask(QStringLiteral("确定要删除数据吗？")) != MsgAnswer::Yes)
        return;
    m_store.remove(id);
    // The tree is reloaded so the removed node leaves it.
    LoadTree();
}

void TfrmCPType::TBCloseClick()
{
    close();
}

} // namespace vorn
