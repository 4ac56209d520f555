#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace vorn {

class WorkingDataset;

// How the windows differ in a label run.
struct LabelRunOptions
{
    enum class Rows {
        Ticked,  // every row whose 选择 (Ssel) is ticked, in the dataset's order
        Focused, // the focused row alone
    };
    enum class Output { Print, PrintWithDialog, Preview, Pdf };

    Rows rows = Rows::Ticked;
    Output output = Output::Preview;
    bool focusScanBox = true;   // the scan box gets the focus first
    bool templateFirst = false; // the template must exist before any QR picture is made
    bool reposition = true;     // the grid ends on the last labelled row, copies become "1"
    QString pdfPath;            // Output::Pdf: every label of the run into this one file
    // A run still going after this long shows its progress with 取消.
    int progressAfterMs = 500;
};

// The window's parts a run reads and sets.
struct LabelRunParts
{
    WorkingDataset *rows = nullptr; // CDS_Main, with CYID and Ssel
    QString programFolder;          // Report/, image/ and the QR library (empty: the module's own)
    QString templateName;           // "样品标签", "样品标签1"
    QLineEdit *copies = nullptr;    // Edit1 ("份数"); nullptr: one copy
    QWidget *scanBox = nullptr;     // CYID
};

struct LabelRunResult
{
    int labels = 0;         // labels printed, previewed or written
    int pictures = 0;       // QR pictures made
    bool completed = false; // false: stopped by a message, declined, cancelled, or nothing to label
    bool cancelled = false; // 取消 pressed, or the print dialog cancelled
};

// A run to a printer or a preview of more labels than this asks first.
constexpr int LabelRunAskAbove = 200;

// The label run of the product windows: for each row to label, the QR picture of its key
// (CYID) is made, the variable QRBARCODE names it, the template Report/<name>.rmf is loaded
// and laid over that row, and the label is handed on once per copy: each copy a print job, all
// labels of the run in one preview, or into one PDF. Messages: "样品标签不能为空!",
// "份数录入错误!", "没有找" + the template's path (title "提示"), "条形码生成失败！" (title
// "提示信息", error icon), the template's own fault when it cannot be read, and
// "打印失败！…" with the number of labels printed before when the printer fails (a cancelled
// print dialog stops the run without a message). A print or preview of more than
// LabelRunAskAbove labels asks first; a long run shows its progress, and 取消 stops it (a
// preview then opens nothing). A run that does not complete leaves 份数 as it was.
LabelRunResult RunLabels(const LabelRunParts &parts, const LabelRunOptions &options);

// The sample-taking list's 标签打印: the label "样品标签" of the focused row, previewed; the
// template must exist before the QR picture is made; no copies, no focus change, the grid
// stays where it is. Nothing happens on an empty list.
LabelRunResult PreviewFocusedLabel(WorkingDataset *rows, const QString &programFolder);

// The template's full path: programFolder/Report/<name>.rmf, or the module's own Report folder
// when programFolder is empty.
QString ReportTemplatePath(const QString &programFolder, const QString &name);

} // namespace vorn
