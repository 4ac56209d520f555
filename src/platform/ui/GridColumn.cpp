/*
 * Holds the settings of one grid column and tells the owning DataGrid which aspect changed. Each
 * notifying setter returns early on an unchanged value, so DataGrid::columnChanged runs only on a
 * real change.
 */
#include "GridColumn.h"

#include "DataGrid.h"

namespace vorn {

// The grid is the QObject parent and so deletes the column; the column's name is stored as its
// object name.
GridColumn::GridColumn(DataGrid *grid, int index, const QString &name, const QString &fieldName,
                       const QString &caption)
    : QObject(grid), m_grid(grid), m_index(index), m_fieldName(fieldName), m_caption(caption)
{
    setObjectName(name);
}

// With no grid there is no notification; the aspect travels as an int and is cast back here.
void GridColumn::notify(int aspect)
{
    if (m_grid)
        m_grid->columnChanged(this, DataGrid::ColumnAspect(aspect));
}

void GridColumn::setFieldName(const QString &fieldName)
{
    if (m_fieldName == fieldName)
        return;
    m_fieldName = fieldName;
    notify(int(DataGrid::ColumnAspect::Binding));
}

void GridColumn::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    notify(int(DataGrid::ColumnAspect::Caption));
}

// Caption first, then field name, then the column's name.
QString GridColumn::headerText() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    return m_fieldName.isEmpty() ? name() : m_fieldName;
}

// Sends no notification; only a Text capacity sets m_maxLength, other kinds keep the previous
// length.
void GridColumn::setCapacity(const ColumnCapacity &capacity)
{
    m_capacity = capacity;
    if (capacity.kind == ColumnCapacity::Kind::Text)
        m_maxLength = capacity.length;
}

void GridColumn::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    notify(int(DataGrid::ColumnAspect::Visibility));
}

// Focusable and read-only both report the Editing aspect.
void GridColumn::setFocusable(bool focusable)
{
    if (m_focusable == focusable)
        return;
    m_focusable = focusable;
    notify(int(DataGrid::ColumnAspect::Editing));
}

void GridColumn::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    notify(int(DataGrid::ColumnAspect::Editing));
}

void GridColumn::setWidth(int width)
{
    // Negative widths clamp to 0 before the comparison, so -5 on a width of 0 changes nothing.
    width = qMax(width, 0);
    if (m_width == width)
        return;
    m_width = width;
    notify(int(DataGrid::ColumnAspect::Width));
}

// An editor change is reported as a Display change.
void GridColumn::setEditor(Editor editor)
{
    if (m_editor == editor)
        return;
    m_editor = editor;
    notify(int(DataGrid::ColumnAspect::Display));
}

void GridColumn::setDisplayFormat(const QString &format)
{
    if (m_displayFormat == format)
        return;
    m_displayFormat = format;
    notify(int(DataGrid::ColumnAspect::Display));
}

void GridColumn::setFooterKind(SummaryKind kind)
{
    if (m_footerKind == kind)
        return;
    m_footerKind = kind;
    notify(int(DataGrid::ColumnAspect::Footer));
}

void GridColumn::setFooterFormat(const QString &format)
{
    if (m_footerFormat == format)
        return;
    m_footerFormat = format;
    notify(int(DataGrid::ColumnAspect::Footer));
}

} // namespace vorn
