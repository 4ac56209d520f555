#include "Tour.h"

#include "HostWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextStream>
#include <QTimer>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The module's window of a kind, found by its object name as any automation would.
QWidget *moduleWindow(HostWindow *host, const char *objectName)
{
    for (QMdiSubWindow *sub : host->mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == QLatin1String(objectName))
            return sub->widget();
    return nullptr;
}

// Runs a handler of the window that opens a modal dialog; the dialog is photographed and
// closed as soon as it shows.
void photographDialog(QWidget *window, const char *handler, const QString &path, QTextStream &out)
{
    QTimer::singleShot(0, window, [path, &out] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->resize(1280, 360);
        settle();
        dialog->grab().save(path);
        out << path << Qt::endl;
        dialog->reject();
    });
    QMetaObject::invokeMethod(window, handler);
}

} // namespace

int runTour(HostWindow *host, const QString &folder)
{
    QTextStream out(stdout);
    QDir().mkpath(folder);
    int shown = 0;
    for (int kind = 1; kind <= 4; ++kind) {
        if (!host->openKind(kind, false))
            continue;
        ++shown;
        settle();
        if (kind == 2) {
            if (QWidget *archive = moduleWindow(host, "frmCPManage")) {
                // The first category's products, as 刷新 lists them.
                QMetaObject::invokeMethod(archive, "TBRafreshClick");
                settle();
                photographDialog(archive, "ToolButton3Click",
                                 folder + QStringLiteral("/kind2-entry.png"), out);
            }
        }
        settle();
        const QString path = folder + QStringLiteral("/kind%1.png").arg(kind);
        host->grab().save(path);
        out << path << Qt::endl;
    }
    out << shown << " window kind(s) shown" << Qt::endl;
    return shown;
}
