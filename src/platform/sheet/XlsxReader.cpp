/*
 * Reads .xlsx workbooks. The constructor opens the zip, then reads the sheet list, the shared
 * strings and the styles, and marks the reader open only when all three succeed. Small parts are
 * read whole through partText(), while the shared strings and the sheets stream from a ZipPart as
 * they unpack. readRows() hands each row to the handler when its row element ends. Each cell
 * becomes text through the shared strings, its style's date flag and the workbook's 1904 setting.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <unzip.h>

namespace vorn {

namespace {

// Excel's built-in number formats that show dates and times (the CJK ones included).
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A format code of the workbook's own shows a date when it has a date or time letter outside
// quoted text, escapes and [colour] or [condition] sections.
bool customDateFormat(const QString &code)
{
    // Example: yyyy-mm-dd is a date; 0.00"m" is not, because its m is quoted; [Red]0.00 is not,
    // because its letters sit in brackets; [h]:mm is a date through the m after the bracket.
    if (code.compare(u"General", Qt::CaseInsensitive) == 0)
        return false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal (or a fill/spacing character)
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

// Excel writes characters that XML cannot hold as _xHHHH_.
QString unescaped(QString text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Needs all seven characters of _xHHHH_ within the text; a_x0041_b becomes aAb. A run
        // whose four middle characters are not hex is copied as it stands.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of a rich-text element (<si> or <is>): its <t> runs, without the phonetic guide
// (<rPh>) that Chinese and Japanese Excel adds. Reads up to the element's end.
QString richText(QXmlStreamReader &xml)
{
    QString text;
    // readNextStartElement() answers false at the end tag of the element the reader was on. The
    // caller must therefore have just read the <si> or <is> start tag, and on return the reader
    // sits on its end tag.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"t") {
            text += xml.readElementText();
        } else if (name == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement(); // rPh, phoneticPr
        }
    }
    return unescaped(text);
}

// The part of the zip that is open, as a device to read it from while it is unpacked.
class ZipPart : public QIODevice
{
public:
    // Opens the part `name` (case ignored); isOpen() tells whether it is there.
    ZipPart(void *zip, const QString &name) : m_zip(zip)
    {
        // minizip takes this as its case-sensitivity choice, so a part name that differs only in
        // case is still found.
        constexpr int CaseInsensitive = 2;
        // Locating the part makes it the zip's current file. The device opens only when the part
        // is found and unpacking starts, and only then does the destructor close it.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), CaseInsensitive) == UNZ_OK &&
            unzOpenCurrentFile(m_zip) == UNZ_OK)
            open(QIODevice::ReadOnly);
    }
    ~ZipPart() override
    {
        if (isOpen())
            unzCloseCurrentFile(m_zip);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Each call asks for at most 1 MiB, which keeps the count within what minizip's int result
        // can report. A negative result is an error and becomes -1, and zero marks the end of the
        // part.
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void *m_zip;
};

// "BC12" -> 54 (from 0); -1 when the reference has no letters.
int columnOf(QStringView ref)
{
    // Letters are base-26 digits that count from 1: BC gives 2 × 26 + 3 = 55, minus one for
    // counting from 0, so 54. A1 gives 0 and AA gives 26; the row digits are ignored.
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : col - 1;
}

} // namespace

XlsxReader::XlsxReader(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData()))
{
    if (!m_zip) {
        setError(QStringLiteral("文件不是可以读取的 Excel 工作簿"));
        return;
    }
    if (!readWorkbook())
        return;
    if (!readSharedStrings() || !readStyles())
        return;
    m_open = true;
}

XlsxReader::~XlsxReader()
{
    if (m_zip)
        unzClose(m_zip);
}

QStringList XlsxReader::sheetNames() const
{
    return m_names;
}

// Holds the whole part in memory, so it is used only for the relations, the workbook and the
// styles.
QString XlsxReader::partText(const QString &name, bool *found)
{
    ZipPart part(m_zip, name);
    if (found)
        *found = part.isOpen();
    return part.isOpen() ? QString::fromUtf8(part.readAll()) : QString();
}

bool XlsxReader::readWorkbook()
{
    bool found = false;
    // A missing relations part leaves the target map empty. Every sheet then gets an empty part
    // name, and readRows() fails on it rather than this method.
    const QString rels = partText(QStringLiteral("xl/_rels/workbook.xml.rels"), &found);
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                // Targets are relative to xl/ unless they start with a slash:
                // worksheets/sheet1.xml and /xl/worksheets/sheet1.xml both give
                // xl/worksheets/sheet1.xml.
                target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
    }
    const QString workbook = partText(QStringLiteral("xl/workbook.xml"), &found);
    if (!found) {
        setError(QStringLiteral("文件不是可以读取的 Excel 工作簿"));
        return false;
    }
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView d = xml.attributes().value(QLatin1String("date1904"));
            m_1904 = d == u"1" || d == u"true";
        } else if (xml.name() == u"sheet") {
            // The relation id is r:id in whichever namespace prefix the writer chose.
            QString id;
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"id")
                    id = a.value().toString();
            // Names and parts are appended together, so one index means the same sheet in both
            // lists; a sheet whose id has no relation gets an empty part.
            m_names << xml.attributes().value(QLatin1String("name")).toString();
            m_parts << targets.value(id);
        }
    }
    if (xml.hasError() || m_names.isEmpty()) {
        setError(QStringLiteral("工作簿里没有工作表"));
        return false;
    }
    return true;
}

bool XlsxReader::readSharedStrings()
{
    ZipPart part(m_zip, QStringLiteral("xl/sharedStrings.xml"));
    if (!part.isOpen())
        return true; // a workbook of numbers and inline strings has none
    QXmlStreamReader xml(&part);
    while (!xml.atEnd()) {
        // Each <si> adds one entry even when its text is empty, which keeps a cell's shared-string
        // index in line with the list.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            m_shared << richText(xml);
    }
    if (xml.hasError()) {
        setError(QStringLiteral("工作簿的文字部分已损坏"));
        return false;
    }
    return true;
}

bool XlsxReader::readStyles()
{
    bool found = false;
    const QString styles = partText(QStringLiteral("xl/styles.xml"), &found);
    // Without styles no cell is taken for a date: m_dateStyles stays empty, so readRows()' range
    // check fails for every style.
    if (!found)
        return true;
    QHash<int, bool> customDates;
    QXmlStreamReader xml(styles);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"numFmt") {
            // A workbook format that reuses a built-in id replaces the built-in judgement for that
            // id in the lookup below.
            customDates.insert(
                xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                customDateFormat(xml.attributes().value(QLatin1String("formatCode")).toString()));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
            m_dateStyles << customDates.value(id, builtInDateFormat(id));
        }
    }
    return true;
}

bool XlsxReader::readRows(int sheet, const RowHandler &handler)
{
    if (sheet < 0 || sheet >= m_parts.size()) {
        setError(QStringLiteral("工作表读取失败"));
        return false;
    }
    ZipPart part(m_zip, m_parts[sheet]);
    if (!part.isOpen()) {
        setError(QStringLiteral("工作表读取失败"));
        return false;
    }
    // The sheet is read as it is unpacked: one row in memory at a time.
    QXmlStreamReader xml(&part);
    QStringList cells;
    int rowNumber = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // At a row's end, trailing empties are trimmed and a row left with no cells is skipped. A
        // row of only empty or styled cells is therefore never reported.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            if (!cells.isEmpty() && !handler(rowNumber, cells)) {
                setStopped(true);
                return false;
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            rowNumber = r > 0 ? r : rowNumber + 1;
            cells.clear();
        } else if (xml.name() == u"c") {
            const QXmlStreamAttributes a = xml.attributes();
            int col = columnOf(a.value(QLatin1String("r")));
            if (col < 0)
                col = int(cells.size());
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value, inlineText;
            bool inlineSeen = false;
            // Reads the cell's children up to its end tag, keeping the last <v> and the text of an
            // inline <is>.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.name() == u"is") {
                    inlineText = richText(xml);
                    inlineSeen = true;
                } else {
                    xml.skipCurrentElement(); // the formula <f>
                }
            }
            QString text;
            if (type == u"s") {
                // An index outside the shared list gives an empty text rather than an error.
                text = m_shared.value(value.toInt());
            } else if (type == u"inlineStr") {
                text = inlineSeen ? inlineText : value;
            } else if (type == u"str" || type == u"e") {
                text = unescaped(value);
            } else if (type == u"b") {
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"d") {
                // Date cells hold ISO text. A midnight time leaves the first 10 characters, the
                // date. Any other time has its T replaced by a space and is cut at 19 characters.
                text = value.endsWith(u"T00:00:00") ? value.left(10)
                                                    : value.replace(u'T', u' ').left(19);
            } else if (!value.isEmpty()) {
                // A plain number becomes a date only when its style index lies within m_dateStyles
                // and is flagged there; text that does not parse as a number is kept as written.
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (!ok)
                    text = value;
                else if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style])
                    text = sheetDateText(number, m_1904);
                else
                    text = sheetNumberText(number);
            }
            // This check comes after the children are read, so the reader still ends on the cell's
            // end tag.
            if (col >= 1 << 14)
                continue; // past Excel's last column: not a cell of this sheet
            // Gaps before a referenced column fill with empty cells, so each cell keeps its sheet
            // position: a lone cell C5 gives ["", "", text].
            while (cells.size() <= col)
                cells.append(QString());
            cells[col] = text;
        }
    }
    if (xml.hasError()) {
        setError(QStringLiteral("工作表已损坏（第 %1 行附近）").arg(rowNumber));
        return false;
    }
    return true;
}

} // namespace vorn
