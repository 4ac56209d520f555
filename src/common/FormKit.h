#pragma once

#include "platform/ui/Pictures.h"

#include <QColor>
#include <QString>
#include <functional>

class QGridLayout;
class QIcon;
class QLabel;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vorn {

class IconList;

// Small pieces every window is built from.
namespace FormKit {

// The sky blue of the toolbars and search panels.
QColor skyBlue();
void paintSkyBlue(QWidget *widget);

// The layout of a window whose parts (tool bar, panel, grid) stand one above the other, edge
// to edge.
QVBoxLayout *stackLayout(QWidget *window);

// A sky-blue panel of labelled boxes under a window's tool bar: a search panel, a document's
// header. The boxes are named like the columns they search or fill.
QWidget *createPanel(QWidget *parent, const QString &objectName);
// The grid of such a panel: a label and its box side by side, rows close together.
QGridLayout *panelGrid(QWidget *panel);
// A label (in `style`, a style sheet, when given) and its box in the panel grid, at `row` and
// the `pair`-th label-and-box place of the row.
QLabel *placeLabelled(QGridLayout *grid, const QString &caption, QWidget *box, int row, int pair,
                      const QString &style = QString());

// A flat toolbar of buttons with caption beside picture, pictures from the shared list.
QToolBar *createToolBar(QWidget *parent, const QString &objectName);
QToolButton *addButton(QToolBar *bar, const IconList &icons, const QString &objectName,
                       const QString &caption, int imageIndex, std::function<void()> onClick);

// The module's own window icon (a fabric swatch), for every window and dialog.
QIcon moduleIcon();

// Shows or hides a toolbar button together with its place on the bar.
void setButtonVisible(QToolButton *button, bool visible);

// Runs a handler; a database or other error it does not handle itself reaches the user as the
// application's default error report (a message box with the error text), never a crash.
void guarded(const std::function<void()> &handler);

} // namespace FormKit

} // namespace vorn
