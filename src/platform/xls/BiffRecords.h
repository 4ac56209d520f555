#pragma once

#include <QtGlobal>

namespace vorn::biff {

// Record identifiers of the BIFF8 records this writer produces.
enum RecordType : quint16 {
    Bof = 0x0809,
    Eof = 0x000A,
    InterfaceHdr = 0x00E1,
    Mms = 0x00C1,
    InterfaceEnd = 0x00E2,
    WriteAccess = 0x005C,
    CodePage = 0x0042,
    Dsf = 0x0161,
    TabId = 0x013D,
    WindowProtect = 0x0019,
    Protect = 0x0012,
    Password = 0x0013,
    Backup = 0x0040,
    HideObj = 0x008D,
    Window1 = 0x003D,
    DateMode = 0x0022,
    Precision = 0x000E,
    BookBool = 0x00DA,
    Font = 0x0031,
    Format = 0x041E,
    Xf = 0x00E0,
    Style = 0x0293,
    UsesElfs = 0x0160,
    BoundSheet = 0x0085,
    Country = 0x008C,
    Sst = 0x00FC,
    ExtSst = 0x00FF,
    Continue = 0x003C,
    CalcMode = 0x000D,
    CalcCount = 0x000C,
    RefMode = 0x000F,
    Iteration = 0x0011,
    Delta = 0x0010,
    SaveRecalc = 0x005F,
    DefColWidth = 0x0055,
    ColInfo = 0x007D,
    Dimensions = 0x0200,
    Window2 = 0x023E,
    Number = 0x0203,
    Rk = 0x027E,
    MulRk = 0x00BD,
    LabelSst = 0x00FD,
    BoolErr = 0x0205,
};

// Largest record body Excel accepts; longer content continues in CONTINUE records.
constexpr int MaxRecordData = 8224;

// Fixed cell formats (XF indexes) written by WorkbookGlobals. 0-14 are the style XFs Excel
// expects, 15 is the default cell format.
enum CellFormat : quint16 {
    XfGeneral = 15,
    XfDate = 16,
    XfDateTime = 17,
    XfTime = 18,
    XfCaption = 19,
};

} // namespace vorn::biff
