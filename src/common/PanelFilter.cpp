#include "PanelFilter.h"

#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace vorn {

namespace {

// A text as an SQL string literal: single quotes, an inner quote doubled.
QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

void appendLike(QString &filter, const QString &name, QStringView word)
{
    QString pattern;
    pattern.reserve(word.size() + 2);
    pattern += QLatin1Char('%');
    // A typed "_" is that character; a typed "%" still matches any run of characters.
    pattern += likeLiteral(word);
    pattern += QLatin1Char('%');
    filter += QLatin1String("and ") + name + QLatin1String(" like ") + quoted(pattern);
}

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

void appendBox(QString &filter, const QString &name, const QString &rawText, int tag, int equalTag,
               int likeTag, bool splitWords)
{
    const QString t = rawText.trimmed();
    if (t.isEmpty())
        return;
    if (tag == equalTag) {
        filter += QLatin1String("and ") + name + QLatin1Char('=') + quoted(t);
        return;
    }
    if (tag != likeTag)
        return;
    if (!splitWords) {
        appendLike(filter, name, t);
        return;
    }
    QStringView rest(t);
    for (;;) {
        const qsizetype blank = indexOfBlank(rest);
        if (blank < 0) {
            appendLike(filter, name, rest);
            return;
        }
        appendLike(filter, name, rest.left(blank));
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
    for (QObject *child : panel->children()) {
        if (!child->isWidgetType() || qobject_cast<QLabel *>(child))
            continue;
        if (const auto *edit = qobject_cast<QLineEdit *>(child)) {
            appendBox(filter, edit->objectName(), edit->text(), tagOf(edit), equalTag, likeTag,
                      true);
        } else if (const auto *combo = qobject_cast<QComboBox *>(child)) {
            appendBox(filter, combo->objectName(), combo->currentText(), tagOf(combo), equalTag,
                      likeTag, false);
        }
    }
    if (!filter.trimmed().isEmpty())
        filter = filter.mid(4).trimmed();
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

} // namespace vorn
