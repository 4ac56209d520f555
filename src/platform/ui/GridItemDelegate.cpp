#include "GridItemDelegate.h"

#include "ButtonLineEdit.h"
#include "DataGrid.h"
#include "DisplayFormat.h"
#include "ElidedLine.h"
#include "GridColumn.h"
#include "GridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace vorn {

namespace {

// A date editor shows this date as blank: the way to leave a date empty.
const QDate kBlankDate(1900, 1, 1);
const char *const kOriginalText = "vornOriginalText";

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

QDateTime toDateTime(const QVariant &v)
{
    if (isNull(v))
        return QDateTime();
    if (v.metaType().id() == QMetaType::QString)
        return QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    return v.toDateTime();
}

} // namespace

GridItemDelegate::GridItemDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

GridColumn *GridItemDelegate::columnOf(const QModelIndex &index) const
{
    return m_grid->columns().value(index.column());
}

QString GridItemDelegate::editText(const QVariant &value)
{
    if (isNull(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const GridColumn *col = columnOf(index);
    if (!col || col->editor() != GridColumn::Editor::CheckBox) {
        if (!col || !paintText(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The check sits in the middle of the cell, over the normal cell background.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Qt::CheckState state = opt.checkState;
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Without text the style's item is only its background, selection and focus frame.
    if (opt.state & (QStyle::State_Selected | QStyle::State_HasFocus) ||
        opt.backgroundBrush.style() != Qt::NoBrush)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    QStyleOptionViewItem check = opt;
    check.features |= QStyleOptionViewItem::HasCheckIndicator;
    check.checkState = state;
    check.state = (check.state & ~QStyle::State_HasFocus) |
                  (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget);
    check.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, box.size(), option.rect);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

const QFont &GridItemDelegate::unshaped(const QFont &font) const
{
    // Latin and Chinese cells are drawn glyph by glyph from the font's own character map and
    // advances, without OpenType shaping (ligatures, contextual forms), as the grid controls of
    // Windows draw them. Shaping was most of the time a repaint took after every search. Text
    // that needs shaping to be legible (see drawsUnshaped) is drawn in the shaped font. The font is
    // the view's, so the copy is made again only when the view's font changes (or is first seen:
    // the copy still lacks the strategy).
    if (font != m_shapedFont || m_unshapedFont.styleStrategy() == QFont::PreferDefault) {
        m_shapedFont = font;
        m_unshapedFont = font;
        m_unshapedFont.setStyleStrategy(
            QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
        m_unshapedMetrics = QFontMetrics(m_unshapedFont);
    }
    return m_unshapedFont;
}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Measured in the font the cells are drawn in. The tree view asks for the first row's
    // size after every change of rows, to know the height of all of them.
    QStyleOptionViewItem unshapedOption = option;
    unshapedOption.font = unshaped(option.font);
    unshapedOption.fontMetrics = m_unshapedMetrics;
    return QStyledItemDelegate::sizeHint(unshapedOption, index);
}

bool GridItemDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // The style's item painting lays every cell's text out three times (to size it, to elide
    // it and to draw it), and text shaping is most of a grid repaint: after each filter
    // keystroke every visible cell is new. A plain one-line cell is laid out once here and
    // drawn the way the style draws it; anything else (the focus frame, an open editor,
    // several lines, another elide mode) goes to the style.
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing) ||
        option.textElideMode != Qt::ElideRight ||
        (option.state & QStyle::State_Selected && !option.showDecorationSelected))
        return false;
    QString text = index.data(Qt::DisplayRole).toString();
    for (const QChar c : text)
        if (c == u'\n' || c == QChar::LineSeparator)
            return false;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The background and the selection band across the cell, as the style fills them; a plain
    // cell has neither (and the style's call costs as much as drawing the text).
    if (option.state & QStyle::State_Selected || option.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    if (text.isEmpty())
        return true;

    const QVariant aligned = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment = aligned.isValid()
                                        ? Qt::Alignment(aligned.toInt())
                                        : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap); // one line: as the style's manual wrap
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, alignment));

    // A cell of Arabic, pointed Hebrew, combining accents or emoji is shaped: unshaped, its
    // letters would stand in their isolated forms and its marks apart.
    const bool plain = drawsUnshaped(text);
    QTextLayout layout(text, plain ? unshaped(option.font) : option.font);
    layout.setTextOption(textOption);
    // Otherwise the end of the layout drops the shaped glyphs and drawing shapes them again.
    layout.setCacheEnabled(true);
    const auto layOut = [&] {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(textRect.width());
        layout.endLayout();
        return line;
    };
    QTextLine line = layOut();
    if (line.naturalTextWidth() > textRect.width()) {
        if (!elideLaidOutLine(layout, textRect.width(), text))
            text = (plain ? m_unshapedMetrics : QFontMetrics(option.font))
                       .elidedText(text, Qt::ElideRight, textRect.width());
        layout.setText(text);
        line = layOut();
    }

    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPen oldPen = painter->pen();
    painter->setPen(option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect lineRect =
        QStyle::alignedRect(option.direction, alignment & Qt::AlignVertical_Mask,
                            QSize(textRect.width(), int(line.height())), textRect);
    // Text that fits its cell needs no clip; a line taller than the row, or a single character
    // wider than the cell (never elided), is cut at the cell as the style cuts it.
    const bool overflows =
        line.height() > option.rect.height() || line.naturalTextWidth() > textRect.width();
    if (overflows) {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
    }
    layout.draw(painter, lineRect.topLeft());
    if (overflows)
        painter->restore();
    painter->setPen(oldPen);
    return true;
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    GridColumn *col = columnOf(index);
    if (!col)
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (col->editor()) {
    case GridColumn::Editor::CheckBox:
        return nullptr; // toggled in place
    case GridColumn::Editor::Date: {
        auto *edit = new QDateEdit(parent);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(kBlankDate);
        edit->setSpecialValueText(QStringLiteral(" "));
        return edit;
    }
    case GridColumn::Editor::DateTime: {
        auto *edit = new QDateTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(kBlankDate);
        edit->setSpecialValueText(QStringLiteral(" "));
        return edit;
    }
    case GridColumn::Editor::DropDownList: {
        auto *combo = new QComboBox(parent);
        combo->addItems(col->items());
        combo->setEditable(false);
        // Choosing an item is the edit: it is committed at once.
        connect(combo, &QComboBox::activated, this,
                [this, combo] { const_cast<GridItemDelegate *>(this)->commitAndClose(combo); });
        return combo;
    }
    case GridColumn::Editor::ButtonEdit: {
        auto *edit = new ButtonLineEdit(parent);
        if (col->maxLength() > 0)
            edit->lineEdit()->setMaxLength(col->maxLength());
        QPersistentModelIndex persistent(index);
        connect(edit, &ButtonLineEdit::buttonClicked, this, [this, edit, col] {
            // Whatever was typed is committed first; the picker then writes the field itself.
            auto *self = const_cast<GridItemDelegate *>(this);
            self->commitAndClose(edit);
            m_grid->notifyButtonClicked(col);
        });
        return edit;
    }
    case GridColumn::Editor::Currency: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // No key filter: one that drops what it does not take turns "1e309" into 1309 and
        // keeps out the full-width digits of an input method. The text is read when the cell
        // is left, and a text that is no number is refused there with a message.
        return edit;
    }
    case GridColumn::Editor::Text:
    default: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (col->maxLength() > 0)
            edit->setMaxLength(col->maxLength());
        return edit;
    }
    }
}

