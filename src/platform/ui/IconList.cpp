#include "IconList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vorn {

namespace {

struct Glyph
{
    QColor colour;
    QString symbol;
};

Glyph glyphFor(int index)
{
    switch (index) {
    case 3: // add
        return {QColor(46, 139, 87), QStringLiteral("+")};
    case 9: // refresh
        return {QColor(30, 110, 200), QStringLiteral("\u21bb")};
    case 12: // print
        return {QColor(90, 90, 90), QStringLiteral("\u2399")};
    case 14: // save
        return {QColor(25, 90, 170), QStringLiteral("\u2714")};
    case 17: // delete
        return {QColor(200, 40, 40), QStringLiteral("\u2716")};
    case 53: // export
        return {QColor(20, 130, 60), QStringLiteral("X")};
    case 54: // edit
        return {QColor(200, 140, 20), QStringLiteral("\u270e")};
    case 55: // close
        return {QColor(150, 30, 30), QStringLiteral("\u00d7")};
    case 57: // copy
        return {QColor(110, 80, 170), QStringLiteral("\u2398")};
    case 59: // filter
        return {QColor(20, 140, 150), QStringLiteral("\u25bd")};
    case 104: // download
        return {QColor(30, 110, 200), QStringLiteral("\u2193")};
    case 109: // upload
        return {QColor(30, 110, 200), QStringLiteral("\u2191")};
    case 110: // into stock
        return {QColor(46, 139, 87), QStringLiteral("\u21e5")};
    case 111: // out of stock
        return {QColor(200, 110, 30), QStringLiteral("\u21e4")};
    default:
        return {QColor::fromHsv((index * 37) % 360, 120, 180), QString::number(index)};
    }
}

} // namespace

IconList::IconList(QObject *parent) : QObject(parent) {}

QIcon IconList::icon(int index) const
{
    if (index < 0 || index >= Count)
        return QIcon();
    auto it = m_cache.constFind(index);
    if (it != m_cache.constEnd())
        return it.value();
    const Glyph g = glyphFor(index);
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(1.5, 1.5, Size - 3, Size - 3), 5, 5);
        p.fillPath(path, g.colour);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(g.symbol.size() > 1 ? 10 : 16);
        p.setFont(f);
        p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, g.symbol);
    }
    QIcon icon(pm);
    m_cache.insert(index, icon);
    return icon;
}

} // namespace vorn
