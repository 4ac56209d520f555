#pragma once

#include "BusyIndicator.h"
#include "FormKit.h"
#include "ModuleContext.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Messages.h"

#include <QDialog>
#include <QShowEvent>
#include <QWidget>
#include <functional>

class QToolBar;
class QToolButton;

namespace vorn {

// The skeleton of every window and dialog of the module (Base is QWidget or QDialog): the
// context it was opened with, its show handler run once per opening, messages under the
// window's title, and handlers guarded so that an error reaches the user as a message and
// never escapes into the event loop.
template <class Base> class ModuleWindowBase : public Base
{
public:
    ModuleWindowBase(QWidget *owner, const ModuleContext &context) : Base(owner), m_context(context)
    {
        // The module's windows carry an icon of their own, not the toolkit's.
        Base::setWindowIcon(FormKit::moduleIcon());
        // A statement waiting for another program's lock shows that it waits.
        BusyIndicator::install();
    }

    const ModuleContext &context() const { return m_context; }

    // Runs when the window is shown for the first time.
    virtual void FormShow() {}

    // The title of the window's messages.
    static QString messageTitle() { return QStringLiteral("提示"); }

protected:
    void showEvent(QShowEvent *event) override
    {
        Base::showEvent(event);
        // An MDI child is hidden and shown again when it is maximised; it loads once.
        if (!m_shown) {
            m_shown = true;
            FormKit::guarded([this] { FormShow(); });
        }
    }

    void tell(const QString &text) const { Messages::plain(messageTitle(), text); }
    void warn(const QString &text) const { Messages::warning(messageTitle(), text); }
    MsgAnswer ask(const QString &text, MsgButtons buttons = MsgButtons::YesNo) const
    {
        return Messages::question(messageTitle(), text, buttons);
    }

    // A handler for a signal: runs guarded.
    std::function<void()> handler(std::function<void()> work) const
    {
        return [work = std::move(work)] { FormKit::guarded(work); };
    }

    // A toolbar button with a picture of the context's list whose click runs guarded.
    QToolButton *addButton(QToolBar *bar, const QString &objectName, const QString &caption,
                           int imageIndex, std::function<void()> onClick) const
    {
        return FormKit::addButton(bar, m_context.icons(), objectName, caption, imageIndex,
                                  std::move(onClick));
    }

    // What a grid of a window is for.
    enum class GridUse {
        List,  // whole rows are selected; nothing is typed
        Ticks, // whole rows are selected; check boxes and cells take what is typed
        Cells, // single cells are selected and typed into
        Entry, // single cells are typed into, and Enter goes on to the next cell
    };

    // A grid of the window over `rows`, its view named as the form names it ("Tv1"), headers in
    // the session's header style, and a value typed that its column cannot hold told to the
    // user. It lives in the widget tree: the datasets it shows may go before it.
    DataGrid *createGrid(QWidget *parent, const QString &name, const QString &viewName,
                         DataSet *rows, GridUse use)
    {
        auto *grid = new DataGrid(parent);
        grid->setObjectName(name);
        grid->view()->setObjectName(viewName);
        grid->setDataSet(rows);
        grid->setEditable(use != GridUse::List);
        grid->setRowSelect(use == GridUse::List || use == GridUse::Ticks);
        grid->setEnterMovesToNextCell(use == GridUse::Entry);
        grid->setHeaderStyle(m_context.styles().Default);
        watchGrid(grid);
        return grid;
    }

    // A value typed into a grid cell that its column cannot hold is told to the user.
    void watchGrid(DataGrid *grid)
    {
        QObject::connect(
            grid, &DataGrid::cellRejected, this,
            [this](GridColumn *column, const QString &error) { tellCellRefusal(column, error); });
    }
    // How a refused cell is told; a window whose refusals are its own rules tells them so.
    virtual void tellCellRefusal(GridColumn *, const QString &error)
    {
        Messages::error(QStringLiteral("错误"), error);
    }

private:
    ModuleContext m_context;
    bool m_shown = false;
};

using ModuleWindow = ModuleWindowBase<QWidget>;
using ModuleDialog = ModuleWindowBase<QDialog>;

} // namespace vorn
