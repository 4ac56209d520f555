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
// closed as soon as it shows: by its own handler `closer` when given (so that it cleans up as
// a user leaving it would), else rejected.
void photographDialog(QWidget *window, const char *handler, const QString &path, QTextStream &out,
                      const char *closer = nullptr)
{
    QTimer::singleShot(0, window, [path, &out, closer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->resize(1280, 360);
        settle();
        dialog->grab().save(path);
        out << path << Qt::endl;
        if (!closer || !QMetaObject::invokeMethod(dialog, closer))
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
        if (!host->openKind(kind))
            continue;
        ++shown;
        settle();
        if (kind == 2) {
            if (QWidget *archive = moduleWindow(host, "frmCPManage")) {
                // The first category's products, as 刷新 lists them.
                QMetaObject::invokeMethod(archive, "TBRafreshClick");
                settle();
                // A click on the focused row fills the strip of thumbnails below the grid.
                QMetaObject::invokeMethod(archive, "Tv1CellClick");
                settle();
                photographDialog(archive, "ToolButton3Click",
                                 folder + QStringLiteral("/kind2-entry.png"), out);
            }
        }
        if (kind == 4) {
            if (QWidget *query = moduleWindow(host, "frmCPManageCX")) {
                // The focused category's products, then a sample booked out of the sample
                // room (the stock buttons show where VORN.ini switches them on); 关闭 removes
                // the movement again, since the tour gives it no date.
                QMetaObject::invokeMethod(query, "TBRafreshClick");
                settle();
                photographDialog(query, "ToolButton9Click",
                                 folder + QStringLiteral("/kind4-stock.png"), out, "TBCloseClick");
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
