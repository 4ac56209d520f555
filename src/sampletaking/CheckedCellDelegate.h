#pragma once

#include "platform/ui/GridItemDelegate.h"

#include <functional>

namespace vorn {

// The in-cell editor of a grid column whose typed text is checked before the grid stores it:
// a text the check refuses never reaches the dataset, so the row keeps its previous value
// and everything worked out from it. The check tells the user why.
class CheckedCellDelegate : public GridItemDelegate
{
    Q_OBJECT
public:
    using Check = std::function<bool(const QModelIndex &index, const QString &text)>;
    CheckedCellDelegate(DataGrid *grid, Check check);

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    Check m_check;
};

} // namespace vorn
