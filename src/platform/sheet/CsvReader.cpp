#include "CsvReader.h"

#include "platform/text/Gb18030.h"

#include <QFile>
#include <QFileInfo>

namespace vorn {

namespace {

// The separator the first line uses outside quotes: a comma or a semicolon, else a tab.
QChar separatorOf(const QString &text)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u'\t')
            ++tabs;
    }
    if (commas == 0 && semicolons == 0 && tabs > 0)
        return u'\t';
    return semicolons > commas ? u';' : u',';
}

// Calls `row` for each record of the text; stops when it answers false.
template <class RowFn> void records(const QString &text, RowFn &&row)
{
    const QChar sep = separatorOf(text);
    QStringList cells;
    QString cell;
    bool quoted = false;     // inside a quoted field
    bool anyContent = false; // the record has a character or a separator
    // Records are numbered as a spreadsheet program shows them, blank lines included: a
    // field with line breaks is one row.
    int record = 1;
    const qsizetype n = text.size();
    auto endRecord = [&]() -> bool {
        cells.append(cell);
        cell.clear();
        const bool go = anyContent ? row(record, cells) : true;
        cells.clear();
        anyContent = false;
        ++record;
        return go;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // A line break inside a field keeps Excel's form: "\n" alone.
                if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    continue;
                cell.append(c == u'\r' ? QChar(u'\n') : c);
            }
            continue;
        }
        if (c == u'"' && cell.isEmpty()) {
            quoted = true;
            anyContent = true;
        } else if (c == sep) {
            cells.append(cell);
            cell.clear();
            anyContent = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (!endRecord())
                return;
        } else {
            cell.append(c);
            anyContent = true;
        }
    }
    if (anyContent || !cell.isEmpty())
        endRecord();
}

} // namespace

CsvReader::CsvReader(const QString &path) : m_path(path) {}

QStringList CsvReader::sheetNames() const
{
    return {QFileInfo(m_path).completeBaseName()};
}

bool CsvReader::readRows(int sheet, const RowHandler &handler)
{
    if (sheet != 0) {
        setError(QStringLiteral("文件只有一张表"));
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("文件打不开：") + file.errorString());
        return false;
    }
    // UTF-8 when the bytes are UTF-8 (a byte-order mark dropped), GBK/GB18030 otherwise.
    const QString text = decodeUtf8OrGb18030(file.readAll());
    bool go = true;
    records(text, [&](int line, const QStringList &cells) {
        go = handler(line, cells);
        return go;
    });
    setStopped(!go);
    return go;
}

QList<QStringList> CsvReader::parse(const QString &text)
{
    QList<QStringList> rows;
    records(text, [&](int, const QStringList &cells) {
        rows.append(cells);
        return true;
    });
    return rows;
}

} // namespace vorn
