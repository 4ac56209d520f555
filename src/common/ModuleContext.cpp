/*
 * Resolves a context's pointers into references, so that a context made with null pointers still
 * gives a window usable values: the session, icons and settings fall back on empty or default
 * objects held for the program's lifetime, and the styles fall back on the standard set.
 */
#include "ModuleContext.h"

#include "platform/ui/IconList.h"

#include <QGuiApplication>
#include <QPalette>

namespace vorn {

const DisplayStyles &DisplayStyles::standard()
{
    // Built once, on the first call; the two selection text colours are taken from the application
    // palette at that moment, so a later palette change does not reach them.
    static const DisplayStyles styles = [] {
        DisplayStyles s;
        s.Default.boldHeaders = true;
        s.SHuangSe.selectionBackground = QColor(254, 213, 71);
        s.SHuangSe.selectionText = QGuiApplication::palette().color(QPalette::ButtonText);
        s.Red.selectionBackground = QColor(255, 0, 0);
        s.Red.selectionText = QGuiApplication::palette().color(QPalette::HighlightedText);
        return s;
    }();
    return styles;
}

ModuleContext::ModuleContext(Connection *connection, const SessionValues *session,
                             const IconList *icons, const DisplayStyles *styles,
                             const ModuleSettings *settings)
    : m_connection(connection), m_session(session), m_icons(icons), m_styles(styles),
      m_settings(settings)
{
}

const SessionValues &ModuleContext::session() const
{
    // A context opened without session values reads an empty set, so readOnly() gives false.
    static const SessionValues none;
    return m_session ? *m_session : none;
}

const IconList &ModuleContext::icons() const
{
    // A dialog made on its own carries its own copy of the pictures.
    static const IconList own;
    return m_icons ? *m_icons : own;
}

const DisplayStyles &ModuleContext::styles() const
{
    return m_styles ? *m_styles : DisplayStyles::standard();
}

} // namespace vorn

namespace vorn {

const ModuleSettings &ModuleContext::settings() const
{
    static const ModuleSettings defaults;
    return m_settings ? *m_settings : defaults;
}

} // namespace vorn
