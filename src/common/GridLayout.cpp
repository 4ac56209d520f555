/*
 * Saves and restores a grid's column layout as a small INI file per window: each column's visual
 * position, width, visibility, sort key and group place. The save writes layoutText through a
 * QSaveFile. The load parses the whole file with readLayout and applies it only if every line was
 * valid and the version matches; it then rebuilds the footer summaries in every case. Columns are
 * matched by component name, and columns the file does not name keep their settings, their sort
 * and group keys following the stored ones. GridLayoutPath refuses names with path separators or
 * dot segments.
 */
#include "GridLayout.h"

#include "platform/ini/IniFile.h"
#include "platform/ini/ModuleFolders.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridSummaryGroup.h"
#include "platform/ui/GridView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <optional>

namespace vorn {

namespace {

// The file is INI text of our own: a [GridLayout] section naming the format, then one
// section per column, named by the column's component name.
const QString kHeaderSection = QStringLiteral("GridLayout");
// readLayout accepts only a file whose [GridLayout] section says Version=1; any other number, or
// none, discards the whole file.
constexpr int kVersion = 1;

// Each value is empty when the file did not give it, and then the grid's current setting stays.
struct StoredColumn
{
    QString name;
    std::optional<int> position;
    std::optional<int> width;
    std::optional<bool> visible;
    std::optional<int> sortOrder; // 0 none, 1 ascending, 2 descending
    std::optional<int> sortIndex;
    std::optional<int> groupIndex;
};

bool parseInt(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

// Reads the whole file before anything is applied, so that a damaged file changes nothing.
bool readLayout(const QString &path, QList<StoredColumn> *columns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    const QString text = QString::fromUtf8(bytes);
    bool headerSeen = false;
    int version = -1;
    QString section;
    QHash<QString, int> byName;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A section header needs a closing bracket and at least one character inside: "[]" or
            // "[Col" fails the file.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                return false;
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(kHeaderSection, Qt::CaseInsensitive) == 0) {
                headerSeen = true;
            } else if (!byName.contains(section.toLower())) {
                byName.insert(section.toLower(), int(columns->size()));
                columns->append({section, {}, {}, {}, {}, {}, {}});
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line needs a key before "=" and must follow a section header; "=5", or a key above the
        // first header, fails the file.
        if (eq <= 0 || section.isEmpty())
            return false;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        int n = 0;
        if (section.compare(kHeaderSection, Qt::CaseInsensitive) == 0) {
            if (key == QLatin1String("version") && !parseInt(value, &version))
                return false;
            continue;
        }
        StoredColumn &col = (*columns)[byName.value(section.toLower())];
        if (key == QLatin1String("field"))
            continue; // for the reader's eyes only
        // Every column key but Field must hold an integer, so "Width=wide" fails the whole file,
        // even for an unknown key.
        if (!parseInt(value, &n))
            return false;
        if (key == QLatin1String("position"))
            col.position = n;
        else if (key == QLatin1String("width") && n >= 0)
            col.width = n;
        else if (key == QLatin1String("visible") && (n == 0 || n == 1))
            col.visible = n == 1;
        else if (key == QLatin1String("sortorder") && n >= 0 && n <= 2)
            col.sortOrder = n;
        else if (key == QLatin1String("sortindex"))
            col.sortIndex = n;
        else if (key == QLatin1String("groupindex"))
            col.groupIndex = n;
        else if (key == QLatin1String("width") || key == QLatin1String("visible") ||
                 key == QLatin1String("sortorder"))
            return false;
    }
    return headerSeen && version == kVersion;
}

// Only an exact component name counts here: a field name in a layout file means nothing.
GridColumn *columnByName(DataGrid *view, const QString &name)
{
    // Case-insensitive: [price] in the file matches a column named Price; a section naming no
    // column returns null, and applyLayout skips it.
    for (GridColumn *col : view->columns())
        if (col->name().compare(name, Qt::CaseInsensitive) == 0)
            return col;
    return nullptr;
}

void applyLayout(DataGrid *view, const QList<StoredColumn> &stored)
{
    struct Known
    {
        GridColumn *column;
        StoredColumn stored;
    };
    QList<Known> known;
    for (const StoredColumn &s : stored)
        if (GridColumn *col = columnByName(view, s.name))
            known.append({col, s});

    // Order: the named columns go to their stored places; the others fill the remaining
    // places in the order they had.
    QList<GridColumn *> order;
    for (int v = 0; v < view->columns().size(); ++v)
        for (GridColumn *col : view->columns())
            if (view->visualIndex(col) == v)
                order.append(col);
    QList<Known> placed;
    for (const Known &k : std::as_const(known))
        if (k.stored.position)
            placed.append(k);
    // Stable sort on the stored position, so two columns with the same position keep their file
    // order.
    std::stable_sort(placed.begin(), placed.end(), [](const Known &a, const Known &b) {
        return *a.stored.position < *b.stored.position;
    });
    for (const Known &k : std::as_const(placed))
        order.removeAll(k.column);
    // Inserting in ascending position puts each column at its stored place among the rest; a
    // position past the end or below zero is clamped. Example: A,B,C,D with D at 0 and A at 2
    // gives B,C after removal, then D,B,C, then D,B,A,C.
    for (const Known &k : std::as_const(placed))
        order.insert(qBound(0, *k.stored.position, int(order.size())), k.column);
    for (int i = 0; i < order.size(); ++i)
        view->moveColumn(order[i], i);

    for (const Known &k : std::as_const(known)) {
        if (k.stored.width)
            k.column->setWidth(*k.stored.width);
        if (k.stored.visible)
            k.column->setVisible(*k.stored.visible);
    }

    auto isKnown = [&](const GridColumn *col) {
        return std::any_of(known.begin(), known.end(),
                           [col](const Known &k) { return k.column == col; });
    };

    QList<Known> sorted, grouped;
    for (const Known &k : std::as_const(known)) {
        // Only a sort order of 1 or 2 makes a sort key; a missing group index, or one below zero,
        // means no grouping.
        if (k.stored.sortOrder.value_or(0) != 0)
            sorted.append(k);
        if (k.stored.groupIndex.value_or(-1) >= 0)
            grouped.append(k);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Known &a, const Known &b) {
        return a.stored.sortIndex.value_or(0) < b.stored.sortIndex.value_or(0);
    });
    std::stable_sort(grouped.begin(), grouped.end(), [](const Known &a, const Known &b) {
        // grouped holds only columns whose group index is set and not negative.
        return *a.stored.groupIndex < *b.stored.groupIndex;
    });
    QList<DataGrid::SortKey> keys;
    for (const Known &k : std::as_const(sorted))
        keys.append(
            {k.column, *k.stored.sortOrder == 2 ? Qt::DescendingOrder : Qt::AscendingOrder});
    // The grid's existing sort keys on columns the file does not name follow the stored ones, in
    // their old order.
    for (const DataGrid::SortKey &k : view->sortKeys())
        if (!isKnown(k.column))
            keys.append(k);
    QList<GridColumn *> groups;
    for (const Known &k : std::as_const(grouped))
        groups.append(k.column);
    for (GridColumn *col : view->groupColumns())
        if (!isKnown(col))
            groups.append(col);
    view->setGroupColumns(groups);
    view->setSortKeys(keys);
}

QString layoutText(DataGrid *view)
{
    QString out;
    // Writes the text readLayout reads: a header with the version, then one section per column in
    // the order of columns().
    out += QLatin1Char('[') + kHeaderSection + QStringLiteral("]\n");
    out += QStringLiteral("Version=%1\n").arg(kVersion);
    out += QStringLiteral("View=%1\n").arg(view->view()->objectName());
    out += QStringLiteral("Columns=%1\n").arg(view->columns().size());
    const QList<DataGrid::SortKey> keys = view->sortKeys();
    const QList<GridColumn *> groups = view->groupColumns();
    for (GridColumn *col : view->columns()) {
        int sortOrder = 0, sortIndex = -1;
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i].column == col) {
                // SortIndex is the column's place in the sort keys and SortOrder is 1 or 2 by
                // direction; an unsorted column writes 0 and -1.
                sortOrder = keys[i].order == Qt::AscendingOrder ? 1 : 2;
                sortIndex = i;
            }
        }
        out += QStringLiteral("\n[%1]\n").arg(col->name());
        out += QStringLiteral("Field=%1\n").arg(col->fieldName());
        out += QStringLiteral("Position=%1\n").arg(view->visualIndex(col));
        out += QStringLiteral("Width=%1\n").arg(col->width());
        out += QStringLiteral("Visible=%1\n").arg(col->isVisible() ? 1 : 0);
        out += QStringLiteral("SortOrder=%1\n").arg(sortOrder);
        out += QStringLiteral("SortIndex=%1\n").arg(sortIndex);
        out += QStringLiteral("GroupIndex=%1\n").arg(groups.indexOf(col));
    }
    return out;
}

} // namespace

