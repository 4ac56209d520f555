// The query view's labels on every engine: 标签打印 asks for the printer first, 标签预览
// previews; both over the ticked rows, as the archive window's run.
#include "DbTestHelpers.h"
#include "ProgramFolder.h"
#include "ReportStandIns.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "query/TfrmCPManageCX.h"

#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Drives the query view's two label buttons on each database engine. SetUp seeds one category
// holding three products, gives the window a fresh program folder, then focuses C1 and
// double-clicks it, so the products are already listed. Tests tick rows through the Ssel field and
// click ToolButton4 to print or ToolButton10 to preview. They then read what the printer and
// message recorders captured. The recorders are declared before window, so they are constructed
// before it and destroyed after it.
class QueryLabelTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // On a skipped engine nothing is seeded and no window is built.
        if (IsSkipped())
            return;
        // Removing the saved grid layout for this list makes each test start from the default
        // columns.
        QFile::remove(GridLayoutPath(QStringLiteral("样品列表查询"), QStringLiteral("样品管理")));
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("棉布"), 1);
        // Products P1, P2 and P3, with numbers A100, A200 and A300.
        for (int i = 1; i <= 3; ++i)
            addProduct(c, QStringLiteral("P%1").arg(i), QStringLiteral("C1"),
                       QStringLiteral("A%1").arg(i * 100));
        session.settings.programFolder = folder.path();
        window = std::make_unique<TfrmCPManageCX>(nullptr, session.over(&connection()));
        window->show();
        window->categories()->locate(u"CPID", QStringLiteral("C1"));
        // The double-click is what lists C1's products; the view lists nothing until a category is
        // opened.
        window->cxDBTreeList1DblClick();
    }
    void TearDown() override
    {
        // The window, built over the test connection, is released before the base class tears the
        // database down.
        window.reset();
        DatabaseTest::TearDown();
    }
    void tick(int row)
    {
        WorkingDataset *p = window->products();
        // Ssel is the tick column the label run reads to pick its rows.
        p->setValue(row, p->fieldIndex(u"Ssel"), true);
    }

    ProgramFolder folder;
    TestContext session;
    MessageRecorder messages;
    PrinterRecorder printer;
    std::unique_ptr<TfrmCPManageCX> window;
};

TEST_P(QueryLabelTest, PrintAsksForThePrinterAndPreviewShows)
{
    ASSERT_EQ(window->products()->recordCount(), 3);
    tick(0);
    tick(1);
    window->button(QStringLiteral("ToolButton4"))->click();
    // Two ticked rows give two print jobs, each with the printer dialog.
    ASSERT_EQ(printer.jobs().size(), 2);
    for (const PrinterRecorder::Job &job : printer.jobs()) {
        EXPECT_EQ(job.kind, PrinterRecorder::Job::Kind::Print);
        EXPECT_TRUE(job.withDialog);
    }
    window->button(QStringLiteral("ToolButton10"))->click();
    ASSERT_EQ(printer.jobs().size(), 3); // both labels in one preview
    EXPECT_EQ(printer.jobs()[2].kind, PrinterRecorder::Job::Kind::Preview);
    // Page index 1 is the second label, P2's, which carries its number A200.
    ASSERT_EQ(printer.jobs()[2].report.pageCount(), 2);
    EXPECT_TRUE(printer.jobs()[2].report.pageTexts(1).contains(QStringLiteral("A200")));
    EXPECT_TRUE(messages.empty());
    // The run leaves the current product on the last ticked row, P2, and 份数 (Edit1) at 1.
    EXPECT_EQ(window->products()->fieldText(u"CYID"), QStringLiteral("P2"));
    EXPECT_EQ(window->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("1"));
}

// A cancelled print dialog stops the run without a word; a printer that fails says so and how
// many labels went through. 份数 stays for another try.
TEST_P(QueryLabelTest, ACancelledDialogSaysNothingAndAFailingPrinterSaysSo)
{
    tick(0);
    tick(1);
    auto *copies = window->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    copies->setText(QStringLiteral("2"));
    // The recorder answers the next print dialog with a cancel.
    printer.cancelPrinting();
    window->button(QStringLiteral("ToolButton4"))->click();
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(printer.jobs().isEmpty());
    EXPECT_EQ(copies->text(), QStringLiteral("2"));

    // The recorder lets one job through and fails the next, so the warning reports 1 label
    // printed.
    printer.refuseAfter(1);
    window->button(QStringLiteral("ToolButton4"))->click();
    EXPECT_EQ(messages.texts(),
              QStringList{ReportPrinting::failedText() + QString::fromUtf8("已打印 1 张标签。")});
    EXPECT_EQ(messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(copies->text(), QStringLiteral("2"));
}

// Instantiates every test above once for each database engine.
VORN_ON_EVERY_ENGINE(QueryLabelTest);

} // namespace
