// The archive window's 标签打印 and 标签预览 on every engine: the ticked rows of its list,
// its template box and copies box, read back from PDF.
#include "DbTestHelpers.h"
#include "ProgramFolder.h"
#include "ReportStandIns.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "archive/TfrmCPManage.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Each test starts with the window listing category C1's three products P1 to P3, none of them
// ticked, and with its labels going to the PrinterRecorder rather than to a printer.
class ArchiveLabelTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // The checks read page counts, text and QR codes back out of the printed PDF, so without
        // those tools the test is skipped rather than failed.
        if (!PdfReadBack::available())
            GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
        // A grid layout stored by an earlier run could hide or reorder columns, so each test
        // starts from the window's default layout.
        QFile::remove(GridLayoutPath(QStringLiteral("样品列表YT"), QStringLiteral("样品管理")));
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("棉布"), 1);
        addProduct(c, QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("A100"),
                   QStringLiteral("全棉府绸"));
        addProduct(c, QStringLiteral("P2"), QStringLiteral("C1"), QStringLiteral("A200"),
                   QStringLiteral("精梳府绸"));
        addProduct(c, QStringLiteral("P3"), QStringLiteral("C1"), QStringLiteral("A300"),
                   QStringLiteral("全棉帆布"));
        // Label templates are looked up under this folder, and the preview test deletes one from
        // it to reach the not-found message.
        session.settings.programFolder = folder.path();
        window = std::make_unique<TfrmCPManage>(nullptr, session.over(&connection()));
        window->show();
        window->products(); // the list of the category
        window->categories()->locate(u"CPID", QStringLiteral("C1"));
        window->TBRafreshClick();
        // Refreshing moves the tree back to its first category, so C1 is located again before the
        // double-click that lists its products.
        window->categories()->locate(u"CPID", QStringLiteral("C1"));
        window->cxDBTreeList1DblClick();
    }
    void TearDown() override
    {
        window.reset();
        DatabaseTest::TearDown();
    }
    QLineEdit *box(const char *name)
    {
        return window->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    // This is a linear search of the product list by key and gives -1 when no row has that key.
    int rowOf(const QString &id)
    {
        WorkingDataset *p = window->products();
        for (int r = 0; r < p->recordCount(); ++r)
            if (p->text(r, p->fieldIndex(u"CYID")) == id)
                return r;
        return -1;
    }
    void tick(const QString &id)
    {
        WorkingDataset *p = window->products();
        p->setValue(rowOf(id), p->fieldIndex(u"Ssel"), true);
    }

    ProgramFolder folder;
    TestContext session;
    MessageRecorder messages;
    PrinterRecorder printer;
    std::unique_ptr<TfrmCPManage> window;
    QTemporaryDir out;
};

// The current row is set to P2, which is not ticked, to show that printing follows the ticks and
// not the cursor. Two ticked rows times 2 copies give 4 jobs, in row order P1, P1, P3, P3.
TEST_P(ArchiveLabelTest, PrintGoesStraightToThePrinterForEveryTickedRowAndCopy)
{
    ASSERT_EQ(window->products()->recordCount(), 3);
    tick(QStringLiteral("P1"));
    tick(QStringLiteral("P3"));
    box("Edit1")->setText(QStringLiteral("2"));
    window->products()->setRecNo(rowOf(QStringLiteral("P2")));
    window->button(QStringLiteral("ToolButton4"))->click();

    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(printer.jobs().size(), 4);
    for (const PrinterRecorder::Job &job : printer.jobs()) {
        EXPECT_EQ(job.kind, PrinterRecorder::Job::Kind::Print);
        EXPECT_FALSE(job.withDialog);
    }
    const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(printer.writePdf(pdf));
    // Each label gets its own page, and each page's only QR code is the key of the row it was
    // printed for.
    EXPECT_EQ(PdfReadBack::pages(pdf), 4);
    const QStringList keys{QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("P3"),
                           QStringLiteral("P3")};
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(PdfReadBack::qrCodes(pdf, p), QStringList{keys[p - 1]}) << p;
    EXPECT_TRUE(PdfReadBack::text(pdf, 4).contains(QStringLiteral("A300")));
    EXPECT_TRUE(PdfReadBack::text(pdf, 4).contains(QStringLiteral("全棉帆布")));
    // The grid on the last ticked row, one copy for the next run, the scan box ready.
    EXPECT_EQ(window->products()->fieldText(u"CYID"), QStringLiteral("P3"));
    EXPECT_EQ(box("Edit1")->text(), QStringLiteral("1"));
    EXPECT_EQ(window->focusWidget(), box("CYID"));
}

TEST_P(ArchiveLabelTest, PreviewShowsTheChosenTemplateOrSaysWhereItWasLookedFor)
{
    tick(QStringLiteral("P2"));
    auto *templates = window->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    // The first template is chosen by default. Index 1 picks the template named 样品标签1 in the
    // not-found message below, whose page is 80 by 60.
    EXPECT_EQ(templates->currentText(), QStringLiteral("样品标签"));
    templates->setCurrentIndex(1);
    window->button(QStringLiteral("ToolButton8"))->click();
    ASSERT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(printer.jobs()[0].kind, PrinterRecorder::Job::Kind::Preview);
    EXPECT_EQ(printer.jobs()[0].report.paperSize(), QSizeF(80, 60));

    QFile::remove(folder.templatePath(QStringLiteral("样品标签1")));
    // With the template gone and the copies text not a number, the copies error comes first and
    // the box keeps its text. Once the box is empty, no copies error is given and the missing
    // template's path is named instead.
    box("Edit1")->setText(QStringLiteral("abc"));
    window->button(QStringLiteral("ToolButton8"))->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("份数录入错误!")});
    EXPECT_EQ(box("Edit1")->text(), QStringLiteral("abc"));
    messages.clear();
    box("Edit1")->clear();
    window->button(QStringLiteral("ToolButton8"))->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("没有找") +
                                            folder.templatePath(QStringLiteral("样品标签1"))});
    // Neither failed preview adds a job to the one made by the first click.
    EXPECT_EQ(printer.jobs().size(), 1);
}

VORN_ON_EVERY_ENGINE(ArchiveLabelTest);

} // namespace
