/*
 * Keeps a summary group's items and linked columns. Each change that alters them asks the owning
 * grid, if any, to recompute its group summaries.
 */
#include "GridSummaryGroup.h"

#include "DataGrid.h"

namespace vorn {

void GridSummaryGroup::addItem(GridColumn *column, SummaryKind kind, const QString &format)
{
    if (!column)
        return;
    m_items.append({column, kind, format});
    changed();
}

void GridSummaryGroup::link(GridColumn *column)
{
    // Null or already linked columns are ignored, so a column is listed once and a repeated link
    // causes no refresh.
    if (!column || m_links.contains(column))
        return;
    m_links.append(column);
    changed();
}

void GridSummaryGroup::clearLinks()
{
    if (m_links.isEmpty())
        return;
    m_links.clear();
    changed();
}

bool GridSummaryGroup::isLinked(const GridColumn *column) const
{
    return m_links.contains(const_cast<GridColumn *>(column));
}

void GridSummaryGroup::changed()
{
    if (m_grid)
        m_grid->updateGroupSummaries();
}

} // namespace vorn
