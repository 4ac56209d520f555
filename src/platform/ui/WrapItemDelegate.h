#pragma once

#include <QStyledItemDelegate>

namespace vorn {

// Draws item text wrapped at word boundaries and makes each row as tall as its wrapped text
// needs at the column's current width.
class WrapItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace vorn
