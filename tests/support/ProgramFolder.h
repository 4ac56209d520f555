#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vorn::test {

// A host program's folder of a test's own: the report templates that the build installs in
// Report/ and, unless told otherwise, the QR library beside them.
class ProgramFolder
{
public:
    explicit ProgramFolder(bool withLibrary = true);
    QString path() const { return m_dir.path(); }
    QString library() const { return path() + QStringLiteral("/libMakeQRBarcode.so"); }
    QString templatePath(const QString &name) const
    {
        return path() + QStringLiteral("/Report/") + name + QStringLiteral(".rmf");
    }
    // The folder the build installs the host program, its templates and the QR library in.
    static QString installed();

private:
    QTemporaryDir m_dir;
};

} // namespace vorn::test
