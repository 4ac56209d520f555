#include "PanelFilter.h"

#include "platform/db/FilterText.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace vorn {

namespace {

int tagOf(const QObject *control)
{
    const QVariant tag = control->property("tag");
    return tag.isValid() ? tag.toInt() : 0;
}

// Every kind of blank counts, the full-width one that Chinese input methods type included,
// both when the box text is trimmed and when it is split into words.
qsizetype indexOfBlank(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace())
            return i;
    }
    return -1;
}

void appendBox(FilterText &filter, const QString &name, const QString &rawText, int tag,
               int equalTag, int likeTag, bool splitWords)
{
    const QString t = rawText.trimmed();
    if (t.isEmpty())
        return;
    if (tag == equalTag) {
        filter.equals(name, t);
        return;
    }
    if (tag != likeTag)
        return;
    if (!splitWords) {
        filter.contains(name, t);
        return;
    }
    QStringView rest(t);
    for (;;) {
        const qsizetype blank = indexOfBlank(rest);
        if (blank < 0) {
            filter.contains(name, rest);
            return;
        }
        filter.contains(name, rest.left(blank));
        rest = rest.mid(blank + 1).trimmed();
        if (rest.isEmpty())
            return;
    }
}

} // namespace

void BuildPanelFilter(QWidget *panel, int equalTag, int likeTag, QString &filter)
{
    filter.clear();
    if (!panel)
        return;
    FilterText built = FilterText::allOf();
    for (QObject *child : panel->children()) {
        if (!child->isWidgetType() || qobject_cast<QLabel *>(child))
            continue;
        if (const auto *edit = qobject_cast<QLineEdit *>(child)) {
            appendBox(built, edit->objectName(), edit->text(), tagOf(edit), equalTag, likeTag,
                      true);
        } else if (const auto *combo = qobject_cast<QComboBox *>(child)) {
            appendBox(built, combo->objectName(), combo->currentText(), tagOf(combo), equalTag,
                      likeTag, false);
        }
    }
    filter = built.text();
}

void ApplyDatasetFilter(Query &dataSet, const QString &filter)
{
    // One reset for the views however many steps the filter takes.
    const DisplaySuspension suspended(dataSet);

    if (filter.trimmed().isEmpty()) {
        dataSet.setFiltered(false);
        return;
    }
    try {
        dataSet.setFiltered(false);
        dataSet.setFilter(filter);
        dataSet.setFiltered(true);
    } catch (...) {
        // A rejected filter must not stay switched on, or every later fetch would fail on it.
        dataSet.setFiltered(false);
        throw;
    }
}

bool FilterByPanel(Query &dataSet, QWidget *panel)
{
    if (!dataSet.isOpen())
        return false;
    QString filter;
    BuildPanelFilter(panel, 1, 2, filter);
    ApplyDatasetFilter(dataSet, filter);
    return true;
}

} // namespace vorn
