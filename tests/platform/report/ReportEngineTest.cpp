// The report engine: templates read and refused, values as a report shows them, sheets and
// labels laid out into PDF files that poppler and zbar read back, the printer seam.
#include "MemoryDataSet.h"
#include "ReportStandIns.h"
#include "UiStandIns.h"
#include "XlsReadBack.h"
#include "platform/report/Report.h"
#include "platform/report/ReportRowsXls.h"

#include "../../../qrlib/MakeQRBarcode.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Fixed at build time by the VORN_PROGRAM_FOLDER macro; every shipped template and the QR library
// below are taken from this folder.
const QString programFolder = QStringLiteral(VORN_PROGRAM_FOLDER);

// Builds <program folder>/Report/<name>.rmf from a name given without its extension; for example
// "拿样清单" gives <program folder>/Report/拿样清单.rmf.
QString shipped(const char *name)
{
    return programFolder + QStringLiteral("/Report/") + u(name) + QStringLiteral(".rmf");
}

// Reading a template that is not right names the line and what is wrong, never crashes.
TEST(ReportTemplateTest, AFaultyTemplateNamesItsLineAndTheFault)
{
    struct Case
    {
        const char *text;
        int line;
        const char *reason;
    } cases[] = {
        {"", 0, "没有 [page] 节"},
        {"# only a comment\n", 0, "没有 [page] 节"},
        {"[data]\nheight = 5\n", 1, "[page]"},
        {"[page]\nsize = 60 by 40\n", 2, "纸张"},
        {"[page]\nsize = 5x5\n", 2, "纸张"},
        {"[page]\nmargins = 1 2 3\n", 2, "margins"},
        {"[page]\ncolour = red\n", 2, "colour"},
        {"[page]\n[body]\n", 2, "[body]"},
        {"[page]\n[data]\n[data]\n", 3, "两次"},
        {"[page]\n[data]\nheight = abc\n", 3, "height"},
        {"[page]\n[data]\nnewpage = perhaps\n", 3, "newpage"},
        {"[page]\ntext x=1 y=1 w=10 h=5 text=a\n", 2, "项目只能写在"},
        {"[page]\n[data]\n\ntext x=1 y=1 w=10 text=[CYNo]\n", 4, "x、y、w、h"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5 text=[CYNo\n", 3, "没有配对"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5 text=a[]b\n", 3, "[]"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5 colour=red text=a\n", 3, "colour"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5 align=middle text=a\n", 3, "align"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5 size=0 text=a\n", 3, "字号"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5\n", 3, "text="},
        {"[page]\n[data]\npicture x=1 y=1 w=10 h=5\n", 3, "source="},
        {"[page]\n[data]\nframe x=1 y=1 w=0 h=5\n", 3, "大于 0"},
        {"[page]\n[data]\ntext x=-1 y=1 w=10 h=5 text=a\n", 3, "x"},
        {"[page]\n[data]\ntext x=1 y=1 w=10 h=5 font=\"Noto text=a\n", 3, "引号"},
        {"[page]\n[data]\nwhatever\n", 3, "看不懂"},
        {"[page]\nsize = 60x40\nmargins = 30\n", 0, "页边距"},
        {"[page]\nsize = 60x40\nmargins = 0\n[data]\nheight = 41\n", 0, "高度之和"},
    };
    // parse must throw ReportError for every case; returning normally is only recorded as a
    // failure, so the remaining cases still run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ReportTemplate::parse(u(c.text), QStringLiteral("/x/样品标签.rmf"));
            ADD_FAILURE() << "accepted";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.reason().contains(u(c.reason))) << e.reason().toStdString();
            // The message always opens with the fixed prefix and the path passed to parse,
            // although that path does not exist: parse reads only the text it is given.
            EXPECT_TRUE(e.message().startsWith(u("报表模板有误：/x/样品标签.rmf")));
            if (c.line > 0) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("第 %1 行：").arg(c.line)));
            }
        }
    }
}

