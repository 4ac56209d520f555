#pragma once

#include "PictureFolderUpload.h"
#include "common/ModuleWindow.h"

class QLabel;
class QProgressDialog;
class QTableWidget;
class QToolBar;

namespace vorn {

// Pictures of many products from one folder, the upload dialog's sibling: the folder's
// pictures listed with the product each belongs to (by the number its file name begins with)
// or as matching none, then uploaded product by product with progress and 取消. Ends with
// Accepted after an upload that stored pictures.
class TfrmFolderUp : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmFolderUp(QWidget *owner, const ModuleContext &context);
    ~TfrmFolderUp() override;

    // Lists the pictures of a folder and what they match.
    void setFolder(const QString &folder);

    Q_INVOKABLE void ChooseFolderClick();
    Q_INVOKABLE void FileUpClick();
    Q_INVOKABLE void TBCloseClick();

    const PictureFolderUpload::Scan &scan() const { return m_scan; }
    const PictureFolderUpload::Result &lastUpload() const { return m_result; }
    QTableWidget *table() const { return MatchTable; }

private:
    bool progress(int index, int count, qint64 done, qint64 total);

    QString m_folder;
    PictureFolderUpload::Scan m_scan;
    PictureFolderUpload::Result m_result;
    QToolBar *ToolBar1;
    QLabel *FolderName;
    QTableWidget *MatchTable;
    QProgressDialog *m_progress = nullptr;
};

} // namespace vorn
