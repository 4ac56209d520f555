#pragma once

#include <QWidget>

namespace vorn {

class DataGrid;

// The footer strip under a grid: one cell per visible column, aligned with the header's
// sections and scrolled with them, showing the column's footer summary.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DataGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};

} // namespace vorn
