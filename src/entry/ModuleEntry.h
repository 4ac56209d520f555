#pragma once

#include "vorn/GetDllForm.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace vorn {

// One decoded GetDllForm call.
struct HostCall
{
    VornHostApplication *host = nullptr;
    int reserved2 = 0;
    int kind = 0;
    int reserved4 = 0;
    int styleFlag = 0;
    QString operatorName;       // 7
    QString hostString8;        // 8
    QString caption;            // 9
    QString readOnlyFlag;       // 10
    QStringList hostStrings;    // 11..19
    QString connectionString;   // 20
};

// Creates the window of one kind, hidden, owned by `owner` (the host's main window).
using WindowFactory = std::function<QWidget *(QWidget *owner)>;

// The four window kinds: which class makes each, and the one live instance of each.
namespace WindowKinds {
void registerKind(int kind, WindowFactory factory);
void unregisterAll();
QWidget *instance(int kind);      // the open window of a kind, or nullptr
QWidget *hostWindow(int kind);    // what the host sees: the MDI sub-window or the window
void closeAll();                  // destroys every open window (module unload)
} // namespace WindowKinds

// Copies the host's arguments: texts are GB2312 (decoded as GB18030), null pointers empty.
// `texts` holds arguments 7 to 20 in order.
HostCall decodeHostCall(VornHostApplication *host, int32_t reserved2, int32_t kind,
                        int32_t reserved4, int32_t styleFlag, const char *const texts[14]);

// The steps of GetDllForm. Returns the window handle or 0.
uintptr_t runGetDllForm(const HostCall &call);

bool ConnectDatabase();
bool SampleNoIniExists();
void ReadSampleNoType();
void WriteSampleNoType();

// Library unload: windows and the shared data module freed, strings cleared.
void unloadModule();

} // namespace vorn