TEST(ReportTemplateTest, AFileThatIsNoTextTemplateIsRefusedWithAReason)
{
    QTemporaryDir dir;
    // The first case's bytes hold NULs, so they are built with an explicit length rather than from
    // a C string, which would stop at the first NUL.
    struct Case
    {
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        // A template of another report program: binary records.
        {QByteArray("\x00\x01TRMReport\x00\x10\x00\x00", 14), "不是文本格式"},
        // Saved in GBK rather than UTF-8: "[page]\n# 标签".
        {QByteArray("[page]\n# \xb1\xea\xc7\xa9\n"), "UTF-8"},
    };
    for (const Case &c : cases) {
        // The same path is truncated and rewritten for each case, so each load sees only that
        // case's bytes.
        const QString path = dir.filePath(QStringLiteral("t.rmf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            ReportTemplate::load(path);
            ADD_FAILURE() << c.reason;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.reason().contains(u(c.reason))) << e.reason().toStdString();
        }
    }
    // A path that does not exist also throws, with a reason that begins 无法读取文件 instead of a fault
    // found while parsing.
    try {
        ReportTemplate::load(dir.filePath(QStringLiteral("none.rmf")));
        ADD_FAILURE() << "a missing file was read";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.reason().startsWith(u("无法读取文件")));
    }
}

TEST(ReportTemplateTest, TheShippedTemplatesAreInstalledAndRead)
{
    // Each shipped template's title must equal its file name without .rmf.
    for (const char *name :
         {"样品标签", "样品标签1", "拿样清单", "拿样清单(无单价)", "空白信笺纸"}) {
        SCOPED_TRACE(name);
        const ReportTemplate t = ReportTemplate::load(shipped(name));
        EXPECT_EQ(t.title, u(name));
    }
    const ReportTemplate label = ReportTemplate::load(shipped("样品标签"));
    // Paper sizes are in millimetres: 60x40 for the label and 210x297, A4, for the sheet.
    EXPECT_EQ(label.paper, QSizeF(60, 40));
    // The label's data band starts a new page for each row, while the letter paper has no data
    // band at all.
    EXPECT_TRUE(label.band(ReportBand::Data).newPage);
    const ReportTemplate sheet = ReportTemplate::load(shipped("拿样清单"));
    EXPECT_EQ(sheet.paper, QSizeF(210, 297));
    EXPECT_FALSE(ReportTemplate::load(shipped("空白信笺纸")).band(ReportBand::Data).present);
}

TEST(ReportTextTest, ValuesAreShownAsTheFormatSays)
{
    // Numbers follow a 0.00-style pattern with rounding (12.456 gives 12.46; 12.5 with "0" gives
    // 13). A string that reads as a number is formatted like one ("3.1" gives "3.10"), and other
    // strings are kept as they are. Dates default to yyyy-MM-dd, a date-time at midnight drops its
    // time, and bytes show nothing.
    struct Case
    {
        QVariant value;
        const char *format;
        const char *text;
    } cases[] = {
        {QVariant(), "", ""},
        {QStringLiteral("全棉府绸"), "", "全棉府绸"},
        {12.5, "", "12.5"},
        {12.5, "0.00", "12.50"},
        {12.456, "0.00", "12.46"},
        {12.5, "0", "13"},
        {7, "", "7"},
        {7, "0.0", "7.0"},
        {QStringLiteral("3.1"), "0.00", "3.10"},
        {QStringLiteral("abc"), "0.00", "abc"},
        {QDate(2024, 3, 1), "", "2024-03-01"},
        {QDate(2024, 3, 1), "yyyy年M月d日", "2024年3月1日"},
        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "", "2024-03-01"},
        {QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)), "", "2024-03-01 14:05:09"},
        {QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)), "HH:mm", "14:05"},
        {QByteArray("\x89PNG"), "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportValueText(c.value, u(c.format)), u(c.text)) << c.text;
}

