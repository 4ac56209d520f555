/*
 * VORN - the fabric sample archive module.
 *
 * A host program loads libVORN.so at run time (dlopen) and calls its only export,
 * GetDllForm, to open one of the module's four windows:
 *
 *   kind 1  product category tree    ("产品类别")
 *   kind 2  product archive          ("产品档案")
 *   kind 3  sample-taking list       ("拿样列表")
 *   kind 4  product archive query    ("产品档案")
 *
 * Each kind has at most one window. A call for a kind whose window is open brings it to the
 * front and returns the same handle; caption and style are left as they are.
 *
 * Text arguments are zero-terminated strings in the GB2312 code page (decoded as GB18030, its
 * superset); a null pointer is an empty string. Everything is copied on entry.
 *
 * The host must be a Qt 6 Widgets program: it owns the one QApplication of the process and
 * passes it, with its main window and the QMdiArea that serves as MDI frame, in argument 1.
 * The module never creates an application object of its own. All calls must come from the
 * thread that runs the host's event loop.
 */
#ifndef VORN_GETDLLFORM_H
#define VORN_GETDLLFORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Argument 1: what a Qt host hands over as its "application object". */
typedef struct VornHostApplication
{
    uint32_t structSize; /* sizeof(VornHostApplication) */
    void *application;   /* the host's QApplication* (must be the process's instance) */
    void *mainWindow;    /* the host's main window, a QMainWindow* (owner of the windows) */
    void *mdiArea;       /* the QMdiArea* of the main window: the MDI frame for style 0 */
} VornHostApplication;

/*
 * After a call the module has set this dynamic property of the host's application object to
 * the list of window kinds it provides (QVariantList of int), so that a host can tell a
 * window that does not exist yet from a failed connection.
 */
#define VORN_WINDOW_KINDS_PROPERTY "vornWindowKinds"

/*
 * Returns the native handle of the window (QWidget::winId() of the window the host sees:
 * the MDI sub-window for style 0, the top-level window otherwise), or 0 when the database
 * connection failed (a message box "数据库连接失败！" was shown) or the kind is unknown.
 */
typedef uintptr_t (*GetDllFormFunction)(
    VornHostApplication *host, /*  1 host application object; required                    */
    int32_t reserved2,         /*  2 stored and reset to 0; not used                      */
    int32_t windowKind,        /*  3 window kind 1 to 4                                   */
    int32_t reserved4,         /*  4 stored; not used                                     */
    int32_t styleFlag,         /*  5 0 = maximised MDI child in mdiArea; other = hidden
                                     top-level window owned by mainWindow, shown by host  */
    int32_t reserved6,         /*  6 not read                                             */
    const char *operatorName,  /*  7 logged-in user, written into who-columns and reports */
    const char *hostString8,   /*  8 kept; not read                                       */
    const char *caption,       /*  9 window caption; blanks around it are removed        */
    const char *readOnlyFlag,  /* 10 "1" hides the editing buttons of the archive windows */
    const char *hostString11,  /* 11 to 19 kept in order; not read                       */
    const char *hostString12, const char *hostString13, const char *hostString14,
    const char *hostString15, const char *hostString16, const char *hostString17,
    const char *hostString18, const char *hostString19,
    const char *connectionString /* 20 OLE DB connection string, for example
                                       "Provider=SQLite;Data Source=/path/vorn.db",
                                       "Provider=PostgreSQL;Data Source=host;Port=5432;
                                        Initial Catalog=vorn;User ID=u;Password=p",
                                       "Provider=SQLOLEDB.1;Password=p;User ID=sa;
                                        Initial Catalog=db;Data Source=host"       */
);

#ifdef VORN_BUILDING_LIBRARY
__attribute__((visibility("default")))
#endif
uintptr_t
GetDllForm(VornHostApplication *host, int32_t reserved2, int32_t windowKind, int32_t reserved4,
           int32_t styleFlag, int32_t reserved6, const char *operatorName, const char *hostString8,
           const char *caption, const char *readOnlyFlag, const char *hostString11,
           const char *hostString12, const char *hostString13, const char *hostString14,
           const char *hostString15, const char *hostString16, const char *hostString17,
           const char *hostString18, const char *hostString19, const char *connectionString);

#ifdef __cplusplus
}
#endif

#endif /* VORN_GETDLLFORM_H */