QString GridLayoutPath(const QString &layoutName, const QString &folder)
{
    const QString name = layoutName.trimmed();
    // An empty name, one with a slash or backslash, or "." or ".." gives an empty path, and load
    // and save then do nothing.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    QString group = folder;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (group.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QString();
    // The file sits under the writable Layout folder: folder "样品管理" and name "List" give that
    // folder's path followed by "样品管理/List.dbg".
    return folders::writableFolder(QStringLiteral("Layout")) + group + QLatin1Char('/') + name +
           QStringLiteral(".dbg");
}

const QString &SampleLayoutFolder()
{
    static const QString f = QStringLiteral("样品管理");
    return f;
}

void LoadGridLayout(const QString &layoutName, DataGrid *view, const QString &folder)
{
    if (!view)
        return;
    const QString path = GridLayoutPath(layoutName, folder);
    QList<StoredColumn> stored;
    if (!path.isEmpty() && QFileInfo::exists(path) && readLayout(path, &stored))
        applyLayout(view, stored);
    // The window opens with its summaries also when the file was missing or unreadable.
    SetupGridSummaries(view);
}

void SaveGridLayout(const QString &layoutName, DataGrid *view, const QString &folder)
{
    if (!view)
        return;
    const QString path = GridLayoutPath(layoutName, folder);
    // Creates the folders on the way; if that or opening the file fails, the layout is silently
    // not saved.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(layoutText(view).toUtf8());
    // commit replaces the file only after the whole text is written, so a failed write leaves the
    // old layout in place.
    file.commit();
}

void SetupGridSummaries(DataGrid *view)
{
    if (!view)
        return;
    GridSummaryGroup *group = view->addSummaryGroup();
    group->clearLinks();
    for (GridColumn *col : view->columns()) {
        // Hidden columns get no summary, which is why loading applies the stored visibility first.
        if (!col->isVisible())
            continue;
        switch (col->footerKind()) {
        case SummaryKind::Sum:
            // A summed column shows its caption with "小计" in the summary group and sums each group
            // footer as #,0.00.
            group->addItem(col, SummaryKind::Sum,
                           col->headerText().trimmed() + QStringLiteral("小计=#,0.0"));
            col->setGroupFooterKind(SummaryKind::Sum);
            col->setGroupFooterFormat(QStringLiteral("#,0.00"));
            break;
        case SummaryKind::Count:
            col->setFooterKind(SummaryKind::Count);
            col->setGroupFooterKind(SummaryKind::Count);
            group->addItem(col, SummaryKind::Count);
            break;
        case SummaryKind::None:
            group->link(col);
            break;
        }
    }
}

} // namespace vorn
