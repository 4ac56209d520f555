/*
 * Builds a thumbnail tile. TileImage holds one QImage, paints it centred without scaling, and
 * emits doubleClicked on a double-click. TfrmSLT places that image above a blue caption label and
 * turns the signal into a call of its opener with the tile's file name. ShowPicture and
 * ShowStoredPicture both first store the trimmed id and name and set the caption, then set or
 * decode the picture.
 */
#include "TfrmSLT.h"

#include "common/FormKit.h"
#include "platform/image/Thumbnail.h"

#include <QMouseEvent>
#include <QPainter>

namespace vorn {

void TileImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TileImage::decodePicture(const QByteArray &jpeg)
{
    // Decodes into the existing m_picture instead of assigning a new image; the repaint follows
    // either way.
    decodeThumbnailInto(jpeg, &m_picture);
    update();
}

void TileImage::paintEvent(QPaintEvent *)
{
    // A null picture paints nothing, leaving only the widget's background.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // The offsets go negative when the picture is larger than the widget, so it is cropped evenly
    // instead of scaled.
    painter.drawImage(
        QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2), m_picture);
}

void TileImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, then the signal is emitted.
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

TfrmSLT::TfrmSLT(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmSLT"));
    setFixedSize(kWidth, kHeight);
    cxImage1 = new TileImage(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setGeometry(0, 0, kWidth, 121);
    cxImage1->setCursor(Qt::PointingHandCursor);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 121, kWidth, 17);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    palette.setColor(QPalette::WindowText, Qt::blue);
    Panel1->setPalette(palette);
    connect(cxImage1, &TileImage::doubleClicked, this,
            [this] { FormKit::guarded([this] { cxImage1DblClick(); }); });
}

void TfrmSLT::setOpener(std::function<void(const QString &)> opener)
{
    m_opener = std::move(opener);
}

void TfrmSLT::showNames(const QString &pictureId, const QString &fileName)
{
    FPictureID = pictureId.trimmed();
    FFileName = fileName.trimmed();
    Panel1->setText(FFileName);
    Panel1->setToolTip(FFileName);
}

void TfrmSLT::ShowPicture(const QString &pictureId, const QString &fileName, const QImage &picture)
{
    showNames(pictureId, fileName);
    cxImage1->setPicture(picture);
}

void TfrmSLT::ShowStoredPicture(const QString &pictureId, const QString &fileName,
                                const QByteArray &jpeg)
{
    showNames(pictureId, fileName);
    cxImage1->decodePicture(jpeg);
}

void TfrmSLT::cxImage1DblClick()
{
    // Nothing happens without an opener or when the tile has no file name.
    if (m_opener && !FFileName.isEmpty())
        m_opener(FFileName);
}

} // namespace vorn
