#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vorn {

// Every file choice of the module goes through here, so that tests can choose for the user.
class FileDialogHandler
{
public:
    virtual ~FileDialogHandler() = default;
    // Empty result: the user cancelled.
    virtual QString saveFileName(const QString &caption, const QString &proposedName,
                                 const QString &filter, bool confirmOverwrite) = 0;
    virtual QStringList openFileNames(const QString &caption, const QString &filter) = 0;
    // A stand-in that chooses no folders answers as a user who cancels.
    virtual QString existingFolder(const QString &caption)
    {
        Q_UNUSED(caption);
        return {};
    }
};

namespace FileDialogs {

// filter in the "xls(*.xls)|*.xls|全部(*.*)|*.*" form: caption and pattern pairs split by "|".
QString saveFileName(QWidget *parent, const QString &caption, const QString &proposedName,
                     const QString &filter, bool confirmOverwrite = true);
QStringList openFileNames(QWidget *parent, const QString &caption, const QString &filter = {});
// An existing folder; empty when the user cancelled.
QString existingFolder(QWidget *parent, const QString &caption);

// A name typed without an extension takes the one of the file type chosen in the dialog
// ("样品档案" under "xlsx (*.xlsx)" -> "样品档案.xlsx"); a type of several patterns adds none.
QString withTypeSuffix(const QString &name, const QString &qtFilterEntry);

// "xls(*.xls)|*.xls|全部(*.*)|*.*" -> "xls(*.xls);;全部(*.*)"
QString toQtFilter(const QString &pipeFilter);

void setHandler(FileDialogHandler *handler);

} // namespace FileDialogs

} // namespace vorn