// The rows of a sample-taking sheet, as its query gives them.
MemoryDataSet *sheetRows(int lines, QObject *parent)
{
    // Field order matters: indexes 3, 11 and 12 are CKDate, RMBPrice and USDPrice, which are
    // retyped below as a date-time and two numbers.
    FieldList fields;
    for (const char *f : {"CKNO", "KHName", "CKYwy", "CKDate", "CYNo", "CYName", "CYEName", "CYCF",
                          "CYMF", "CYKZ", "CYColor", "RMBPrice", "USDPrice", "CKNote"})
        fields.append({QString::fromLatin1(f), FieldType::String});
    fields[3].type = FieldType::DateTime;
    fields[11].type = FieldType::Number;
    fields[12].type = FieldType::Number;
    QList<QVariantList> rows;
    // Product numbers run A0001, A0002 and so on. Every seventh row (i % 7 == 0) gets the long
    // name the wrapping test needs. The RMB price is 30.5 + i, so row 1 has 31.5 and USD 31.5 /
    // 7.1 ≈ 4.44, the pair the sheet test looks for.
    for (int i = 1; i <= lines; ++i)
        rows.append({QStringLiteral("CK2412130001"), u("杭州锦绣服饰有限公司"), u("张伟"),
                     QDateTime(QDate(2024, 12, 13), QTime(9, 30)),
                     QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')),
                     i % 7 ? u("全棉府绸") : u("精梳棉弹力府绸加厚款面料（样品）"),
                     QStringLiteral("Cotton poplin"), u("100%棉"), QStringLiteral("150CM"),
                     u("120g/㎡"), u("藏青"), 30.5 + i, (30.5 + i) / 7.1, u("急用")});
    // The parent is passed on with the rows; callers hand in a fixture or local QObject and never
    // delete the returned data set themselves.
    return new MemoryDataSet(fields, rows, parent);
}

class ReportPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every PDF test reads its output back with external tools, so the whole fixture is
        // skipped when they are absent.
        if (!PdfReadBack::available())
            GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
    }
    QString pdf(const char *name) { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
    // Parent handed to sheetRows, so the data sets made in a test are tied to the fixture's
    // lifetime.
    QObject owner;
};

TEST_F(ReportPdfTest, ASheetOfTwoHundredLinesRunsOverPagesWithHeaderAndPageCount)
{
    MemoryDataSet *rows = sheetRows(200, &owner);
    Report report = Report::load(shipped("拿样清单"));
    report.setVariable(QStringLiteral("Printer"), u("李娜"));
    // The Printer variable is set before prepare lays out the pages; it fills the 制单人 line checked
    // on every page.
    const PreparedReport pages = report.prepare(DataSetSource(*rows, DataSetSource::Rows::All));
    ASSERT_TRUE(pages.writePdf(pdf("sheet.pdf")));

    const int n = PdfReadBack::pages(pdf("sheet.pdf"));
    EXPECT_EQ(n, pages.pageCount());
    EXPECT_GE(n, 5); // 200 rows of at least 6 mm on 240 mm of table per page
    EXPECT_TRUE(PdfReadBack::pageSize(pdf("sheet.pdf")).contains(QStringLiteral("(A4)")));
    const QString all = PdfReadBack::text(pdf("sheet.pdf"));
    for (int i = 1; i <= 200; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')))) << i;
    // The header, the column captions and the page counter must repeat on each page, not only on
    // the first.
    for (int p = 1; p <= n; ++p) {
        SCOPED_TRACE(p);
        const QString page = PdfReadBack::text(pdf("sheet.pdf"), p);
        EXPECT_TRUE(page.contains(u("客户：杭州锦绣服饰有限公司")));
        EXPECT_TRUE(page.contains(u("拿样编号：CK2412130001")));
        EXPECT_TRUE(page.contains(u("日期：2024-12-13")));
        EXPECT_TRUE(page.contains(u("制单人：李娜")));
        EXPECT_TRUE(page.contains(u("产品编号")));
        // Whitespace is stripped before looking for 第p页/共n页, since the extracted text may space
        // out the counter's pieces.
        QString packed = page;
        packed.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(packed.contains(QStringLiteral("第%1页/共%2页").arg(p).arg(n)))
            << page.right(200).toStdString();
    }
    // Prices with two decimals, right after their product; the remark only after the last row.
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("A0001 .*31\\.50 +4\\.44"))));
    EXPECT_EQ(all.count(u("备注：急用")), 1);
    // The customer's signature line is looked for on the last page only.
    EXPECT_TRUE(PdfReadBack::text(pdf("sheet.pdf"), n).contains(u("客户签收")));
}

