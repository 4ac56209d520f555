#include "GridStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>

namespace vorn {

void applyHeaderStyle(QHeaderView *header, GridStyle style)
{
    QFont font = header->font();
    font.setBold(style == GridStyle::Default);
    header->setFont(font);
}

void applySelectionStyle(QAbstractItemView *view, GridStyle style)
{
    QPalette palette = view->palette();
    const QPalette standard = QApplication::palette(view);
    QColor background = standard.color(QPalette::Active, QPalette::Highlight);
    QColor text = standard.color(QPalette::Active, QPalette::HighlightedText);
    switch (style) {
    case GridStyle::SHuangSe:
        background = QColor(254, 213, 71);
        text = standard.color(QPalette::Active, QPalette::ButtonText);
        break;
    case GridStyle::Red:
        background = QColor(255, 0, 0);
        text = standard.color(QPalette::Active, QPalette::HighlightedText);
        break;
    default:
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         standard.color(QPalette::Inactive, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         standard.color(QPalette::Inactive, QPalette::HighlightedText));
        palette.setColor(QPalette::Active, QPalette::Highlight, background);
        palette.setColor(QPalette::Active, QPalette::HighlightedText, text);
        view->setPalette(palette);
        return;
    }
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, background);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    view->setPalette(palette);
}

} // namespace vorn
