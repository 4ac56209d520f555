/*
 * Uploads the pictures in one folder, each to the product its file matches. setFolder asks
 * PictureFolderUpload to scan the folder against the products, keeps the Scan in m_scan and fills
 * a two-column table from it. FileUpClick hands that same scan to PictureFolderUpload::upload with
 * the store settings, the operator and a progress callback, and keeps the Result in m_result. It
 * then builds one message from the scan's unmatched files and the result's failed and left-out
 * files. An upload works only from m_scan, so setFolder must run first.
 */
#include "TfrmFolderUp.h"

#include "PictureStoreSettings.h"
#include "platform/ui/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vorn {

TfrmFolderUp::TfrmFolderUp(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context)
{
    setObjectName(QStringLiteral("frmFolderUp"));
    setWindowTitle(QStringLiteral("批量上传图片"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    ToolBar1 = FormKit::createToolBar(this, QStringLiteral("ToolBar1"));
    addButton(ToolBar1, QStringLiteral("ChooseFolder"), QStringLiteral("选择文件夹"),
              Picture::Download, [this] { ChooseFolderClick(); });
    addButton(ToolBar1, QStringLiteral("FileUp"), QStringLiteral("上传"), Picture::Upload,
              [this] { FileUpClick(); });
    addButton(ToolBar1, QStringLiteral("TBClose"), QStringLiteral("关闭"), Picture::Close,
              [this] { TBCloseClick(); });
    layout->addWidget(ToolBar1);
    FolderName = new QLabel(this);
    FolderName->setObjectName(QStringLiteral("FolderName"));
    layout->addWidget(FolderName);
    // Starts with no rows; setFolder fills it, and the user cannot edit it.
    MatchTable = new QTableWidget(0, 2, this);
    MatchTable->setObjectName(QStringLiteral("MatchTable"));
    MatchTable->setHorizontalHeaderLabels({QStringLiteral("文件名称"), QStringLiteral("产品编号")});
    MatchTable->verticalHeader()->hide();
    MatchTable->horizontalHeader()->setStretchLastSection(true);
    MatchTable->setColumnWidth(0, 320);
    MatchTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(MatchTable, 1);
}

TfrmFolderUp::~TfrmFolderUp() = default;

// Called by the opener before exec and again by ChooseFolderClick. The table is emptied first, so
// a second folder replaces the rows instead of adding to them.
void TfrmFolderUp::setFolder(const QString &folder)
{
    m_folder = folder;
    FolderName->setText(QDir::toNativeSeparators(folder));
    m_scan = PictureFolderUpload::scan(context().connection(), folder);
    // The matched pictures first, by product; then those that match no product.
    MatchTable->setRowCount(0);
    // A product with several files gives several rows with the same number. An empty number marks
    // a file with no product; it is written as 没有对应的产品 in red.
    auto add = [this](const QString &file, const QString &number) {
        const int r = MatchTable->rowCount();
        MatchTable->insertRow(r);
        MatchTable->setItem(r, 0, new QTableWidgetItem(file));
        auto *item =
            new QTableWidgetItem(number.isEmpty() ? QStringLiteral("没有对应的产品") : number);
        if (number.isEmpty())
            item->setForeground(Qt::red);
        MatchTable->setItem(r, 1, item);
    };
    // Matched files are shown by file name only, while unmatched entries are added as they stand.
    for (const PictureFolderUpload::Product &p : m_scan.products)
        for (const QString &f : p.files)
            add(QFileInfo(f).fileName(), p.productNumber);
    for (const QString &f : m_scan.unmatched)
        add(f, QString());
}

void TfrmFolderUp::ChooseFolderClick()
{
    const QString folder = FileDialogs::existingFolder(this, QStringLiteral("选择图片文件夹"));
    if (!folder.isEmpty())
        setFolder(folder);
}

// Same scheme as the single-product upload: 100 steps per file plus the sent share of the current
// one. For example, index 0 of 3 with half sent gives 50 of 300.
bool TfrmFolderUp::progress(int index, int count, qint64 done, qint64 total)
{
    if (m_progress) {
        m_progress->setLabelText(
            QStringLiteral("正在上传第 %1 个文件，共 %2 个").arg(index + 1).arg(count));
        const int part = total > 0 ? int(100 * done / total) : 0;
        m_progress->setValue(index * 100 + part);
    }
    // The window stays painted and the cancel button answers while a file travels.
    QApplication::processEvents();
    return !(m_progress && m_progress->wasCanceled());
}

void TfrmFolderUp::FileUpClick()
{
    // Only matched files are uploaded, so a folder holding only unmatched pictures stops here.
    if (m_scan.products.isEmpty()) {
        tell(QStringLiteral("没有与产品编号对应的图片！"));
        return;
    }
    // The range is matchedFiles()*100, matching index*100 in progress().
    QProgressDialog dialog(QStringLiteral("正在上传。。。"), QStringLiteral("取消"), 0,
                           m_scan.matchedFiles() * 100, this);
    dialog.setObjectName(QStringLiteral("UploadProgress"));
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    // Cleared right after upload returns, before the stack dialog is destroyed.
    m_progress = &dialog;
    m_result = PictureFolderUpload::upload(
        context().connection(),
        pictureStoreSettings(context(), context().session().fileServerAddress), m_scan,
        context().session().operatorName, palette().color(QPalette::Button),
        [this](int i, int n, qint64 done, qint64 total) { return progress(i, n, done, total); });
    m_progress = nullptr;
    dialog.reset();

    const PictureFolderUpload::Result &r = m_result;
    QStringList detail;
    if (!m_scan.unmatched.isEmpty())
        detail << QStringLiteral("没有对应产品的文件：") << m_scan.unmatched;
    if (!r.failed.isEmpty())
        detail << QStringLiteral("上传失败：") << r.failed;
    if (!r.leftOut.isEmpty())
        detail << QStringLiteral("未上传的文件：") << r.leftOut;
    QString text;
    // The headline is chosen in order. A cancel reports what was stored. A connection failure is
    // named only when nothing was stored. Then comes total failure, then a partial count: 5
    // matched and 3 stored gives 3个文件上传成功，2个文件上传失败！. Otherwise every file was stored.
    if (r.cancelled)
        text = QStringLiteral("上传已取消，已上传%1个文件。").arg(r.stored);
    else if (r.lastFailure == PictureUpload::Outcome::NoConnection && r.stored == 0)
        text = QStringLiteral("无法连接到文件服务器，请检查！");
    else if (r.stored == 0)
        text = QStringLiteral("图片上传失败！");
    else if (const int notStored = m_scan.matchedFiles() - r.stored; notStored > 0)
        text = QStringLiteral("%1个文件上传成功，%2个文件上传失败！").arg(r.stored).arg(notStored);
    else
        text = QStringLiteral("%1个文件上传成功！").arg(r.stored);
    // The count of files with no product is added to whichever headline was chosen.
    if (!m_scan.unmatched.isEmpty())
        text += QStringLiteral("%1个文件没有对应的产品。").arg(m_scan.unmatched.size());
    Messages::show(MsgIcon::None, messageTitle(), text, MsgButtons::Ok,
                   detail.join(QLatin1Char('\n')));
    // The dialog stays open after an upload that stored nothing, so the user can choose another
    // folder. It closes Accepted once anything was stored, which makes the archive re-list.
    if (r.stored > 0)
        accept();
}

void TfrmFolderUp::TBCloseClick()
{
    reject();
}

} // namespace vorn