TEST_F(ReportPdfTest, WrappedTextGrowsItsRowAndEveryCellOfTheRowWithIt)
{
    // Both cells are 6 mm high with grow = yes, but only the second wraps, so a long name must
    // stretch the whole row.
    const ReportTemplate t = ReportTemplate::parse(u("[page]\nsize = 100x100\nmargins = 0\n"
                                                     "[data]\nheight = 6\ngrow = yes\n"
                                                     "text x=0 y=0 w=20 h=6 border text=[CYNo]\n"
                                                     "text x=20 y=0 w=20 h=6 border wrap "
                                                     "text=[CYName]\n"),
                                                   QStringLiteral("t.rmf"));
    MemoryDataSet *rows = sheetRows(7, &owner); // row 7 has the long name
    const PreparedReport pages = Report(t).prepare(DataSetSource(*rows, DataSetSource::Rows::All));
    QList<double> frameHeights;
    for (const PreparedReport::Op &op : pages.page(0).ops)
        if (op.kind == PreparedReport::Op::Kind::Frame)
            frameHeights << op.rect.height();
    // Seven rows of two bordered cells give 14 frames, all on the first 100 mm page. Frames 12 and
    // 13 belong to row 7, the only row whose name is long (7 % 7 == 0).
    ASSERT_EQ(frameHeights.size(), 14);
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(frameHeights[i], 6.0) << i;
    EXPECT_GT(frameHeights[12], 9.0);                     // three lines of 9 pt-ish text
    EXPECT_DOUBLE_EQ(frameHeights[12], frameHeights[13]); // the number's cell grows too
    ASSERT_TRUE(pages.writePdf(pdf("wrap.pdf")));
    QString text = PdfReadBack::text(pdf("wrap.pdf"));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(u("精梳棉弹"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u("（样品）")));
}

// A QR picture made by the QR library, as a file and as bytes in a field.
TEST_F(ReportPdfTest, PicturesComeFromAVariableOrAFieldAndScanBack)
{
    // The QR library is loaded from the program folder at run time and its Make entry is resolved
    // by name. A null result fails with the loader's own error text.
    QLibrary lib(programFolder + QStringLiteral("/libMakeQRBarcode.so"));
    auto make = reinterpret_cast<MakeQRBarcodeFn>(lib.resolve("Make"));
    ASSERT_NE(make, nullptr) << lib.errorString().toStdString();
    const QByteArray fileA = QFile::encodeName(dir.filePath(QStringLiteral("a.bmp")));
    const QByteArray fileB = QFile::encodeName(dir.filePath(QStringLiteral("b.bmp")));
    // Success is MAKEQR_OK, and each bitmap is written to the file named in the call.
    ASSERT_EQ(make("CP2001010001", 12, 3, 3, 0, fileA.constData(), 3), MAKEQR_OK);
    ASSERT_EQ(make("CP2001010002", 12, 3, 3, 0, fileB.constData(), 3), MAKEQR_OK);
    QFile b(QString::fromUtf8(fileB));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The second code reaches the report as the bytes of a Bytes field, not as a file path.
    MemoryDataSet rows({{QStringLiteral("Picture"), FieldType::Bytes}}, {{b.readAll()}});

    // source=[QRBARCODE] is filled from the variable holding a file path, and source=[picture]
    // from the field named Picture, so the lower-case name in the template still reaches that
    // field.
    const ReportTemplate t =
        ReportTemplate::parse(u("[page]\nsize = 80x40\nmargins = 0\n[data]\nheight = 40\n"
                                "picture x=2 y=5 w=30 h=30 source=[QRBARCODE]\n"
                                "picture x=45 y=5 w=30 h=30 source=[picture]\n"),
                              QStringLiteral("t.rmf"));
    Report report(t);
    report.setVariable(QStringLiteral("QRBARCODE"), QString::fromUtf8(fileA));
    const PreparedReport pages = report.prepare(DataSetSource(rows, DataSetSource::Rows::All));
    // The pictures were read while preparing: the files may go at once.
    QFile::remove(QString::fromUtf8(fileA));
    ASSERT_TRUE(pages.writePdf(pdf("pictures.pdf")));
    // Page 1 must scan back to both codes; sorting removes any dependence on the order in which
    // they are reported.
    QStringList codes = PdfReadBack::qrCodes(pdf("pictures.pdf"), 1);
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("CP2001010001"), QStringLiteral("CP2001010002")}));
}

