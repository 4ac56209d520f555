#pragma once

#include <QString>

class QWidget;

namespace vorn {

class Query;

// Builds the filter text of a search panel from its boxes, in the panel's order of its
// controls. A box is named like the result column it searches; its "tag" property says how:
// equalTag gives Name='text', likeTag gives one Name like '%word%' per blank-separated word
// (a drop-down list box gives one clause for its whole text); other tags, labels and other
// controls take no part. Clauses are joined by "and" with no blank before it, for instance
// CYNO like '%12%'and CYName like '%棉%'. All boxes empty give an empty text.
void BuildPanelFilter(QWidget *panel, int equalTag, int likeTag, QString &filter);

// Applies a filter built above (or any text in the same syntax) to the rows fetched last, or
// removes the filter when the text is blank. Views of the query see one reset. A filter the
// query rejects raises DbError and leaves the query unfiltered.
void ApplyDatasetFilter(Query &dataSet, const QString &filter);

// What every search panel does: when the query is open (its rows fetched), its rows are
// narrowed to the panel's boxes (equality tag 1, like tag 2) and true is answered, for the
// window to rebuild what it shows from them; false when there is nothing to filter yet.
bool FilterByPanel(Query &dataSet, QWidget *panel);

} // namespace vorn
