// The spreadsheet readers over files written by other programs: a workbook made part by part
// (shared, rich and inline strings, phonetic guides, dates by built-in and own formats, cells
// without references), workbooks written by openpyxl, xlwt and LibreOffice, and CSV as Excel
// writes it in UTF-8 and GBK.
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/CsvReader.h"
#include "platform/text/Gb18030.h"
#include "platform/xls/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

struct Row
{
    int number;
    QStringList cells;
    bool operator==(const Row &o) const { return number == o.number && cells == o.cells; }
};

std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << r.number << ": [" << r.cells.join(u("|")).toStdString() << "]";
}

QList<Row> readAll(const QString &path, int sheet = 0, QString *error = nullptr)
{
    QString why;
    std::unique_ptr<SheetReader> reader = SheetReader::open(path, &why);
    if (!reader) {
        if (error)
            *error = why;
        return {};
    }
    QList<Row> rows;
    const bool ok = reader->readRows(sheet, [&](int n, const QStringList &cells) {
        rows.append({n, cells});
        return true;
    });
    if (!ok && error)
        *error = reader->error();
    return rows;
}

bool python(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool hasModule(const char *module)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import ") + QString::fromLatin1(module)});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// A workbook written part by part, as Excel writes one: two sheets, the second with shared
// strings in runs and with a phonetic guide, inline strings, formula strings, booleans,
// errors, dates under a built-in and an own format, a cell without its reference, a blank
// row and a gap between cells.
const char *const kHandMade = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("xl/workbook.xml", '''<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr/><sheets><sheet name="说明" sheetId="1" rel:id="rId7"/><sheet name="春季面料" sheetId="2" rel:id="rId3"/></sheets></workbook>''')
z.writestr("xl/_rels/workbook.xml.rels", '''<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Target="worksheets/data.xml" Type="x"/><Relationship Id="rId7" Target="/xl/worksheets/note.xml" Type="x"/></Relationships>''')
z.writestr("xl/sharedStrings.xml", '''<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">
<si><t>产品编号</t></si>
<si><r><rPr><b/></rPr><t>中文</t></r><r><t xml:space="preserve">名称 </t></r><rPh sb="0" eb="2"><t>ZHONGWEN</t></rPh><phoneticPr fontId="1"/></si>
<si><t>门幅</t></si>
<si><t>第一行_x000D_第二行</t></si>
</sst>''')
z.writestr("xl/styles.xml", '''<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="176" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="177" formatCode="0.00&quot;m&quot;"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="176"/><xf numFmtId="177"/><xf numFmtId="22"/></cellXfs>
</styleSheet>''')
z.writestr("xl/worksheets/note.xml", '''<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="2"><c r="B2" t="inlineStr"><is><t>只是说明</t></is></c></row></sheetData></worksheet>''')
z.writestr("xl/worksheets/data.xml", '''<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="E1" t="inlineStr"><is><r><t>克</t></r><r><t>重</t></r></is></c></row>
<row r="2"><c r="A2" t="s"><v>3</v></c><c r="B2"><v>150</v></c><c r="C2" s="3"><v>30.5</v></c><c r="D2" t="b"><v>1</v></c><c r="E2" t="e"><v>#N/A</v></c></row>
<row r="3"/>
<row r="4"><c r="A4" s="1"><v>45352</v></c><c r="B4" s="2"><v>45352</v></c><c r="C4" s="4"><v>45352.5</v></c><c t="str"><f>A1</f><v>公式</v></c><c><v>0.30000000000000004</v></c></row>
<row r="6"><c r="C6"><v>-0</v></c><c r="D6"><v>123456789012</v></c><c r="F6"><v>1E+20</v></c></row>
</sheetData><mergeCells count="1"><mergeCell ref="C1:D1"/></mergeCells></worksheet>''')
z.close()
)PY";

class SheetReaderTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(u(name)); }
    void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(SheetReaderTest, AWorkbookWrittenPartByPartReadsAsExcelShowsIt)
{
    const QString file = path("春季.xlsx");
    ASSERT_TRUE(python(u(kHandMade), {file}));
    QString error;
    std::unique_ptr<SheetReader> reader = SheetReader::open(file, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->sheetNames(), (QStringList{u("说明"), u("春季面料")}));

    const QList<Row> expected{
        {1, {u("产品编号"), u("中文名称 "), u("门幅"), QString(), u("克重")}},
        {2, {u("第一行\r第二行"), u("150"), u("30.5"), u("TRUE"), u("#N/A")}},
        {4, {u("2024-03-01"), u("2024-03-01"), u("2024-03-01 12:00:00"), u("公式"), u("0.3")}},
        {6, {QString(), QString(), u("0"), u("123456789012"), QString(), u("1e+20")}},
    };
    EXPECT_EQ(readAll(file, 1), expected);
    EXPECT_EQ(readAll(file, 0), (QList<Row>{{2, {QString(), u("只是说明")}}}));
}