void GridItemDelegate::commitAndClose(QWidget *editor)
{
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    QString text = editText(value);
    if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
        const QDateTime dt = toDateTime(value);
        if (qobject_cast<QDateEdit *>(editor)) {
            date->setDate(dt.isValid() ? dt.date() : kBlankDate);
            text = dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        } else {
            date->setDateTime(dt.isValid() ? dt : QDateTime(kBlankDate, QTime(0, 0)));
            text = dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
    } else if (auto *button = qobject_cast<ButtonLineEdit *>(editor)) {
        button->setText(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
    }
    editor->setProperty(kOriginalText, text);
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                    const QModelIndex &index) const
{
    QVariant value;
    QString text;
    if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
        const bool blank = date->date() == kBlankDate;
        if (qobject_cast<QDateEdit *>(editor)) {
            text = blank ? QString() : date->date().toString(QStringLiteral("yyyy-MM-dd"));
            value = blank ? QVariant() : QVariant(date->date());
        } else {
            text = blank ? QString()
                         : date->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            value = blank ? QVariant() : QVariant(date->dateTime());
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        text = combo->currentText();
        value = text.isEmpty() ? QVariant() : QVariant(text);
    } else if (auto *button = qobject_cast<ButtonLineEdit *>(editor)) {
        text = button->text();
        value = text.isEmpty() ? QVariant() : QVariant(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        text = line->text();
        value = text.trimmed().isEmpty() ? QVariant() : QVariant(text);
    } else {
        return;
    }
    // Leaving a cell unchanged is no edit: nothing is stored and no handler runs.
    if (text == editor->property(kOriginalText).toString())
        return;
    editor->setProperty(kOriginalText, text);
    m_grid->commitCell(index, value, text);
}

void GridItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool GridItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const GridColumn *col = columnOf(index);
    if (!col || col->editor() != GridColumn::Editor::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()))
            m_grid->toggleCheck(index);
        // Not consumed, so that the view still reports the click on the cell.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select) {
            m_grid->toggleCheck(index);
            return true;
        }
    }
    return false;
}

bool GridItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_grid->enterMovesToNextCell()) {
            commitAndClose(editor);
            m_grid->view()->moveToNextCell();
            return true;
        }
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            if (auto *date = qobject_cast<QDateTimeEdit *>(editor)) {
                date->setDate(kBlankDate);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace vorn
