#pragma once

#include <QString>

namespace vorn {

class DataGrid;

// The layout folder of the sample windows (archive, query view, entry, sample taking).
const QString &SampleLayoutFolder();

// Where a grid's layout lives: <program folder>/Layout/<folder>/<name, trimmed>.dbg. Empty
// when the name would lead out of its folder (a separator or "..").
QString GridLayoutPath(const QString &layoutName, const QString &folder);

// Restores the arrangement stored for the grid (column order, widths, visibility, sorting,
// grouping) when its file exists, then sets up its group summaries. Only the grid's own
// columns are arranged: columns the file does not name keep their defaults, and names the
// grid does not have are passed over. A file that cannot be read leaves the grid as it was.
void LoadGridLayout(const QString &layoutName, DataGrid *view, const QString &folder);

// Stores the grid's arrangement, creating the folders on the way when missing.
void SaveGridLayout(const QString &layoutName, DataGrid *view, const QString &folder);

// Adds a summary group: for every visible column, a Sum footer becomes a group-row sum
// "caption小计=#,0.0" (and a group-footer sum "#,0.00"); a Count footer becomes a group count;
// any other column is linked to the group, so that grouping by it shows the summaries.
void SetupGridSummaries(DataGrid *view);

} // namespace vorn