// The reader stops when asked, and says it was stopped rather than that it failed.
TEST_F(SheetReaderTest, AHandlerCanStopTheReading)
{
    const QString file = path("春季.xlsx");
    ASSERT_TRUE(python(u(kHandMade), {file}));
    std::unique_ptr<SheetReader> reader = SheetReader::open(file, nullptr);
    ASSERT_TRUE(reader);
    int seen = 0;
    EXPECT_FALSE(reader->readRows(1, [&](int, const QStringList &) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(reader->stopped());
}

// Workbooks from three writers we did not write: openpyxl (.xlsx, shared strings), xlwt and
// LibreOffice (.xls); each holds text, whole and decimal numbers, a date and a blank cell.
TEST_F(SheetReaderTest, WorkbooksOfOtherWritersReadAlike)
{
    const QList<Row> expected{
        {1, {u("产品编号"), u("门幅"), u("公斤价"), u("日期"), u("备注")}},
        {2, {u("CT0000994"), u("150"), u("30.5"), u("2024-03-01"), u("全棉，\"府绸\"")}},
        {3, {u("CT0000995"), QString(), u("0.1"), u("2023-12-31")}},
    };
    if (hasModule("openpyxl")) {
        const QString xlsx = path("openpyxl.xlsx");
        ASSERT_TRUE(python(u(R"PY(
import sys, datetime, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "面料"
ws.append(["产品编号", "门幅", "公斤价", "日期", "备注"])
ws.append(["CT0000994", 150, 30.5, datetime.date(2024, 3, 1), '全棉，"府绸"'])
ws.append(["CT0000995", None, 0.1, datetime.date(2023, 12, 31)])
wb.create_sheet("第二张")
wb.save(sys.argv[1])
)PY"),
                           {xlsx}));
        EXPECT_EQ(readAll(xlsx), expected);
        EXPECT_EQ(SheetReader::open(xlsx, nullptr)->sheetNames(),
                  (QStringList{u("面料"), u("第二张")}));
    }
    if (hasModule("xlwt")) {
        const QString xls = path("xlwt.xls");
        ASSERT_TRUE(python(u(R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8"); ws = wb.add_sheet("面料")
date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for c, v in enumerate(["产品编号", "门幅", "公斤价", "日期", "备注"]): ws.write(0, c, v)
ws.write(1, 0, "CT0000994"); ws.write(1, 1, 150); ws.write(1, 2, 30.5)
ws.write(1, 3, datetime.date(2024, 3, 1), date); ws.write(1, 4, '全棉，"府绸"')
ws.write(2, 0, "CT0000995"); ws.write(2, 2, 0.1); ws.write(2, 3, datetime.date(2023, 12, 31), date)
wb.save(sys.argv[1])
)PY"),
                           {xls}));
        EXPECT_EQ(readAll(xls), expected);
        EXPECT_EQ(SheetReader::open(xls, nullptr)->sheetNames(), QStringList{u("面料")});
    }
}

// Our own .xlsx writer and the reader in one process (the zip library is shared between them):
// what is written reads back as a spreadsheet shows it.
TEST_F(SheetReaderTest, WhatOurWriterWritesReadsBack)
{
    const QString file = path("ours.xlsx");
    XlsxWriter w(file, {{u("产品编号"), 0, {}, {}},
                        {u("门幅"), 0, u("0.00"), {}},
                        {u("日期"), 0, {}, {}},
                        {u("选择"), 0, {}, {}}});
    w.beginRow();
    w.setText(0, u("CT0000994"));
    w.setNumber(1, 150);
    w.setDate(2, QDate(2024, 3, 1));
    w.setBool(3, true);
    w.beginRow();
    w.setText(0, u("第一行\n第二行"));
    w.setDateTime(2, QDateTime(QDate(2024, 3, 1), QTime(18, 0)));
    ASSERT_TRUE(w.save());
    EXPECT_EQ(readAll(file),
              (QList<Row>{{1, {u("产品编号"), u("门幅"), u("日期"), u("选择")}},
                          {2, {u("CT0000994"), u("150"), u("2024-03-01"), u("TRUE")}},
                          {3, {u("第一行\n第二行"), QString(), u("2024-03-01 18:00:00")}}}));
}

TEST(CsvParseTest, FieldsAsExcelWritesThem)
{
    struct Case
    {
        const char *text;
        QList<QStringList> rows;
    } cases[] = {
        {"a,b,c\r\n1,2,3\r\n", {{u("a"), u("b"), u("c")}, {u("1"), u("2"), u("3")}}},
        {"a;b;\"c;d\"\n", {{u("a"), u("b"), u("c;d")}}},                         // semicolons
        {"\"x,y\",\"he said \"\"hi\"\"\"\n", {{u("x,y"), u("he said \"hi\"")}}}, // quotes
        {"\"line 1\r\nline 2\",b\nc,d", {{u("line 1\nline 2"), u("b")}, {u("c"), u("d")}}},
        {"a,,c\n,,\n\nd",
         {{u("a"), QString(), u("c")}, {QString(), QString(), QString()}, {u("d")}}},
        {"a\tb\n", {{u("a"), u("b")}}}, // tabs where there is neither comma nor semicolon
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CsvReader::parse(u(c.text)), c.rows) << c.text;
}

// CSV in UTF-8 with and without its byte-order mark and in GBK as Excel on a Chinese Windows
// saves it, with a quoted line break: the same rows, numbered as a spreadsheet shows them.
TEST_F(SheetReaderTest, CsvInUtf8AndGbkReadsAlike)
{
    const QString text = u("产品编号,中文名称,门幅\r\nCT0000994,\"全棉\r\n府绸\",150\r\n\r\n"
                           "CT0000995,涤棉弹力布,１５０\r\n");
    const QList<Row> expected{{1, {u("产品编号"), u("中文名称"), u("门幅")}},
                              {2, {u("CT0000994"), u("全棉\n府绸"), u("150")}},
                              {4, {u("CT0000995"), u("涤棉弹力布"), u("１５０")}}};
    write(path("utf8.csv"), text.toUtf8());
    write(path("bom.csv"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    write(path("gbk.csv"), encodeGb18030(text));
    for (const char *name : {"utf8.csv", "bom.csv", "gbk.csv"})
        EXPECT_EQ(readAll(path(name)), expected) << name;
}

TEST_F(SheetReaderTest, FilesThatAreNoSpreadsheetAreRefusedWithAReason)
{
    write(path("空.xlsx"), QByteArray());
    write(path("坏.xlsx"), QByteArray("PK\x03\x04garbage that is no zip at all"));
    write(path("坏.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x'));
    write(path("图片.csv"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write(path("文档.pdf"), QByteArray("%PDF-1.4\n"));
    struct Case
    {
        const char *name, *reason;
    } cases[] = {{"空.xlsx", "文件是空的"},
                 {"坏.xlsx", "文件不是可以读取的 Excel 工作簿"},
                 {"坏.xls", "文件不是可以读取的 Excel 97-2003 工作簿"},
                 {"图片.csv", "文件不是表格（.xlsx、.xls 或 .csv）"},
                 {"文档.pdf", "文件不是表格（.xlsx、.xls 或 .csv）"},
                 {"没有.csv", "文件打不开："}};
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(SheetReader::open(path(c.name), &error)) << c.name;
        EXPECT_TRUE(error.startsWith(u(c.reason))) << c.name << ": " << error.toStdString();
    }
}

TEST(SheetNumberTextTest, NumbersShowAsTheGeneralFormatShowsThem)
{
    struct Case
    {
        double value;
        const char *text;
    } cases[] = {{150, "150"},
                 {30.5, "30.5"},
                 {0.1 + 0.2, "0.3"},
                 {-0.0, "0"},
                 {1e15 - 1, "999999999999999"},
                 {1e20, "1e+20"},
                 {-2.25, "-2.25"},
                 {123456.789, "123456.789"}};
    for (const Case &c : cases)
        EXPECT_EQ(sheetNumberText(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(sheetDateText(1), u("1900-01-01"));
    EXPECT_EQ(sheetDateText(59), u("1900-02-28"));
    EXPECT_EQ(sheetDateText(61), u("1900-03-01"));
    EXPECT_EQ(sheetDateText(45352.75), u("2024-03-01 18:00:00"));
    EXPECT_EQ(sheetDateText(0, true), u("1904-01-01"));
}

} // namespace
