// The toolbar pictures: the icon theme's picture where it has one, a drawn picture otherwise;
// never an empty box.
#include "platform/ui/IconList.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A picture a user can see: enough opaque pixels, and more than one colour among them (an
// empty box of a missing font glyph is one colour on nothing).
bool visible(const QIcon &icon, QString *why)
{
    const QImage image = icon.pixmap(vorn::IconList::Size, vorn::IconList::Size)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        *why = QStringLiteral("no pixmap");
        return false;
    }
    int opaque = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) >= 128) {
                ++opaque;
                colours.insert(px);
            }
        }
    *why = QStringLiteral("%1 opaque pixels, %2 colours").arg(opaque).arg(colours.size());
    return opaque >= 20 && colours.size() > 1;
}

TEST(IconList, EveryPictureCanBeSeenAlsoWhereTheThemeHasNone)
{
    vorn::IconList icons;
    QString why;
    // Every index of the list, named or not.
    for (int index = 0; index < vorn::IconList::Count; ++index)
        EXPECT_TRUE(visible(icons.icon(index), &why)) << index << ' ' << why.toStdString();
    // A name the theme lacks still gives the index's drawn picture.
    EXPECT_TRUE(visible(vorn::IconList::themed(QStringLiteral("vorn-no-such-action"), 57), &why))
        << why.toStdString();
    EXPECT_TRUE(visible(vorn::IconList::themed(QStringLiteral("../apps/16/kwrite"), 57), &why))
        << why.toStdString();
    EXPECT_TRUE(icons.icon(-1).isNull());
    EXPECT_TRUE(icons.icon(vorn::IconList::Count).isNull());
}

} // namespace