TEST_F(ReportPdfTest, LetterPaperIsOnePageWithTheHeading)
{
    // EmptySource gives no rows, and the letter paper has no data band, so it still yields a
    // single page with its heading.
    const PreparedReport pages = Report::load(shipped("空白信笺纸")).prepare(EmptySource());
    ASSERT_TRUE(pages.writePdf(pdf("letter.pdf")));
    EXPECT_EQ(PdfReadBack::pages(pdf("letter.pdf")), 1);
    EXPECT_TRUE(PdfReadBack::text(pdf("letter.pdf")).contains(u("纺织品有限公司")));
}

TEST(ReportColumnsTest, TheSheetsRowsGoToXlsUnderTheHeaderCaptions)
{
    // reportColumns takes the sheet's data-band fields in column order and pairs each with its
    // header caption; the two prices sit at indexes 7 and 8.
    const ReportColumns cols = reportColumns(ReportTemplate::load(shipped("拿样清单")));
    EXPECT_EQ(cols.fields, (QStringList{QStringLiteral("CYNo"), QStringLiteral("CYName"),
                                        QStringLiteral("CYEName"), QStringLiteral("CYCF"),
                                        QStringLiteral("CYMF"), QStringLiteral("CYKZ"),
                                        QStringLiteral("CYColor"), QStringLiteral("RMBPrice"),
                                        QStringLiteral("USDPrice")}));
    EXPECT_EQ(cols.captions,
              (QStringList{u("产品编号"), u("中文名称"), u("英文名称"), u("成分"), u("门幅"),
                           u("克重"), u("颜色"), u("人民币价"), u("美金价")}));
    if (!xlsreadback::xlrdAvailable())
        GTEST_SKIP() << "python3-xlrd is not installed";
    QObject owner;
    QTemporaryDir dir;
    MemoryDataSet *rows = sheetRows(3, &owner);
    const QString path = dir.filePath(QStringLiteral("rows.xls"));
    QString error;
    ASSERT_TRUE(
        writeReportRowsXls(path, cols, DataSetSource(*rows, DataSetSource::Rows::All), &error))
        << error.toStdString();
    const QJsonArray back = xlsreadback::readBack(path);
    // Four rows come back: the caption row and three data rows, so data row i sits at index i. Row
    // 3 holds A0003 and the RMB price 30.5 + 3 = 33.5, stored as a number cell rather than text.
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(xlsreadback::cellValue(back, 0, 7).toString(), u("人民币价"));
    EXPECT_EQ(xlsreadback::cellValue(back, 3, 0).toString(), QStringLiteral("A0003"));
    EXPECT_EQ(xlsreadback::cellType(back, 3, 7), QStringLiteral("number"));
    EXPECT_DOUBLE_EQ(xlsreadback::cellValue(back, 3, 7).toDouble(), 33.5);
}

// With no printer installed printing says so and hands nothing on.
TEST(ReportPrintingTest, PrintingWithoutAPrinterSaysSo)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here; nothing is printed by a test";
    MessageRecorder messages;
    const PreparedReport pages = Report::load(shipped("空白信笺纸")).prepare(EmptySource());
    // Both without and with the print dialog, the outcome must be NoPrinter, and exactly one
    // warning must be shown carrying the shared noPrinterText.
    for (bool dialog : {false, true}) {
        // Cleared each round, so the size check counts only that round's message.
        messages.clear();
        EXPECT_EQ(ReportPrinting::print(pages, dialog), PrintOutcome::NoPrinter);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, ReportPrinting::noPrinterText());
        EXPECT_EQ(messages.last().title, u("提示"));
        EXPECT_EQ(messages.last().icon, MsgIcon::Warning);
    }
}

} // namespace
