#include "ModuleEntry.h"

#include "DataLink.h"
#include "Session.h"
#include "common/DbFailureText.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ModuleThreads.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ModuleFolders.h"
#include "platform/text/Gb18030.h"
#include "platform/ui/Messages.h"
#include "server/EngineSetup.h"

#include <QApplication>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vorn {

namespace {

struct KindSlot
{
    WindowFactory factory;
    QPointer<QWidget> window;
    QPointer<QMdiSubWindow> subWindow;
};

QMap<int, KindSlot> &kindSlots()
{
    static QMap<int, KindSlot> s;
    return s;
}

const QString &loopbackAddress()
{
    static const QString a = QStringLiteral("127.0.0.1");
    return a;
}

QString sampleIniSection()
{
    return QStringLiteral("样品编号");
}

QString sampleIniKey()
{
    return QStringLiteral("编号类型");
}

} // namespace

namespace WindowKinds {

void registerKind(int kind, WindowFactory factory)
{
    kindSlots()[kind].factory = std::move(factory);
}

void unregisterAll()
{
    closeAll();
    kindSlots().clear();
}

QWidget *instance(int kind)
{
    auto it = kindSlots().find(kind);
    return it == kindSlots().end() ? nullptr : it->window.data();
}

QWidget *hostWindow(int kind)
{
    auto it = kindSlots().find(kind);
    if (it == kindSlots().end() || !it->window)
        return nullptr;
    if (it->subWindow)
        return it->subWindow.data();
    return it->window.data();
}

void closeAll()
{
    for (KindSlot &slot : kindSlots()) {
        delete slot.subWindow.data();
        delete slot.window.data();
    }
}

} // namespace WindowKinds

bool ConnectDatabase()
{
    // The file server address is read afresh on every call; SYSTEMSET.INI is never written.
    const IniFile systemSet(folders::settingsFile(QStringLiteral("SYSTEMSET.INI")));
    gFileServerAddress = systemSet.readString(QStringLiteral("SERVER"),
                                              QStringLiteral("服务器地址"), loopbackAddress());
    if (!DataLink_VORN) {
        installEngineSetup();
        DataLink_VORN = new TDataLink_VORN(QCoreApplication::instance());
    }
    if (!DataLink_VORN->ADOLink.isOpen()) {
        Connection::setRootCertificate(
            IniFile(folders::settingsFile(QStringLiteral("VORN.ini")))
                .readString(QStringLiteral("Database"), QStringLiteral("RootCertificate"))
                .trimmed());
        QString why;
        if (!DataLink_VORN->ADOLink.open(gConnectionString, &why)) {
            const ConnectFailureMessage message =
                connectFailureMessage(DataLink_VORN->ADOLink.openFailure(), why);
            Messages::show(MsgIcon::Error, QStringLiteral("错误"), message.text, MsgButtons::Ok,
                           message.details);
            return false;
        }
    }
    return true;
}

bool SampleNoIniExists()
{
    gSampleNoIniPath = folders::writableSettingsFile(QStringLiteral("YPFile.INI"));
    return IniFile(gSampleNoIniPath).exists();
}

void ReadSampleNoType()
{
    gSampleNoType = IniFile(gSampleNoIniPath).readString(sampleIniSection(), sampleIniKey());
}

void WriteSampleNoType()
{
    IniFile(gSampleNoIniPath).writeString(sampleIniSection(), sampleIniKey(), gSampleNoType);
}

HostCall decodeHostCall(VornHostApplication *host, int32_t reserved2, int32_t kind,
                        int32_t reserved4, int32_t styleFlag, const char *const texts[14])
{
    HostCall call;
    call.host = host;
    call.reserved2 = reserved2;
    call.kind = kind;
    call.reserved4 = reserved4;
    call.styleFlag = styleFlag;
    call.operatorName = decodeGb18030(texts[0]);
    call.hostString8 = decodeGb18030(texts[1]);
    call.caption = decodeGb18030(texts[2]);
    call.readOnlyFlag = decodeGb18030(texts[3]);
    for (int i = 4; i < 13; ++i)
        call.hostStrings << decodeGb18030(texts[i]);
    call.connectionString = decodeGb18030(texts[13]);
    return call;
}

