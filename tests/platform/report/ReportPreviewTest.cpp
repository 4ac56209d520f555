// The report preview's own buttons: 保存 as PDF (read back by poppler), 打开 of a saved PDF,
// 查找 over every page of a prepared report and of an opened PDF, the mark on the screen only.
#include "MemoryDataSet.h"
#include "ReportStandIns.h"
#include "UiStandIns.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreviewDialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString programFolder = QStringLiteral(VORN_PROGRAM_FOLDER);

// A sample-taking sheet of 200 lines over the shipped template: five pages or more, product
// numbers A0001 to A0200 in order.
PreparedReport sheet(int lines)
{
    FieldList fields;
    for (const char *f : {"CKNO", "KHName", "CKYwy", "CKDate", "CYNo", "CYName", "CYEName", "CYCF",
                          "CYMF", "CYKZ", "CYColor", "RMBPrice", "USDPrice", "CKNote"})
        fields.append({QString::fromLatin1(f), FieldType::String});
    QList<QVariantList> rows;
    for (int i = 1; i <= lines; ++i)
        rows.append({QStringLiteral("CK2412130001"), u("杭州锦绣服饰有限公司"), u("张伟"),
                     QStringLiteral("2024-12-13"),
                     QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')), u("全棉府绸"),
                     QStringLiteral("Cotton poplin"), u("100%棉"), QStringLiteral("150CM"),
                     u("120g/㎡"), i == 150 ? u("宝蓝") : u("藏青"), QStringLiteral("30.5"),
                     QStringLiteral("4.3"), u("急用")});
    MemoryDataSet ds(fields, rows);
    Report report =
        Report::load(programFolder + QStringLiteral("/Report/") + u("拿样清单") + u(".rmf"));
    return report.prepare(DataSetSource(ds, DataSetSource::Rows::All));
}

// The page (from 0) and the place of the text item that holds `text` in a prepared report.
std::pair<int, QRectF> whereIs(const PreparedReport &r, const QString &text)
{
    for (int p = 0; p < r.pageCount(); ++p)
        for (const PreparedReport::Op &op : r.page(p).ops)
            if (op.kind == PreparedReport::Op::Kind::Text && op.text.contains(text))
                return {p, op.rect};
    return {-1, {}};
}

// Pixels of the marking colour (a strong yellow) in a picture.
int markedPixels(const QImage &image)
{
    int n = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            n += c.red() > 200 && c.green() > 180 && c.blue() < 140;
        }
    return n;
}

class ReportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PdfReadBack::available())
            GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
        report = sheet(200);
        ASSERT_GE(report.pageCount(), 5);
    }
    QString path(const char *name) const { return dir.filePath(u(name)); }

    QTemporaryDir dir;
    PreparedReport report;
    MessageRecorder messages;
    FileChooser files;
};

TEST_F(ReportPreviewTest, SaveWritesEveryPageAsPdf)
{
    ReportPreviewDialog preview(report, {});
    files.chooseSave(path("客户拿样")); // typed without extension
    preview.findChild<QAction *>(QStringLiteral("saveReport"))->trigger();
    ASSERT_EQ(files.asked().size(), 1);
    EXPECT_EQ(files.asked()[0].filter, QStringLiteral("PDF(*.pdf)|*.pdf"));
    EXPECT_EQ(messages.texts(), QStringList{u("保存成功！")});
    const QString pdf = path("客户拿样.pdf");
    EXPECT_EQ(PdfReadBack::pages(pdf), report.pageCount());
    EXPECT_TRUE(PdfReadBack::pageSize(pdf).contains(QStringLiteral("(A4)")));
    const auto [page, rect] = whereIs(report, QStringLiteral("A0150"));
    EXPECT_TRUE(PdfReadBack::text(pdf, page + 1).contains(QStringLiteral("A0150")));
    EXPECT_TRUE(PdfReadBack::text(pdf).contains(u("客户：杭州锦绣服饰有限公司")));

    // A folder that cannot be written says so, with the reason behind the message.
    messages.clear();
    files.chooseSave(path("没有的目录/客户拿样.pdf"));
    preview.saveClick();
    ASSERT_EQ(messages.texts(), QStringList{u("保存失败!")});
    EXPECT_FALSE(messages.last().detail.isEmpty());
}

