/*
 * Manages the pictures of one product. ADOQueryFile, owned by the dialog, holds the stored files
 * for FSampleID, and the grid shows them read-only. An upload hands PictureUpload the chosen
 * files, the product number from Code and the operator name. Its progress callback drives a
 * window-modal QProgressDialog reached through m_progress, which is set only while run() is
 * working. The outcome decides which message appears, whether the list is reloaded with all types,
 * and whether the dialog closes Accepted. Deleting removes the record under the grid's current row
 * and lists the files again.
 */
#include "TfrmFileUp.h"

#include "PictureStore.h"
#include "PictureStoreSettings.h"
#include "common/FailureMessages.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/GridColumn.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressDialog>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

// The query is created in the initialiser list so it exists before the grid is bound to it.
TfrmFileUp::TfrmFileUp(QWidget *owner, const ModuleContext &context)
    : ModuleDialog(owner, context), ADOQueryFile(new Query(context.connection(), this))
{
    setObjectName(QStringLiteral("frmFileUp"));
    setWindowTitle(QStringLiteral("上传文件"));
    resize(520, 360);
    ADOQueryFile->setObjectName(QStringLiteral("ADOQueryFile"));

    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("产品编号"), this);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Code = new QLineEdit(this);
    Code->setObjectName(QStringLiteral("Code"));
    Code->setReadOnly(true);
    Code->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    head->addWidget(label);
    head->addWidget(Code, 1);
    // Shows the thumbnail of the last uploaded picture, scaled into 80 x 60.
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(80, 60);
    Image2->setScaledContents(true);
    head->addWidget(Image2);
    layout->addLayout(head);

    auto *body = new QHBoxLayout;
    cxGrid7 = new DataGrid(this);
    cxGrid7->setObjectName(QStringLiteral("cxGrid7"));
    cxGrid7->setDataSet(ADOQueryFile);
    cxGrid7->setEditable(false);
    cxGrid7->setRowSelect(true);
    cxGrid7->setHeaderMenuEnabled(false);
    cxGrid7
        ->addColumn(QStringLiteral("TV7FileName"), QStringLiteral("FileName"),
                    QStringLiteral("文件名称"))
        ->setWidth(260);
    cxGrid7
        ->addColumn(QStringLiteral("TV7FileDate"), QStringLiteral("FileDate"),
                    QStringLiteral("上传日期"))
        ->setWidth(110);
    body->addWidget(cxGrid7, 1);
    ToolBar6 = FormKit::createToolBar(this, QStringLiteral("ToolBar6"));
    ToolBar6->setOrientation(Qt::Vertical);
    addButton(ToolBar6, QStringLiteral("FileUp"), QStringLiteral("上传"), Picture::Upload,
              [this] { FileUpClick(); });
    addButton(ToolBar6, QStringLiteral("FileDel"), QStringLiteral("删除"), Picture::Delete,
              [this] { FileDelClick(); });
    body->addWidget(ToolBar6);
    layout->addLayout(body, 1);

    // A floating notice outside any layout. FileUpClick centres and shows it for the length of an
    // upload and hides it afterwards.
    Panel16 = new QLabel(QStringLiteral("正在上传。。。"), this);
    Panel16->setObjectName(QStringLiteral("Panel16"));
    Panel16->setAlignment(Qt::AlignCenter);
    Panel16->setFrameShape(QFrame::Box);
    Panel16->setAutoFillBackground(true);
    Panel16->resize(220, 40);
    Panel16->hide();
}

TfrmFileUp::~TfrmFileUp() = default;

// allTypes is passed through to the store's listing. FormShow, delete and a cancelled upload list
// with false; a finished or failed upload lists with true.
void TfrmFileUp::listFiles(bool allTypes)
{
    PictureStore(context().connection()).listFiles(*ADOQueryFile, FSampleID, allTypes);
}

void TfrmFileUp::FormShow()
{
    listFiles(false);
}

// Called by the upload as a file is sent. Each file owns 100 steps of a range of count*100. For
// example, file index 2 of 4 with 300 of 1200 bytes sent gives 2*100 + 25 = 225 of 400. A zero
// total counts as no progress instead of dividing by zero. Returns false to ask the upload to
// stop.
bool TfrmFileUp::progress(int index, int count, qint64 done, qint64 total)
{
    if (m_progress) {
        m_progress->setLabelText(QStringLiteral("正在上传第 %1 个文件，共 %2 个：%3")
                                     .arg(index + 1)
                                     .arg(count)
                                     .arg(QFileInfo(FFileList.value(index)).fileName()));
        // Whole files, plus the part of the current one already sent.
        const int part = total > 0 ? int(100 * done / total) : 0;
        m_progress->setValue(index * 100 + part);
    }
    // The window stays painted and the cancel button answers while a file travels.
    QApplication::processEvents();
    return !(m_progress && m_progress->wasCanceled());
}

