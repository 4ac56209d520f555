#pragma once

#include "platform/ui/Pictures.h"

#include <QColor>
#include <QString>
#include <functional>

class QIcon;
class QToolBar;
class QToolButton;
class QWidget;

namespace vorn {

class IconList;

// Small pieces every window is built from.
namespace FormKit {

// The sky blue of the toolbars and search panels.
QColor skyBlue();
void paintSkyBlue(QWidget *widget);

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
