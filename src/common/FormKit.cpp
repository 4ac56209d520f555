#include "FormKit.h"

#include "platform/db/DbError.h"
#include "platform/ui/IconList.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QToolButton>

namespace vorn::FormKit {

QColor skyBlue()
{
    return QColor(166, 202, 240);
}

void paintSkyBlue(QWidget *widget)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, skyBlue());
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

QToolBar *createToolBar(QWidget *parent, const QString &objectName)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(IconList::Size, IconList::Size));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A toolbar paints its own background through the style; a style sheet colours it.
    const QColor c = skyBlue();
    bar->setStyleSheet(QStringLiteral("QToolBar { background: rgb(%1,%2,%3); border: none; }")
                           .arg(c.red())
                           .arg(c.green())
                           .arg(c.blue()));
    return bar;
}

QToolButton *addButton(QToolBar *bar, const IconList &icons, const QString &objectName,
                       const QString &caption, int imageIndex, std::function<void()> onClick)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icons.icon(imageIndex));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setProperty("imageIndex", imageIndex);
    QObject::connect(button, &QToolButton::clicked, button,
                     [onClick = std::move(onClick)] { guarded(onClick); });
    QAction *action = bar->addWidget(button);
    action->setObjectName(objectName + QStringLiteral("Action"));
    button->setProperty("barAction", QVariant::fromValue(static_cast<QObject *>(action)));
    return button;
}

void setButtonVisible(QToolButton *button, bool visible)
{
    // A widget on a toolbar is shown and hidden through its action, or its place stays.
    auto *action = qobject_cast<QAction *>(button->property("barAction").value<QObject *>());
    if (action)
        action->setVisible(visible);
    button->setVisible(visible);
}

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const DbError &e) {
        Messages::error(QCoreApplication::applicationName(), e.message());
    } catch (const std::exception &e) {
        Messages::error(QCoreApplication::applicationName(), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace vorn::FormKit
