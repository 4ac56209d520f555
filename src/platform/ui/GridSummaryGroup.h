#pragma once

#include "GridColumn.h"

#include <QList>
#include <QString>

namespace vorn {

class DataGrid;

struct GridSummaryItem
{
    GridColumn *column = nullptr;
    SummaryKind kind = SummaryKind::Sum;
    QString format; // display picture, e.g. "数量小计=#,0.0"
};

// A set of summaries shown in group rows. When columns are linked to it, its summaries show
// only in groups formed by one of those columns; with no links they show in every group row.
class GridSummaryGroup
{
public:
    void addItem(GridColumn *column, SummaryKind kind, const QString &format = QString());
    const QList<GridSummaryItem> &items() const { return m_items; }

    void link(GridColumn *column);
    void clearLinks();
    const QList<GridColumn *> &links() const { return m_links; }
    bool isLinked(const GridColumn *column) const;

private:
    friend class DataGrid;
    explicit GridSummaryGroup(DataGrid *grid) : m_grid(grid) {}
    void changed();

    DataGrid *m_grid;
    QList<GridSummaryItem> m_items;
    QList<GridColumn *> m_links;
};

} // namespace vorn
