#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>

namespace vorn {

// The toolbar picture list: 137 pictures of 24 x 24, addressed by index. The pictures are
// drawn on first use; the indexes the windows use have a picture of their meaning.
class IconList : public QObject
{
    Q_OBJECT
public:
    explicit IconList(QObject *parent = nullptr);
    static constexpr int Count = 137;
    static constexpr int Size = 24;
    QIcon icon(int index) const;

private:
    mutable QHash<int, QIcon> m_cache;
};

} // namespace vorn
