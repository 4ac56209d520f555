/*
 * Builds the common parts of the module's windows: sky-blue panels with a label-and-box grid, flat
 * toolbars, the drawn window icon, and the error reporting that guarded applies. Each toolbar
 * button runs its handler through guarded. addButton keeps each button's toolbar action as a
 * property, so setButtonVisible can hide the button and its place together. guarded turns a thrown
 * error into one or two message boxes, worded by the error's type and kind.
 */
#include "FormKit.h"

#include "DbFailureText.h"
#include "FailureMessages.h"
#include "platform/db/DbError.h"
#include "platform/ui/IconList.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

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
    // A plain widget paints no background of its own; without auto-fill, the Window colour set
    // above would not show.
    widget->setAutoFillBackground(true);
}

QVBoxLayout *stackLayout(QWidget *window)
{
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QWidget *createPanel(QWidget *parent, const QString &objectName)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(objectName);
    paintSkyBlue(panel);
    return panel;
}

QGridLayout *panelGrid(QWidget *panel)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    return grid;
}

QLabel *placeLabelled(QGridLayout *grid, const QString &caption, QWidget *box, int row, int pair,
                      const QString &style)
{
    // The label shares the box's parent, so both live in the same panel; as the box's buddy, the
    // label's mnemonic moves focus to the box.
    auto *label = new QLabel(caption, box->parentWidget());
    if (!style.isEmpty())
        label->setStyleSheet(style);
    label->setBuddy(box);
    // Each pair takes two grid columns: pair 1 puts the label in column 2, right-aligned, and the
    // box in column 3.
    grid->addWidget(label, row, pair * 2, Qt::AlignRight);
    grid->addWidget(box, row, pair * 2 + 1);
    return label;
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
    // The handler is moved into the lambda and run through guarded, so a std::exception it throws
    // becomes a message box; the button is the connection's context, so the connection ends with
    // it.
    QObject::connect(button, &QToolButton::clicked, button,
                     [onClick = std::move(onClick)] { guarded(onClick); });
    QAction *action = bar->addWidget(button);
    action->setObjectName(objectName + QStringLiteral("Action"));
    // Stored for setButtonVisible, which needs the action to hide the button's place on the bar.
    button->setProperty("barAction", QVariant::fromValue(static_cast<QObject *>(action)));
    return button;
}

QIcon moduleIcon()
{
    static const QIcon icon = [] {
        QIcon out;
        for (const int size : {16, 24, 32, 48}) {
            QPixmap pm(size, size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // The shape is laid out on a 16-unit grid and scaled: at size 32, m is 2 and the
            // swatch runs from (2,4) to (30,28).
            const qreal m = size / 16.0;
            // A folded swatch of sky-blue cloth with a woven stripe.
            QPainterPath swatch;
            swatch.moveTo(1 * m, 2 * m);
            swatch.lineTo(11 * m, 2 * m);
            swatch.lineTo(15 * m, 6 * m);
            swatch.lineTo(15 * m, 14 * m);
            swatch.lineTo(1 * m, 14 * m);
            swatch.closeSubpath();
            p.fillPath(swatch, skyBlue().darker(115));
            p.setPen(QPen(QColor(25, 90, 170), m));
            p.drawPath(swatch);
            p.setPen(QPen(Qt::white, 1.4 * m));
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(3 * m, (6 + 3 * i) * m), QPointF(13 * m, (6 + 3 * i) * m));
            p.fillRect(QRectF(11 * m, 2 * m, 4 * m, 4 * m), QColor(25, 90, 170));
            p.end();
            out.addPixmap(pm);
        }
        return out;
    }();
    return icon;
}

void setButtonVisible(QToolButton *button, bool visible)
{
    // A widget on a toolbar is shown and hidden through its action, or its place stays.
    auto *action = qobject_cast<QAction *>(button->property("barAction").value<QObject *>());
    // A button that was not added through addButton has no stored action; then only the button
    // itself is hidden.
    if (action)
        action->setVisible(visible);
    button->setVisible(visible);
}

namespace {

bool holdsChinese(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x3000)
            return true;
    return false;
}

} // namespace

void guarded(const std::function<void()> &handler)
{
    // The user reads Chinese under the windows' title: a known cause in words, a message of
    // the module's own as it is, and an engine's text only behind the message's details.
    const QString title = QStringLiteral("提示");
    try {
        // The catch clauses are tried in order: StoreError first, then DbError, then any
        // std::exception; anything else is not caught here.
        handler();
    } catch (const StoreError &e) {
        // The routine that failed beneath the store says so first, as it would have there.
        tellFailure(title, QString(), e.storeFailure());
        Messages::show(MsgIcon::Error, title,
                       failureText(QStringLiteral("数据库操作失败！"), e.failure()), MsgButtons::Ok,
                       e.message());
    } catch (const DbError &e) {
        // A failure of no known kind whose text already reads in Chinese is shown as it is,
        // without the generic wording.
        if (e.failure() == DbFailure::Other && holdsChinese(e.message()))
            Messages::show(MsgIcon::Error, title, e.message());
        else
            Messages::show(MsgIcon::Error, title,
                           failureText(QStringLiteral("数据库操作失败！"), e.failure()),
                           MsgButtons::Ok, e.message());
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        if (holdsChinese(what))
            Messages::show(MsgIcon::Error, title, what);
        else
            Messages::show(MsgIcon::Error, title, QStringLiteral("操作失败！"), MsgButtons::Ok,
                           what);
    }
}

} // namespace vorn::FormKit
