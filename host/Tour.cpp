#include "Tour.h"

#include "HostWindow.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A message box is nobody's to answer on the tour: its text goes to standard error with the
// technical text behind it, the box is closed (its escape answer: 取消 or 否 where it asks),
// and the tour stops at the next step.
class MessageWatch
{
public:
    MessageWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const QString said = box->windowTitle() + QStringLiteral(": ") + box->text();
            QTextStream err(stderr);
            err << "vorn-host: the tour met a message: " << said << Qt::endl;
            if (!box->detailedText().isEmpty())
                err << box->detailedText() << Qt::endl;
            messages << said;
            box->reject();
        });
        m_timer.start(50);
    }
    QStringList messages;

private:
    QTimer m_timer;
};

// The modal dialog a step waits for; a message box in its place is the watch's.
QDialog *stepDialog()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (qobject_cast<QMessageBox *>(modal))
        return nullptr;
    return qobject_cast<QDialog *>(modal);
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
        auto *dialog = stepDialog();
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

// Runs a handler of the window that opens a print preview; what the preview shows is printed
// into stem.pdf, its first page drawn as stem.png (by pdftoppm where it is installed, else a
// screenshot of the preview), and the preview closed.
void photographPreview(QWidget *window, const char *handler, const QString &stem, QTextStream &out)
{
    QTimer::singleShot(0, window, [stem, &out] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(stepDialog());
        if (!dialog)
            return;
        const QString pdf = stem + QStringLiteral(".pdf");
        const QString png = stem + QStringLiteral(".png");
        if (auto *preview = dialog->findChild<QPrintPreviewWidget *>()) {
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            preview->print();
            out << pdf << Qt::endl;
        }
        QFile::remove(png);
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                               QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("200"),
                               QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
        if (!QFile::exists(png)) {
            dialog->resize(1000, 760);
            settle();
            dialog->grab().save(png);
        }
        out << png << Qt::endl;
        dialog->reject();
    });
    QMetaObject::invokeMethod(window, handler);
}

// Runs 导入 of the archive over `sample`: the file is chosen in the file dialog as a user
// would choose it, and the import window's preview is photographed and closed unwritten.
void photographImport(QWidget *archive, const QString &sample, const QString &path,
                      QTextStream &out)
{
    QTimer::singleShot(0, archive, [archive, sample, path, &out] {
        auto *files = qobject_cast<QFileDialog *>(stepDialog());
        if (!files)
            return;
        files->selectFile(sample);
        QTimer::singleShot(0, archive, [path, &out] {
            auto *dialog = stepDialog();
            if (!dialog)
                return;
            dialog->resize(1280, 560);
            settle();
            dialog->grab().save(path);
            out << path << Qt::endl;
            dialog->reject();
        });
        // QFileDialog keeps accept() to itself; as a dialog it takes it as a click on 打开.
        static_cast<QDialog *>(files)->accept();
    });
    QMetaObject::invokeMethod(archive, "TBImportClick");
}

// Ticks the 选择 box of the focused row of the window's product list (the grid is neither
// sorted nor grouped on the tour, so its rows are the list's rows).
void tickFocusedRow(QWidget *window)
{
    auto *rows = window->findChild<QAbstractItemModel *>(QStringLiteral("CDS_Main"));
    auto *grid = window->findChild<QAbstractItemView *>(QStringLiteral("Tv1"));
    if (!rows || !grid || rows->rowCount() == 0)
        return;
    const int focused = qMax(0, grid->currentIndex().row());
    for (int c = 0; c < rows->columnCount(); ++c)
        if (rows->headerData(c, Qt::Horizontal)
                .toString()
                .compare(QStringLiteral("Ssel"), Qt::CaseInsensitive) == 0)
            rows->setData(rows->index(focused, c), true);
}

} // namespace

TourResult runTour(HostWindow *host, const QString &folder)
{
    QTextStream out(stdout);
    QDir().mkpath(folder);
    MessageWatch watch;
    int shown = 0;
    for (int kind = 1; kind <= 4 && watch.messages.isEmpty(); ++kind) {
        if (!host->openKind(kind, false))
            continue;
        ++shown;
        settle();
        if (!watch.messages.isEmpty())
            break;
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
                // The label of the focused product, previewed as 标签预览 does.
                tickFocusedRow(archive);
                photographPreview(archive, "ToolButton8Click",
                                  folder + QStringLiteral("/kind2-label"), out);
                // The preview of a spreadsheet brought in with 导入 (scripts/demo writes it).
                const QString sample = folder + QStringLiteral("/导入样例.csv");
                if (QFile::exists(sample))
                    photographImport(archive, sample, folder + QStringLiteral("/kind2-import.png"),
                                     out);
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
        if (kind == 3) {
            if (QWidget *list = moduleWindow(host, "frmKHGetCPManage")) {
                // The last month's lines, the sample-taking sheet of the first line's document
                // (its first page as PDF and PNG), and the entry window on that document.
                if (auto *from = list->findChild<QDateEdit *>(QStringLiteral("BegDate")))
                    from->setDate(from->date().addDays(-23));
                QMetaObject::invokeMethod(list, "TBRafreshClick");
                settle();
                photographPreview(list, "ToolButton7Click", folder + QStringLiteral("/kind3-sheet"),
                                  out);
                photographDialog(list, "ToolButton3Click",
                                 folder + QStringLiteral("/kind3-entry.png"), out);
            }
        }
        settle();
        const QString path = folder + QStringLiteral("/kind%1.png").arg(kind);
        host->grab().save(path);
        out << path << Qt::endl;
    }
    out << shown << " window kind(s) shown" << Qt::endl;
    return {shown, watch.messages};
}
