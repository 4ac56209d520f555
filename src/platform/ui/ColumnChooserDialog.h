#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace vorn {

class DataGrid;

// The grid's column chooser: every column the user may show or hide, ticked while shown.
// Columns hidden from the chooser are not listed.
class ColumnChooserDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ColumnChooserDialog(DataGrid *grid);
    QListWidget *list() const { return m_list; }
    void refresh();

private:
    void itemChanged(QListWidgetItem *item);

    DataGrid *m_grid;
    QListWidget *m_list;
    bool m_refreshing = false;
};

} // namespace vorn
