/*
 * Reads and writes single values in an INI file by rescanning the whole file on every call.
 * readLines decodes the file as UTF-8 or GB18030 and splits it into lines, with CR LF turned into
 * LF. readString walks those lines, tracking whether the current section matches, and writeString
 * edits the list and writes it back through QSaveFile. Nothing is cached between calls, so changes
 * made by others to the file in between are seen.
 */
#include "IniFile.h"

#include "platform/text/Gb18030.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vorn {

namespace {

// Expects a trimmed line: "[ Main ]" gives "Main", and "[]" names a section "".
bool isSectionLine(const QString &t, QString *name)
{
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QStringList IniFile::readLines() const
{
    QFile f(m_path);
    // A missing or unreadable file reads as having no lines, so readString returns its default.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeUtf8OrGb18030(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    bool inSection = false;
    const QStringList lines = readLines();
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        QString name;
        if (isSectionLine(t, &name)) {
            // Every header resets the flag, so a section that appears twice is searched in both
            // places and the first matching key wins.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || t.startsWith(QLatin1Char(';')))
            continue;
        const int eq = int(t.indexOf(QLatin1Char('=')));
        // eq <= 0 skips lines without "=" and lines beginning with "=", which have no key.
        if (eq <= 0)
            continue;
        if (t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return t.mid(eq + 1).trimmed();
    }
    return defaultValue;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = exists() ? readLines() : QStringList();
    // Trailing blank lines are dropped, so the file ends with exactly one CR LF and a new section
    // is preceded by a single blank line.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    int sectionLine = -1;
    int insertAt = -1;
    bool inSection = false;
    bool written = false;
    for (int i = 0; i < lines.size() && !written; ++i) {
        const QString t = lines[i].trimmed();
        QString name;
        if (isSectionLine(t, &name)) {
            // Stops at the header after the first matching section, so only that occurrence is
            // edited. A later duplicate section keeps its old value, and readString keeps finding
            // this one.
            if (inSection)
                break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        // insertAt follows the section's last non-blank line, comments included, so a new key goes
        // before the blank lines that separate sections.
        if (!t.isEmpty())
            insertAt = i + 1;
        const int eq = int(t.indexOf(QLatin1Char('=')));
        if (eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // The line is rebuilt with the caller's spelling of the key, dropping the old spacing
            // and case.
            lines[i] = key + QLatin1Char('=') + value;
            written = true;
        }
    }
    if (!written) {
        if (sectionLine < 0) {
            if (!lines.isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']');
            lines << key + QLatin1Char('=') + value;
        } else {
            lines.insert(insertAt, key + QLatin1Char('=') + value);
        }
    }
    // The result of mkpath is not checked; if it fails, open fails and the call returns false.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Always written as UTF-8 with CR LF, even for a file that was read as GB18030. commit
    // replaces the file only when everything was written.
    f.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
    return f.commit();
}

QString executableFolder()
{
    // Without a QCoreApplication, the folder comes from the canonical path of /proc/self/exe with
    // its last segment cut off.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe"))
                                                     .canonicalFilePath()
                                                     .section(QLatin1Char('/'), 0, -2);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace vorn
