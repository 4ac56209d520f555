#pragma once

#include "platform/db/NumberText.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace vorn {

class DataGrid;

enum class SummaryKind { None, Sum, Count };

// One column of a DataGrid: bound to a field of the grid's dataset by name (without regard to
// case) and known by its component name (the QObject name, e.g. "v1Column7"). Holds what
// the windows set at design time: caption, tag, visibility, editor, summaries. The grid
// shows and arranges it; the column itself keeps the values so that they survive a change of
// dataset.
class GridColumn : public QObject
{
    Q_OBJECT
public:
    enum class Editor { Text, CheckBox, Currency, Date, DateTime, DropDownList, ButtonEdit };

    QString name() const { return objectName(); }
    DataGrid *grid() const { return m_grid; }
    int index() const { return m_index; } // position among the grid's columns (creation order)

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &fieldName);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // What the header shows: the caption, or the field's name when the column has none.
    QString headerText() const;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // Not offered in the column chooser (the user cannot show it).
    bool isHiddenFromChooser() const { return m_hiddenFromChooser; }
    void setHiddenFromChooser(bool hidden) { m_hiddenFromChooser = hidden; }
    bool isFocusable() const { return m_focusable; }
    void setFocusable(bool focusable);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // The most characters a text editor of the column takes (the length of the column the
    // cell is saved into); 0 for no limit.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }
    // What the column the cell is saved into holds: a text column sets the editor's length, a
    // number column has a typed text read as it would store it (full-width digits too,
    // rounded to its decimals) and refuses what it cannot hold with a message naming the
    // cell by its caption (cellRejected), so that nothing is stored.
    const ColumnCapacity &capacity() const { return m_capacity; }
    void setCapacity(const ColumnCapacity &capacity);
    // A further check of a typed text before it is stored: a message refuses it (cellRejected)
    // and nothing is stored; an empty answer lets it pass.
    using Check = std::function<QString(const QString &text)>;
    const Check &check() const { return m_check; }
    void setCheck(Check check) { m_check = std::move(check); }
    int width() const { return m_width; }
    void setWidth(int width);

    Editor editor() const { return m_editor; }
    void setEditor(Editor editor);
    // Display picture of number and currency columns, for example "0.##".
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    // The fixed choices of a drop-down list column.
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items) { m_items = items; }

    SummaryKind footerKind() const { return m_footerKind; }
    void setFooterKind(SummaryKind kind);
    QString footerFormat() const { return m_footerFormat; }
    void setFooterFormat(const QString &format);
    SummaryKind groupFooterKind() const { return m_groupFooterKind; }
    void setGroupFooterKind(SummaryKind kind) { m_groupFooterKind = kind; }
    QString groupFooterFormat() const { return m_groupFooterFormat; }
    void setGroupFooterFormat(const QString &format) { m_groupFooterFormat = format; }
    // The format text of the column's group-footer summary. The save routines read "0" as
    // "write 0 for an empty value".
    QString summaryFormat() const { return m_groupFooterFormat; }

signals:
    // The user committed an edited cell of this column; text is the editor's text. The grid
    // has stored the value in the dataset already; handlers may store their own.
    void editValueChanged(const QString &text);
    // The ellipsis button of a ButtonEdit column was pressed.
    void buttonClicked();

private:
    friend class DataGrid;
    GridColumn(DataGrid *grid, int index, const QString &name, const QString &fieldName,
               const QString &caption);
    void notify(int aspect);

    DataGrid *m_grid;
    int m_index;
    QString m_fieldName;
    QString m_caption;
    int m_tag = 0;
    bool m_visible = true;
    bool m_hiddenFromChooser = false;
    bool m_focusable = true;
    bool m_readOnly = false;
    int m_maxLength = 0;
    ColumnCapacity m_capacity;
    Check m_check;
    int m_width = 80;
    Editor m_editor = Editor::Text;
    QString m_displayFormat;
    QStringList m_items;
    SummaryKind m_footerKind = SummaryKind::None;
    QString m_footerFormat;
    SummaryKind m_groupFooterKind = SummaryKind::None;
    QString m_groupFooterFormat;
};

} // namespace vorn
