#pragma once

#include "PictureUpload.h"
#include "common/ModuleWindow.h"

#include <QStringList>

class QLabel;
class QProgressDialog;
class QLineEdit;
class QToolBar;

namespace vorn {

class DataGrid;
class Query;

// The pictures of one product: upload new ones, list them, delete a record. The caller sets
// `Code` (the product number) and `FSampleID` (its key) and runs the dialog; it ends with
// Accepted after an upload of chosen files.
class TfrmFileUp : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmFileUp(QWidget *owner, const ModuleContext &context);
    ~TfrmFileUp() override;

    QLineEdit *Code;
    QString FSampleID;

    void FormShow() override;
    Q_INVOKABLE void FileUpClick();
    Q_INVOKABLE void FileDelClick();

    Query *files() const { return ADOQueryFile; }
    DataGrid *grid() const { return cxGrid7; }
    // What the last upload did (for the window that opened the dialog, and for tests).
    const PictureUpload::Result &lastUpload() const { return m_lastUpload; }

private:
    void listFiles(bool allTypes);
    bool progress(int index, int count, qint64 done, qint64 total);

    QStringList FFileList;
    DataGrid *cxGrid7;
    QToolBar *ToolBar6;
    QLabel *Image2;
    QLabel *Panel16;
    Query *ADOQueryFile;
    PictureUpload::Result m_lastUpload;
    QProgressDialog *m_progress = nullptr;
};

} // namespace vorn
