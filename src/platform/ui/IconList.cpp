#include "IconList.h"
#include "Pictures.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResource>
#include <QStandardPaths>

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
        return {QColor(90, 90, 90), QStringLiteral("P")};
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
        return {QColor(110, 80, 170), QStringLiteral("C")};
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

QIcon drawn(int index)
{
    Glyph g = glyphFor(index);
    QFont font;
    font.setBold(true);
    font.setPixelSize(g.symbol.size() > 1 ? 10 : 16);
    // A font without the symbol would draw an empty box; the index says at least which picture
    // it is.
    if (!QFontMetrics(font).inFontUcs4(g.symbol.toUcs4().value(0))) {
        g.symbol = QString::number(index);
        font.setPixelSize(10);
    }
    QPixmap pm(IconList::Size, IconList::Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 1.5, IconList::Size - 3, IconList::Size - 3), 5, 5);
    p.fillPath(path, g.colour);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRect(0, 0, IconList::Size, IconList::Size), Qt::AlignCenter, g.symbol);
    p.end();
    return QIcon(pm);
}

// The folders the Breeze theme's pictures lie in: the resource file mapped under
// :/icons/breeze, then an unpacked theme in the data folders.
QStringList themeFolders()
{
    static const QStringList folders = [] {
        const QString root = QStringLiteral(":/icons/breeze");
        // The resource file stays registered for the whole process; a module loaded again
        // finds it mapped already.
        if (!QFile::exists(root + QStringLiteral("/index.theme"))) {
            const QString rcc =
                QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                       QStringLiteral("icons/breeze/breeze-icons.rcc"));
            if (!rcc.isEmpty())
                QResource::registerResource(rcc, root);
        }
        QStringList out{root};
        out << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("icons/breeze"),
                                         QStandardPaths::LocateDirectory);
        return out;
    }();
    return folders;
}

} // namespace

IconList::IconList(QObject *parent) : QObject(parent) {}

QString IconList::standardName(int index)
{
    switch (index) {
    case Picture::Add:
        return QStringLiteral("list-add");
    case Picture::Refresh:
        return QStringLiteral("view-refresh");
    case Picture::Print:
        return QStringLiteral("document-print");
    case Picture::Save:
        return QStringLiteral("document-save");
    case Picture::Delete:
        return QStringLiteral("edit-delete");
    case Picture::Export:
        return QStringLiteral("document-export");
    case Picture::Edit:
        return QStringLiteral("document-edit");
    case Picture::Close:
        return QStringLiteral("window-close");
    case Picture::Copy:
        return QStringLiteral("edit-copy");
    case Picture::Filter:
        return QStringLiteral("view-filter");
    case Picture::Download:
        return QStringLiteral("download");
    case Picture::Upload:
        return QStringLiteral("upload-media");
    case Picture::StockIn:
        return QStringLiteral("archive-insert");
    case Picture::StockOut:
        return QStringLiteral("archive-extract");
    default:
        return QString();
    }
}

QIcon IconList::themed(const QString &name, int index)
{
    if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) {
        for (const QString &folder : themeFolders()) {
            // The theme draws each size on its own; the toolbar takes the design nearest to
            // its 24 pixels, as Qt's theme lookup would, and the SVG is drawn at 24.
            QIcon icon;
            for (const int size : {24, 22, 32, 16}) {
                const QString file =
                    QStringLiteral("%1/actions/%2/%3.svg").arg(folder).arg(size).arg(name);
                if (QFile::exists(file)) {
                    icon = QIcon(file);
                    break;
                }
            }
            // Without the SVG plugin the files are there but draw nothing.
            if (!icon.isNull() && !icon.pixmap(Size, Size).isNull())
                return icon;
        }
    }
    return drawn(index);
}

QIcon IconList::icon(int index) const
{
    if (index < 0 || index >= Count)
        return QIcon();
    auto it = m_cache.constFind(index);
    if (it != m_cache.constEnd())
        return it.value();
    const QIcon icon = themed(standardName(index), index);
    m_cache.insert(index, icon);
    return icon;
}

} // namespace vorn