void TfrmFileUp::FileUpClick()
{
    // Without a product number, no files are chosen or sent.
    if (Code->text().trimmed().isEmpty()) {
        tell(QStringLiteral("编号不能为空！"));
        return;
    }
    // Kept in a member so that progress() can name the current file by its index.
    FFileList = FileDialogs::openFileNames(this, QStringLiteral("打开"));
    if (FFileList.isEmpty())
        return;

    PictureUpload::Request request;
    request.productId = FSampleID.trimmed();
    request.productNumber = Code->text().trimmed();
    request.operatorName = context().session().operatorName;
    request.files = FFileList;
    request.background = palette().color(QPalette::Button);

    // Centred and painted at once, because during the upload the window is only redrawn through
    // the processEvents calls in progress().
    Panel16->move((width() - Panel16->width()) / 2, (height() - Panel16->height()) / 2);
    Panel16->raise();
    Panel16->show();
    Panel16->repaint();
    // The range matches progress(): 100 steps per file. With a minimum duration of 300 ms, a short
    // upload may never show the dialog.
    QProgressDialog dialog(QStringLiteral("正在上传。。。"), QStringLiteral("取消"), 0,
                           int(FFileList.size()) * 100, this);
    dialog.setObjectName(QStringLiteral("UploadProgress"));
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    // m_progress points at this stack object, so it is cleared as soon as run() returns, before
    // the dialog is destroyed. progress() checks it for null.
    m_progress = &dialog;
    PictureUpload upload(context().connection(),
                         pictureStoreSettings(context(), context().session().fileServerAddress));
    m_lastUpload = upload.run(request, [this](int i, int n, qint64 done, qint64 total) {
        return progress(i, n, done, total);
    });
    m_progress = nullptr;
    dialog.reset();
    Panel16->hide();

    using Outcome = PictureUpload::Outcome;
    const PictureUpload::Result &r = m_lastUpload;
    // NoConnection and NoSerial report and leave the dialog open without reloading. Cancelled only
    // reloads. NotPictures and Failed report, reload with all types and close Accepted. Uploaded
    // goes on to the summary below.
    switch (r.outcome) {
    case Outcome::NoConnection:
        Messages::show(MsgIcon::Warning, messageTitle(),
                       QStringLiteral("无法连接到文件服务器，请检查！"), MsgButtons::Ok, r.detail);
        return;
    case Outcome::NoSerial:
        tellFailure(messageTitle(), QStringLiteral("取图片最大号失败！"), r.failure);
        return;
    case Outcome::Cancelled:
        listFiles(false);
        return;
    case Outcome::NotPictures:
    case Outcome::Failed:
        Messages::show(MsgIcon::None, messageTitle(), QStringLiteral("图片上传失败！"),
                       MsgButtons::Ok, r.detail);
        listFiles(true);
        accept();
        return;
    case Outcome::Uploaded:
        // The pictures are recorded without a date when the server's clock could not be read.
        tellFailure(messageTitle(), QString(), r.failure);
        break;
    }
    // A null thumbnail keeps the preview that was already shown.
    if (!r.lastThumbnail.isNull())
        Image2->setPixmap(QPixmap::fromImage(r.lastThumbnail));
    listFiles(true);
    // The details list the left-out files one per line and stay empty when none were left out.
    const QString detail = r.leftOut.isEmpty() ? QString()
                                               : QStringLiteral("未上传的文件：\n") +
                                                     r.leftOut.join(QLatin1Char('\n'));
    // Only the files that were stored and recorded count; the ones left out are counted in
    // the headline, not only named in the details.
    if (r.stored > 0 && !r.leftOut.isEmpty())
        Messages::show(MsgIcon::Warning, messageTitle(),
                       QStringLiteral("%1个文件上传成功，%2个文件上传失败！")
                           .arg(r.stored)
                           .arg(r.leftOut.size()),
                       MsgButtons::Ok, detail);
    else if (r.stored > 0)
        Messages::show(MsgIcon::None, messageTitle(),
                       QString::number(r.stored) + QStringLiteral("个文件上传成功！"),
                       MsgButtons::Ok, detail);
    else
        Messages::show(MsgIcon::None, messageTitle(), QStringLiteral("图片上传失败！"),
                       MsgButtons::Ok, detail);
    // Reached only after Uploaded, so the dialog closes Accepted whatever count was reported.
    accept();
}

void TfrmFileUp::FileDelClick()
{
    // With an empty list there is no current record to delete.
    if (ADOQueryFile->isEmpty())
        return;
    // The key of the grid's current row. After removal the list is read again so the grid no
    // longer shows it.
    const QString key = ADOQueryFile->fieldText(u"XFID").trimmed();
    PictureStore(context().connection()).removePicture(key, FSampleID);
    listFiles(false);
}

} // namespace vorn
