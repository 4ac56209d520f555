/*
 * Row heights for word-wrapped text inside a QTreeView; in any other view the base style's size
 * hint is returned unchanged.
 */
#include "WrapItemDelegate.h"

#include <QApplication>
#include <QTreeView>

namespace vorn {

QSize WrapItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const auto *tree = qobject_cast<const QTreeView *>(opt.widget);
    if (!tree)
        return base;
    // Indentation takes width from the text: one level for the root decoration plus one per
    // ancestor, so a grandchild in a decorated tree loses 3 × indentation.
    int depth = tree->rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    const QStyle *style = tree->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const int width = tree->columnWidth(index.column()) - depth * tree->indentation() - 2 * margin;
    if (width <= 0)
        return base;
    const QFontMetrics fm(opt.font);
    // A height of 1 << 20 leaves the wrap unbounded vertically, so only the width limits the
    // lines.
    const QRect text =
        fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, opt.text);
    // Keeps whatever the style adds around a single line as padding for the wrapped block.
    const int padding = qMax(0, base.height() - fm.height());
    return QSize(base.width(), qMax(base.height(), text.height() + padding));
}

} // namespace vorn
