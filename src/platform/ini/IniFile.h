#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// A Windows-style INI file. Reads GB2312/GBK files made on Windows and UTF-8 files alike;
// sections and keys are matched without regard to case. Writes UTF-8 and keeps every other
// line of the file as it was.
class IniFile
{
public:
    explicit IniFile(QString path);

    bool exists() const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    // Creates the file (and nothing else) when missing; returns false when it cannot write.
    bool writeString(const QString &section, const QString &key, const QString &value);

private:
    QStringList readLines() const;
    QString m_path;
};

// Folder of the running program's executable, with a trailing separator.
QString executableFolder();

} // namespace vorn
