#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <functional>

namespace vorn {

// The picture of a tile: a double-click opens the full-size picture.
class TileImage : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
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
    void cxImage1DblClick();

    QLabel *image() const { return cxImage1; }
    QLabel *caption() const { return Panel1; }

private:
    TileImage *cxImage1;
    QLabel *Panel1;
    std::function<void(const QString &)> m_opener;
};

} // namespace vorn
