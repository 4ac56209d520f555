#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>

namespace vorn {

// The toolbar picture list: 137 pictures of 24 x 24, addressed by index. The indexes the
// windows use stand for an action (add, refresh, print, …) and show the Breeze icon theme's
// picture of that action's freedesktop name; Debian ships the theme as one Qt resource file
// (breeze-icon-theme-rcc), which is opened on first use. An index without a name, or a name
// the theme lacks (the file not installed, the SVG plugin missing), gets a drawn picture.
class IconList : public QObject
{
    Q_OBJECT
public:
    explicit IconList(QObject *parent = nullptr);
    static constexpr int Count = 137;
    static constexpr int Size = 24;
    QIcon icon(int index) const;

    // The freedesktop name of the action an index stands for; empty for an unused index.
    static QString standardName(int index);
    // The theme's picture of a name; where the theme has none, the drawn picture of index.
    static QIcon themed(const QString &name, int index);

private:
    mutable QHash<int, QIcon> m_cache;
};

} // namespace vorn
