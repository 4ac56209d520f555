#pragma once

#include "vorn/GetDllForm.h"

#include <QLibrary>
#include <QMainWindow>

class QMdiArea;

// The MDI main window of the host: loads libVORN at run time and opens its windows.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    struct Options
    {
        QString libraryPath;
        QString operatorName;
        QString caption; // empty: the window's own name
        QString readOnlyFlag;
        int styleFlag = 0;
        QString connectionString;
    };

    explicit HostWindow(Options options);
    ~HostWindow() override;

    bool loadModule(QString *error);
    // Opens a window kind; a kind the module does not provide is told in a message unless
    // `tellMissing` is false (the unattended tour).
    uintptr_t openKind(int kind, bool tellMissing = true);
    QMdiArea *mdiArea() const { return m_mdi; }

private:
    Options m_options;
    QMdiArea *m_mdi;
    QLibrary m_library;
    GetDllFormFunction m_getDllForm = nullptr;
    VornHostApplication m_host{};
};
