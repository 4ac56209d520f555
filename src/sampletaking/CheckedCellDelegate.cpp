#include "CheckedCellDelegate.h"

#include <QLineEdit>

namespace vorn {

CheckedCellDelegate::CheckedCellDelegate(DataGrid *grid, Check check)
    : GridItemDelegate(grid), m_check(std::move(check))
{
}

void CheckedCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Leaving a cell unchanged is no edit and needs no check.
        const bool changed = line->text() != editText(index.data(Qt::EditRole));
        if (changed && !m_check(index, line->text()))
            return;
    }
    GridItemDelegate::setModelData(editor, model, index);
}

} // namespace vorn
