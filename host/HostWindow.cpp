#include "HostWindow.h"

#include "platform/text/Gb18030.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace {

struct KindEntry
{
    int kind;
    const char *title;
};

const KindEntry kKinds[] = {{1, "产品类别"}, {2, "产品档案"}, {3, "拿样列表"}, {4, "产品档案查询"}};

} // namespace

HostWindow::HostWindow(Options options) : m_options(std::move(options)), m_mdi(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("VORN 样品管理"));
    setCentralWidget(m_mdi);
    m_host.structSize = sizeof(VornHostApplication);
    m_host.application = QApplication::instance();
    m_host.mainWindow = this;
    m_host.mdiArea = m_mdi;

    QMenu *windows = menuBar()->addMenu(QStringLiteral("样品管理(&S)"));
    for (const KindEntry &k : kKinds) {
        const QString title = QString::fromUtf8(k.title);
        const int kind = k.kind;
        windows->addAction(title, this, [this, kind] { openKind(kind); });
    }
    windows->addSeparator();
    windows->addAction(QStringLiteral("退出"), this, &QWidget::close);
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    resize(1280, 800);
}

HostWindow::~HostWindow()
{
    // Module windows are children of this window or of the MDI area; they go first, then
    // the library may be unloaded by QLibrary's destructor (it is not: Qt keeps it loaded).
    m_mdi->closeAllSubWindows();
}

bool HostWindow::loadModule(QString *error)
{
    m_library.setFileName(m_options.libraryPath);
    if (!m_library.load()) {
        *error = m_library.errorString();
        return false;
    }
    m_getDllForm = reinterpret_cast<GetDllFormFunction>(m_library.resolve("GetDllForm"));
    if (!m_getDllForm) {
        *error = QStringLiteral("GetDllForm not found in ") + m_options.libraryPath;
        return false;
    }
    return true;
}

uintptr_t HostWindow::openKind(int kind, bool tellMissing)
{
    if (!m_getDllForm)
        return 0;
    const QByteArray op = vorn::encodeGb18030(m_options.operatorName);
    QString captionText = m_options.caption;
    if (captionText.isEmpty()) {
        for (const KindEntry &k : kKinds)
            if (k.kind == kind)
                captionText = QString::fromUtf8(k.title);
    }
    const QByteArray caption = vorn::encodeGb18030(captionText);
    const QByteArray readOnly = vorn::encodeGb18030(m_options.readOnlyFlag);
    const QByteArray conn = vorn::encodeGb18030(m_options.connectionString);
    const uintptr_t handle = m_getDllForm(
        &m_host, 0, kind, 0, m_options.styleFlag, 0, op.constData(), "", caption.constData(),
        readOnly.constData(), "", "", "", "", "", "", "", "", "", conn.constData());
    // A window of a style other than 0 comes back hidden: showing it is the host's part.
    if (handle && m_options.styleFlag != 0) {
        if (QWidget *w = QWidget::find(WId(handle)))
            w->show();
    }
    statusBar()->showMessage(handle ? QStringLiteral("窗口已打开") : QStringLiteral("未打开窗口"),
                             3000);
    // A window the module does not provide yet is said so plainly; a failed connection was
    // already told by the module itself.
    const QVariant kinds = QCoreApplication::instance()->property(VORN_WINDOW_KINDS_PROPERTY);
    if (tellMissing && !handle && kinds.isValid() && !kinds.toList().contains(QVariant(kind))) {
        QString title = QStringLiteral("窗口 %1").arg(kind);
        for (const KindEntry &k : kKinds)
            if (k.kind == kind)
                title = QString::fromUtf8(k.title);
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("“%1”窗口尚未提供。").arg(title));
    }
    return handle;
}