// 查找 goes from one place to the next over the pages, shows the page and marks the text;
// what stands nowhere says so and leaves no mark.
TEST_F(ReportPreviewTest, FindShowsThePageAndMarksTheText)
{
    ReportPreviewDialog preview(report, {});
    const auto [page, rect] = whereIs(report, QStringLiteral("A0150"));
    ASSERT_GT(page, 0);
    preview.findBox()->setText(QStringLiteral("a0150")); // case ignored
    preview.findChild<QAction *>(QStringLiteral("findText"))->trigger();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(preview.currentPage(), page);
    ASSERT_EQ(preview.marks().size(), 1);
    EXPECT_EQ(preview.marks()[0], rect);

    // A text on every page: each press goes on to the next place, the last wraps to the first.
    const QList<ReportPreviewDialog::Hit> every = preview.findAll(u("拿样编号"));
    ASSERT_EQ(every.size(), report.pageCount());
    preview.findBox()->setText(u("拿样编号"));
    for (int i = 0; i <= report.pageCount(); ++i) {
        preview.findClick();
        EXPECT_EQ(preview.currentPage(), i % report.pageCount()) << i;
    }

    preview.findBox()->setText(u("不存在的面料"));
    preview.findClick();
    EXPECT_EQ(messages.texts(), QStringList{u("没有找到“不存在的面料”。")});
    EXPECT_TRUE(preview.marks().isEmpty());
}

// A PDF saved from the preview opens in it again: its pages are shown, 查找 finds a text where
// poppler's reading of the file has it, and the page count is the file's.
TEST_F(ReportPreviewTest, ASavedPdfOpensAgainAndIsSearched)
{
    const QString pdf = path("客户拿样.pdf");
    ASSERT_TRUE(report.writePdf(pdf));
    const PreparedReport other = sheet(3); // one page
    ReportPreviewDialog preview(other, {});
    ASSERT_EQ(preview.pageCount(), 1);

    files.chooseOpen({path("不是PDF.pdf")});
    {
        QFile junk(path("不是PDF.pdf"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("PK\x03\x04 not a pdf");
    }
    preview.findChild<QAction *>(QStringLiteral("loadReport"))->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u("不能打开文件：不是PDF.pdf")});
    EXPECT_FALSE(preview.showsLoadedPdf());
    EXPECT_EQ(preview.pageCount(), 1);

    messages.clear();
    files.chooseOpen({pdf});
    preview.loadClick();
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(preview.showsLoadedPdf());
    EXPECT_EQ(preview.pageCount(), report.pageCount());
    EXPECT_EQ(preview.previewWidget()->pageCount(), report.pageCount());

    const auto [page, rect] = whereIs(report, u("宝蓝"));
    ASSERT_TRUE(preview.findNext(u("宝蓝")));
    EXPECT_EQ(preview.currentPage(), page);
    ASSERT_FALSE(preview.marks().isEmpty());
    // The mark lies on the text item that drew it (in millimetres, within a line's height).
    const QRectF mark = preview.marks()[0];
    EXPECT_TRUE(rect.adjusted(-2, -2, 2, 2).contains(mark.center()))
        << mark.x() << "," << mark.y() << " not in " << rect.x() << "," << rect.y();

    // Saving what was opened writes the same file again.
    const QString again = path("再存一次.pdf");
    ASSERT_TRUE(preview.savePdf(again));
    EXPECT_EQ(PdfReadBack::pages(again), report.pageCount());
    EXPECT_TRUE(PdfReadBack::text(again, page + 1).contains(u("宝蓝")));
}

// The yellow mark is drawn on the screen's pages and never on paper.
TEST_F(ReportPreviewTest, TheMarkIsOnTheScreenNotOnPaper)
{
    ReportPreviewDialog preview(report, {});
    preview.resize(900, 1200);
    preview.show();
    QApplication::processEvents();
    ASSERT_TRUE(preview.findNext(QStringLiteral("A0150")));
    preview.previewWidget()->setZoomMode(QPrintPreviewWidget::FitToWidth);
    QApplication::processEvents();
    EXPECT_GT(markedPixels(preview.previewWidget()->grab().toImage()), 50);

    const QString printed = path("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    emit preview.paintRequested(&printer);
    const auto [page, rect] = whereIs(report, QStringLiteral("A0150"));
    const QString png = path("page");
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                       QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
                       QStringLiteral("-png"), QStringLiteral("-singlefile"), printed, png});
    const QImage paper(png + QStringLiteral(".png"));
    ASSERT_FALSE(paper.isNull());
    EXPECT_EQ(markedPixels(paper), 0);
    EXPECT_TRUE(PdfReadBack::text(printed, page + 1).contains(QStringLiteral("A0150")));
}

} // namespace
