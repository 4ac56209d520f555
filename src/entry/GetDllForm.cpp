// The library's only export.
#define VORN_BUILDING_LIBRARY
#include "vorn/GetDllForm.h"

#include "ModuleEntry.h"
#include "ModuleWindows.h"
#include "Session.h"

using namespace vorn;

extern "C" uintptr_t GetDllForm(VornHostApplication *host, int32_t reserved2, int32_t windowKind,
                                int32_t reserved4, int32_t styleFlag, int32_t /*reserved6*/,
                                const char *operatorName, const char *hostString8,
                                const char *caption, const char *readOnlyFlag,
                                const char *s11, const char *s12, const char *s13,
                                const char *s14, const char *s15, const char *s16,
                                const char *s17, const char *s18, const char *s19,
                                const char *connectionString)
{
    registerModuleWindows();
    const char *const texts[14] = {operatorName, hostString8, caption, readOnlyFlag, s11, s12,
                                   s13, s14, s15, s16, s17, s18, s19, connectionString};
    return runGetDllForm(decodeHostCall(host, reserved2, windowKind, reserved4, styleFlag, texts));
}

// Load and unload of the library.
namespace {
// At process exit the C++ objects of the library are destroyed before the loader calls the
// unload function below; at dlclose the unload function runs first. The sentinel tells the
// two apart: when the process ends there is nothing left to free, and touching destroyed
// objects would corrupt the heap.
bool g_processExiting = false;
struct ExitSentinel
{
    ~ExitSentinel() { g_processExiting = true; }
} g_exitSentinel;
} // namespace

__attribute__((constructor)) static void vornModuleLoad()
{
    gModuleApplication = nullptr; // a Qt module has no application object of its own
    gExitApplication = gModuleApplication;
}

__attribute__((destructor)) static void vornModuleUnload()
{
    if (g_processExiting)
        return;
    unloadModule();
    WindowKinds::unregisterAll();
}
