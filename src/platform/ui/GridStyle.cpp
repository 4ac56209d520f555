/*
 * Applies a GridStyle to a view. Headers get a bold or plain font. The selection colours are
 * written into the Active and Inactive palette groups alike, so a selected row looks the same
 * whether or not the view has focus.
 */
#include "GridStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>

namespace vorn {

void applyHeaderStyle(QHeaderView *header, const GridStyle &style)
{
    QFont font = header->font();
    font.setBold(style.boldHeaders);
    header->setFont(font);
}

void applySelectionStyle(QAbstractItemView *view, const GridStyle &style)
{
    QPalette palette = view->palette();
    const QPalette standard = QApplication::palette(view);
    // With neither colour set, the application's own highlight colours are put back in both
    // groups, which undoes any earlier styled selection on this view.
    if (!style.selectionBackground.isValid() && !style.selectionText.isValid()) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight,
                             standard.color(group, QPalette::Highlight));
            palette.setColor(group, QPalette::HighlightedText,
                             standard.color(group, QPalette::HighlightedText));
        }
        view->setPalette(palette);
        return;
    }
    // If only one colour is set, the other falls back to the application palette's Active colour,
    // so both groups still get one matching pair.
    const QColor background = style.selectionBackground.isValid()
                                  ? style.selectionBackground
                                  : standard.color(QPalette::Active, QPalette::Highlight);
    const QColor text = style.selectionText.isValid()
                            ? style.selectionText
                            : standard.color(QPalette::Active, QPalette::HighlightedText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, background);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    view->setPalette(palette);
}

} // namespace vorn
