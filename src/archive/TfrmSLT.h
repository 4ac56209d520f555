#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <functional>

namespace vorn {

// The picture of a tile, centred in it; a double-click opens the full-size picture. The
// picture is painted as it was decoded, with no copy of it made for the screen.
class TileImage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    // Decodes a stored JPEG thumbnail into the picture's own pixels; bytes that are not a
    // picture leave it empty.
    void decodePicture(const QByteArray &jpeg);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
};

// One thumbnail tile of the strip below a product grid: 161 x 138, the 160 x 120 thumbnail
// on top and the picture's file name in blue below it.
class TfrmSLT : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 161;
    static constexpr int kHeight = 138;

    explicit TfrmSLT(QWidget *parent = nullptr);

    QString FPictureID; // TFID
    QString FFileName;  // the full-size picture's name in the store's folder "YP"

    // What a double-click does with the tile's file name.
    void setOpener(std::function<void(const QString &fileName)> opener);

    // Shows a picture (a null picture leaves the image empty) and its names.
    void ShowPicture(const QString &pictureId, const QString &fileName, const QImage &picture);
    // The same with the picture as stored, a JPEG decoded into the tile's picture (a tile
    // shown again for another product reuses its pixels); bytes that do not decode leave the
    // image empty.
    void ShowStoredPicture(const QString &pictureId, const QString &fileName,
                           const QByteArray &jpeg);
    void cxImage1DblClick();

    TileImage *image() const { return cxImage1; }
    QLabel *caption() const { return Panel1; }

private:
    void showNames(const QString &pictureId, const QString &fileName);

    TileImage *cxImage1;
    QLabel *Panel1;
    std::function<void(const QString &)> m_opener;
};

} // namespace vorn