uintptr_t runGetDllForm(const HostCall &call)
{
    gOperatorName = call.operatorName;
    gOperatorName2 = call.operatorName;
    gHostString8 = call.hostString8;
    gCaption = call.caption;
    gReadOnlyFlag = call.readOnlyFlag;
    gHostStrings = call.hostStrings;
    // The host's application object is the only one in a Qt process; the module keeps it.
    gHostApplication = call.host;
    gReserved4 = call.reserved4;
    gReserved2 = 0;
    // The host's connection string always names the database; the default server address
    // is only the starting value of the picture store's host.
    loadDefaultServerAddress();
    gConnectionString = call.connectionString;
    // The kinds this module provides, for the host to tell a missing window from a failure.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QVariantList kinds;
        for (auto it = kindSlots().cbegin(); it != kindSlots().cend(); ++it)
            if (it->factory)
                kinds << it.key();
        app->setProperty(VORN_WINDOW_KINDS_PROPERTY, kinds);
    }
    if (!ConnectDatabase())
        return 0;
    DataLink_VORN->session = readSessionValues();
    DataLink_VORN->settings =
        ModuleSettings::read(folders::settingsFile(QStringLiteral("VORN.ini")));
    if (SampleNoIniExists())
        ReadSampleNoType();
    else
        WriteSampleNoType();

    uintptr_t handle = 0;
    auto it = kindSlots().find(call.kind);
    if (it != kindSlots().end() && it->factory) {
        KindSlot &slot = *it;
        QMainWindow *mainWindow =
            call.host ? static_cast<QMainWindow *>(call.host->mainWindow) : nullptr;
        QMdiArea *mdiArea = call.host ? static_cast<QMdiArea *>(call.host->mdiArea) : nullptr;
        if (slot.window) {
            // An open window comes to the front; caption and style stay as they were.
            QWidget *w =
                slot.subWindow ? static_cast<QWidget *>(slot.subWindow.data()) : slot.window.data();
            if (slot.subWindow && slot.subWindow->mdiArea())
                slot.subWindow->mdiArea()->setActiveSubWindow(slot.subWindow);
            if (w->isVisible()) {
                w->raise();
                w->activateWindow();
            }
            handle = uintptr_t(w->winId());
        } else {
            QWidget *w = slot.factory(mainWindow);
            w->setAttribute(Qt::WA_DeleteOnClose, true);
            slot.window = w;
            w->setWindowTitle(call.caption.trimmed());
            if (call.styleFlag == 0 && mdiArea) {
                // An MDI child shows at once (its show handler runs now), then maximises.
                QMdiSubWindow *sub = mdiArea->addSubWindow(w);
                sub->setAttribute(Qt::WA_DeleteOnClose, true);
                slot.subWindow = sub;
                QObject::connect(w, &QObject::destroyed, sub, [sub] { sub->close(); });
                sub->show();
                sub->showMaximized();
                handle = uintptr_t(sub->winId());
            } else {
                // A normal top-level window with a sizeable border, left hidden for the host.
                w->setParent(mainWindow, Qt::Window);
                handle = uintptr_t(w->winId());
            }
        }
    }
    gExitApplication = call.host;
    return handle;
}

void unloadModule()
{
    WindowKinds::closeAll();
    if (DataLink_VORN) {
        delete DataLink_VORN;
        DataLink_VORN = nullptr;
    }
    gExitApplication = gModuleApplication;
    clearSessionStrings();
    // The stores the windows let go of may still be being freed aside; that code is the
    // library's, which is unmapped once this returns.
    moduleThreads::finish();
}

} // namespace vorn
