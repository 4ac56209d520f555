// The sample-taking list (kind 3) driven through its real widgets, on every engine.
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "ReportStandIns.h"
#include "SampleFixtures.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "archive/PictureCache.h"
#include "archive/TfrmFileUp.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "sampletaking/TfrmKHGetCPAdd.h"
#include "sampletaking/TfrmKHGetCPManage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Fixture for the sample-taking list window. Each test starts from one category, two priced
// products and five saved lines spread over four documents, then adjusts the session and calls
// open(). The tests are parameterised (TEST_P), so the whole suite runs once for each database
// engine.
class SampleListTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the base class has skipped this engine, no data is seeded and the test body does
        // not run.
        if (IsSkipped())
            return;
        // Deleting any layout saved for this list keeps a layout stored by an earlier test from
        // carrying over into this one.
        QFile::remove(GridLayoutPath(QStringLiteral("客户拿样"), QStringLiteral("样品管理")));
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("棉布"), 1);
        // Arguments are the archived price, the price per kilogram and the price per metre. P1 is
        // numbered A100 and P2 is B200; the filter tests search for these numbers.
        addPricedProduct(c, QStringLiteral("P1"), QStringLiteral("A100"), 100, 100, 10);
        addPricedProduct(c, QStringLiteral("P2"), QStringLiteral("B200"), 60, 80, 8);
        // D1 holds L1 (P1) and L2 (P2) at midnight of one day. D2 holds L3 at 23:59 two days
        // later, and D3 holds L4 at midnight the day after that. D0 holds L5 one second before
        // midnight on the day before D1. The times sit on both edges of a day, so a range test can
        // check that a range includes its whole last day and excludes a line just outside it.
        line(QStringLiteral("L1"), QStringLiteral("D1"), QStringLiteral("P1"),
             QStringLiteral("上海华联"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        line(QStringLiteral("L2"), QStringLiteral("D1"), QStringLiteral("P2"),
             QStringLiteral("上海华联"), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        line(QStringLiteral("L3"), QStringLiteral("D2"), QStringLiteral("P2"),
             QStringLiteral("O'Neil Textiles"), QDateTime(QDate(2026, 3, 3), QTime(23, 59)));
        line(QStringLiteral("L4"), QStringLiteral("D3"), QStringLiteral("P1"),
             QStringLiteral("宁波外贸"), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
        line(QStringLiteral("L5"), QStringLiteral("D0"), QStringLiteral("P1"),
             QStringLiteral("宁波外贸"), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
        // The operator name has spaces around it on purpose: the print tests expect it trimmed in
        // the printer variable and on the sheets.
        session.session.operatorName = QStringLiteral(" 王五 ");
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs, so it never outlives the
        // connection handed to it in open().
        window.reset();
        // Templates and the INI file are written beside the test binary, where every test can see
        // them, so each test's files are removed here.
        removeReports();
        QFile::remove(systemSet());
        DatabaseTest::TearDown();
    }
    // Every seeded line shares one salesperson, cost, price type, rates and prices. Only the key,
    // document number, product, customer and time vary.
    void line(const QString &key, const QString &number, const QString &product,
              const QString &customer, const QDateTime &when)
    {
        addSavedLine(connection(),
                     {key, number, product, customer, QStringLiteral("张三"), when, 100.0,
                      QStringLiteral("公斤价"), 1.0, 5.0, 2.0, 50.0, 11.0, QVariant()});
    }
    // Both settings are written to the session before the window is built from session.over(...).
    // A test that needs other settings must therefore reset window and call open() again.
    void open(const QString &readOnly = QString(), bool pictureButtons = false)
    {
        session.session.readOnlyFlag = readOnly;
        session.settings.showSampleTakingPictureButtons = pictureButtons;
        window = std::make_unique<TfrmKHGetCPManage>(nullptr, session.over(&connection()));
        window->show();
    }
    QLineEdit *box(const char *name)
    {
        return window->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    QDateEdit *dateBox(const char *name)
    {
        return window->findChild<QDateEdit *>(QString::fromLatin1(name));
    }
    QToolButton *button(const char *name) { return window->button(QString::fromLatin1(name)); }
    // Sets the range and presses the refresh button. The end date covers its whole day, as
    // ADateRangeTakesItsWholeLastDay checks.
    void fetch(const QDate &from, const QDate &to)
    {
        dateBox("BegDate")->setDate(from);
        dateBox("EndDate")->setDate(to);
        button("TBRafresh")->click();
    }
    // Sets the text, then presses Return, as a scanner would. The number and product boxes act on
    // Return, while the other filter boxes act as soon as their text changes.
    void enter(const char *name, const QString &text)
    {
        box(name)->setText(text);
        QTest::keyClick(box(name), Qt::Key_Return);
    }
    // Reads one field from each record the window's dataset currently exposes, in the dataset's
    // order, so the result reflects any filter in force.
    QStringList shown(const char *field = "CKID")
    {
        QStringList out;
        const int col = window->lines()->fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < window->lines()->recordCount(); ++r)
            out << window->lines()->text(r, col);
        return out;
    }
    // Counts rows in the table itself rather than in the window. A test can then tell a real
    // deletion or save apart from a line that is merely filtered out. The where text is pasted
    // into the SQL unchanged.
    int stored(const QString &where = QStringLiteral("1=1"))
    {
        return scalar(connection(),
                      QStringLiteral("select count(*) from CP_YDang_KHGet where ") + where)
            .toInt();
    }
    // Templates beside the test program, as the build installs them beside the host.
    QString reportPath(const QString &name)
    {
        return QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("Report/") + name + QStringLiteral(".rmf"));
    }
    // Writes a placeholder template. Only its existence matters, because these tests check which
    // path the window requests, not how the template renders. Each path is remembered so TearDown
    // can remove it.
    void addReport(const QString &name)
    {
        QDir(QCoreApplication::applicationDirPath()).mkpath(QStringLiteral("Report"));
        QFile f(reportPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("page\n");
        m_reports << reportPath(name);
    }
    void removeReports()
    {
        for (const QString &path : m_reports)
            QFile::remove(path);
        m_reports.clear();
    }

    // A host program's folder of the test's own: the shipped templates and the QR library.
    void useShippedReports()
    {
        // VORN_PROGRAM_FOLDER is a build-time path to the installed program. Its templates and QR
        // library are copied into the temporary program folder, and the session is pointed at that
        // folder. Rendering then uses the real shipped files, and a test can rename the library
        // without touching the installation.
        const QString installed = QStringLiteral(VORN_PROGRAM_FOLDER);
        QDir(program.path()).mkpath(QStringLiteral("Report"));
        const QDir shipped(installed + QStringLiteral("/Report"));
        for (const QString &f : shipped.entryList({QStringLiteral("*.rmf")}, QDir::Files))
            QFile::copy(shipped.filePath(f), program.path() + QStringLiteral("/Report/") + f);
        QFile::copy(installed + QStringLiteral("/libMakeQRBarcode.so"),
                    program.path() + QStringLiteral("/libMakeQRBarcode.so"));
        session.settings.programFolder = program.path();
    }
    // The file server that the host's SYSTEMSET.INI names, beside the test program.
    static QString systemSet()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/SYSTEMSET.INI");
    }

    // Session and settings handed to the window in open(); tests change its fields first.
    TestContext session;
    // Collects message boxes instead of showing them; answerNext scripts the reply to the next
    // question.
    MessageRecorder messages;
    PrinterRecorder printer; // no preview waits for a person
    // Temporary program folder, filled only by useShippedReports.
    QTemporaryDir program;
    std::unique_ptr<TfrmKHGetCPManage> window;
    // Template files created by addReport, removed in TearDown.
    QStringList m_reports;
};

// Counts the non-overlapping matches of pattern across the whole text. The PDF test uses it to
// require each row exactly once: not lost, and not repeated across a page break.
int occurrences(const QString &text, const QRegularExpression &pattern)
{
    int n = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

// Toolbar captions, in the same order as the object names the first test reads them from.
const QStringList kButtons = {
    QStringLiteral("刷新"),         QStringLiteral("过滤"),
    QStringLiteral("新增"),         QStringLiteral("修改"),
    QStringLiteral("复制"),         QStringLiteral("删除"),
    QStringLiteral("导出"),         QStringLiteral("标签打印"),
    QStringLiteral("打印拿样清单"), QStringLiteral("打印拿样清单(无单价)"),
    QStringLiteral("空白信笺纸"),   QStringLiteral("图片上传"),
    QStringLiteral("图片下载"),     QStringLiteral("关闭"),
};

// Opening alone loads nothing: the range defaults to the seven days ending today, and the grid
// stays empty until a fetch. The test also checks every button caption, that the two picture
// buttons start hidden, and that the CIF column keeps its field name as header.
TEST_P(SampleListTest, ShowingSetsAWeekToTheServersDayAndFetchesNothing)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("拿样列表"));
    EXPECT_EQ(dateBox("EndDate")->date(), QDate::currentDate());
    EXPECT_EQ(dateBox("BegDate")->date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(window->lines()->recordCount(), 0);
    // Typing into the filter boxes before the first fetch changes nothing.
    box("KHName")->setText(QStringLiteral("华联"));
    EXPECT_EQ(window->lines()->recordCount(), 0);
    EXPECT_TRUE(messages.empty());

    QStringList captions;
    for (const char *name : {"TBRafresh", "ToolButton2", "TBAdd", "ToolButton3", "ToolButton9",
                             "TBDel", "ToolButton1", "ToolButton4", "ToolButton7", "ToolButton10",
                             "ToolButton8", "ToolButton5", "ToolButton6", "TBClose"})
        captions << button(name)->text();
    // The captions pair with the object names in order; for example, ToolButton7 prints the priced
    // sheet and ToolButton10 the sheet without prices.
    EXPECT_EQ(captions, kButtons);
    EXPECT_FALSE(button("ToolButton5")->isVisible());
    EXPECT_FALSE(button("ToolButton6")->isVisible());
    EXPECT_EQ(window->grid()->column(QStringLiteral("CIF"))->headerText(), QStringLiteral("CIF"));
}

// Upload appears only when the setting is on and the session is not read-only. Download needs only
// the setting, because viewing is not an edit.
TEST_P(SampleListTest, TheHiddenPictureButtonsFollowTheSettings)
{
    struct Case
    {
        const char *readOnly;
        bool setting, upload, download;
    };
    const Case cases[] = {
        {"", false, false, false},
        {"", true, true, true},
        {"1", true, false, true}, // uploading is an edit
    };
    for (const Case &c : cases) {
        open(QString::fromLatin1(c.readOnly), c.setting);
        EXPECT_EQ(button("ToolButton5")->isVisible(), c.upload) << c.readOnly << c.setting;
        EXPECT_EQ(button("ToolButton6")->isVisible(), c.download) << c.readOnly << c.setting;
        // Resetting between cases makes each case build a fresh window with its own settings.
        window.reset();
    }
}

// The end date reaches 23:59 of its day, so L3 falls inside the first range. L5, one second before
// midnight the day before, falls outside it. Single-day ranges pick out L4 and L5 alone, and a
// range after all the seeds is empty.
TEST_P(SampleListTest, ADateRangeTakesItsWholeLastDay)
{
    open();
    fetch(QDate(2026, 3, 1), QDate(2026, 3, 3));
    EXPECT_EQ(shown(),
              (QStringList{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}));
    fetch(QDate(2026, 3, 4), QDate(2026, 3, 4));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("L4")});
    fetch(QDate(2026, 2, 28), QDate(2026, 2, 28));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("L5")});
    fetch(QDate(2026, 3, 5), QDate(2026, 3, 9));
    EXPECT_TRUE(shown().isEmpty());
}

// The filter boxes narrow the lines already fetched and match text without regard to case,
// including an apostrophe. The filter survives a refetch, but the number box joins it only when
// another box changes or the filter button is pressed.
TEST_P(SampleListTest, TheBoxesNarrowTheFetchedLinesAndStayOnARefetch)
{
    open();
    fetch(QDate(2026, 2, 1), QDate(2026, 3, 31));
    ASSERT_EQ(shown().size(), 5);
    box("KHName")->setText(QStringLiteral("o'neil"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("L3")}) << "a quote, without regard to case";
    box("KHName")->setText(QStringLiteral("宁波"));
    // The two matching lines come back in the fetched order, with the older L5 first.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("L5"), QStringLiteral("L4")}));
    // The boxes combine. A1 within the 宁波 lines keeps both, since both are P1, numbered A100.
    box("CYNo")->setText(QStringLiteral("A1"));
    EXPECT_EQ(shown().size(), 2);
    // The product name is the fixed prefix plus the number, so B200 matches only P2, which the A1
    // filter already excludes; nothing is left.
    box("CYName")->setText(QStringLiteral("B200"));
    EXPECT_TRUE(shown().isEmpty());
    box("CYName")->clear();
    // The filter stays in force on the next fetch.
    fetch(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Over the later range only L4 is a 宁波 line; L5 lies before the range.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("L4")});
    // The number box joins only when another box changes or 过滤 is pressed.
    box("KHName")->clear();
    box("CYNo")->clear();
    // Setting the number box alone leaves all four lines of the current range listed.
    box("CKNO")->setText(QStringLiteral("D1"));
    EXPECT_EQ(shown().size(), 4);
    // The filter button applies every box, the number box included, leaving D1's two lines.
    button("ToolButton2")->click();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));
}

// Return in the number box trims the text, fetches that document's lines without a date fetch, and
// then clears the box. Blank text fetches nothing, and an unknown number lists no lines.
TEST_P(SampleListTest, EnterInTheNumberBoxFetchesThatDocumentAndEmptiesTheBox)
{
    open();
    enter("CKNO", QStringLiteral("   "));
    EXPECT_TRUE(shown().isEmpty());
    enter("CKNO", QStringLiteral(" D1 "));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));
    EXPECT_TRUE(box("CKNO")->text().isEmpty());
    enter("CKNO", QStringLiteral("D9"));
    EXPECT_TRUE(shown().isEmpty());
}

// A scanned product key is trimmed, replaced in the box by that product's number, and used to
// filter to its lines. Text that is not a key, even a valid product number, clears the box and
// drops that filter.
TEST_P(SampleListTest, TheProductBoxTakesAScannedKey)
{
    open();
    fetch(QDate(2026, 2, 1), QDate(2026, 3, 31));
    enter("CYNo", QStringLiteral(" P2 "));
    EXPECT_EQ(box("CYNo")->text(), QStringLiteral("B200"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("L2"), QStringLiteral("L3")}));
    // A typed product number is no key: the box empties and the list is whole again.
    enter("CYNo", QStringLiteral("A100"));
    EXPECT_TRUE(box("CYNo")->text().isEmpty());
    EXPECT_EQ(shown().size(), 5);
}

// With no lines, the edit, copy, delete, label, export and sheet buttons return without a message,
// a report request or a file dialog. The letter paper needs no line, so it is the only button that
// acts.
TEST_P(SampleListTest, AnEmptyListLeavesItsButtonsIdleButTheLetterPaper)
{
    open();
    FileChooser files;
    for (const char *name : {"ToolButton3", "ToolButton9", "TBDel", "ToolButton4", "ToolButton1",
                             "ToolButton7", "ToolButton10"}) {
        button(name)->click();
        EXPECT_TRUE(messages.empty()) << name;
        EXPECT_TRUE(window->lastReportRequest().templatePath.isEmpty()) << name;
    }
    EXPECT_TRUE(files.asked().isEmpty());

    button("ToolButton8")->click();
    ASSERT_EQ(messages.shown().size(), 1);
    // A missing template produces one message: a fixed prefix followed by the template path in
    // native separators.
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找") + QDir::toNativeSeparators(reportPath(
                                                                   QStringLiteral("空白信笺纸"))));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    addReport(QStringLiteral("空白信笺纸"));
    button("ToolButton8")->click();
    EXPECT_EQ(window->lastReportRequest().templatePath, reportPath(QStringLiteral("空白信笺纸")));
    // Letter paper is requested with no dataset at all.
    EXPECT_EQ(window->lastReportRequest().data, nullptr);
}

// The sheets take every line of the focused line's document, not only the lines the filter leaves
// in the grid. They pass the trimmed operator name as the printer variable. The label takes the
// focused line's product key.
TEST_P(SampleListTest, ASheetTakesEveryLineOfTheFocusedDocumentAndThePrinter)
{
    open();
    fetch(QDate(2026, 3, 1), QDate(2026, 3, 4));
    box("CYNo")->setText(QStringLiteral("B200")); // only L2 of D1 is listed
    ASSERT_EQ(shown(), (QStringList{QStringLiteral("L2"), QStringLiteral("L3")}));
    // Row 0 is L2, a line of D1; the sheet must bring back L1 as well.
    window->lines()->setRecNo(0);
    button("ToolButton7")->click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("没有找") +
                          QDir::toNativeSeparators(reportPath(QStringLiteral("拿样清单")))});

    for (const QString &name : {QStringLiteral("拿样清单"), QStringLiteral("拿样清单(无单价)")}) {
        addReport(name);
        window->lines()->setRecNo(0);
        button(name == u"拿样清单" ? "ToolButton7" : "ToolButton10")->click();
        const TfrmKHGetCPManage::ReportRequest &r = window->lastReportRequest();
        EXPECT_EQ(r.templatePath, reportPath(name));
        EXPECT_EQ(r.variables.value(QStringLiteral("printer")), QStringLiteral("王五"));
        ASSERT_NE(r.data, nullptr);
        QStringList keys;
        for (int row = 0; row < r.data->recordCount(); ++row)
            keys << r.data->text(row, r.data->fieldIndex(u"CKID"));
        EXPECT_EQ(keys, (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}))
            << "the whole document";
    }

    // The label of the focused line's product.
    addReport(QStringLiteral("样品标签"));
    // Row 1 is L3, whose product is P2.
    window->lines()->setRecNo(1);
    button("ToolButton4")->click();
    EXPECT_EQ(window->lastReportRequest().templatePath, reportPath(QStringLiteral("样品标签")));
    EXPECT_EQ(window->lastReportRequest().labelProductKey, QStringLiteral("P2"));
}

// Renders the shipped templates to PDF and reads them back. A document spanning two pages must
// repeat its header and page footer on each page and list every line exactly once. Prices appear
// only on the priced sheet.
TEST_P(SampleListTest, TheSheetsListEveryLineOfTheDocumentPageByPage)
{
    if (!PdfReadBack::available())
        GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
    useShippedReports();
    // A document longer than one A4 page, each line its own product and price.
    const int count = 45;
    for (int i = 1; i <= count; ++i) {
        // Zero-padding gives N01 to N45, and the row pattern requires whitespace after the number,
        // so N1 can never match inside N10.
        const QString n = QString::number(i).rightJustified(2, QLatin1Char('0'));
        addPricedProduct(connection(), QStringLiteral("Q") + n, QStringLiteral("N") + n, 100);
        addSavedLine(connection(),
                     {QStringLiteral("K") + n, QStringLiteral("D9"), QStringLiteral("Q") + n,
                      QStringLiteral("O'Neil Textiles"), QStringLiteral("张三"),
                      QDateTime(QDate(2026, 3, 5), QTime(10, 0)), 100.0, QStringLiteral("公斤价"),
                      1.0, 5.0, 2.0, 100.0 + i, 20.0 + i, QVariant()});
    }
    open();
    enter("CKNO", QStringLiteral("D9"));
    ASSERT_EQ(window->lines()->recordCount(), count);
    QTemporaryDir out;

    const struct
    {
        const char *button;
        bool prices;
    } cases[] = {{"ToolButton7", true}, {"ToolButton10", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // Any record of D9 makes the sheet cover the whole document.
        window->lines()->setRecNo(7); // any line of the document
        // Each case has its own recorder and expects exactly one preview job on it.
        PrinterRecorder sheet;
        button(c.button)->click();
        EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
        ASSERT_EQ(sheet.jobs().size(), 1);
        EXPECT_EQ(sheet.jobs()[0].kind, PrinterRecorder::Job::Kind::Preview);
        EXPECT_TRUE(bool(sheet.jobs()[0].preview.exportRows)) << "the rows can go to .xls";
        const QString pdf = out.filePath(QString::fromLatin1(c.button) + QStringLiteral(".pdf"));
        ASSERT_TRUE(sheet.writePdf(pdf));
        ASSERT_EQ(PdfReadBack::pages(pdf), 2);
        for (int page = 1; page <= 2; ++page) {
            const QString text = PdfReadBack::text(pdf, page);
            EXPECT_TRUE(text.contains(QStringLiteral("客户：O'Neil Textiles"))) << page;
            EXPECT_TRUE(text.contains(QStringLiteral("拿样编号：D9"))) << page;
            EXPECT_TRUE(text.contains(QStringLiteral("制单人：王五"))) << page;
            QString packed = text;
            // Whitespace is removed so the footer matches however the text extraction spaces it.
            packed.remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_TRUE(packed.contains(QStringLiteral("第%1页/共2页").arg(page))) << page;
        }
        const QString all = PdfReadBack::text(pdf);
        for (int i = 1; i <= count; ++i) {
            const QString n = QString::number(i).rightJustified(2, QLatin1Char('0'));
            // Its row: the product number, then its name.
            const QRegularExpression row(QStringLiteral("N%1\\s+府绸N%1\\s").arg(n));
            EXPECT_EQ(occurrences(all, row), 1) << "line " << i;
        }
        EXPECT_EQ(all.contains(QStringLiteral("145.00")), c.prices);
        EXPECT_EQ(all.contains(QStringLiteral("65.00")), c.prices);
        EXPECT_EQ(all.contains(QStringLiteral("美金价")), c.prices);
    }
}

// The label needs the QR library. With the library renamed away, the label stops with a message
// and previews nothing. Once it is restored, the label shows the focused product's key as a QR
// code and its number as text. The letter paper is a single page with no list line on it.
TEST_P(SampleListTest, TheLabelCarriesTheFocusedProductAndTheLetterPaperHasNoRows)
{
    if (!PdfReadBack::available())
        GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
    useShippedReports();
    const QString library = program.path() + QStringLiteral("/libMakeQRBarcode.so");
    const QString spare = program.path() + QStringLiteral("/spare.so");
    // Renaming rather than deleting lets the second part restore the same file.
    ASSERT_TRUE(QFile::rename(library, spare));
    open();
    enter("CKNO", QStringLiteral("D1"));
    QTemporaryDir out;
    {
        // Without the QR library the label stops with its message and nothing is previewed.
        PrinterRecorder none;
        button("ToolButton4")->click();
        EXPECT_TRUE(none.jobs().isEmpty());
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, QStringLiteral("条形码生成失败！"));
        EXPECT_EQ(messages.last().title, QStringLiteral("提示信息"));
        messages.clear();
    }
    ASSERT_TRUE(QFile::rename(spare, library));
    {
        PrinterRecorder label;
        window->lines()->setRecNo(1); // B200
        button("ToolButton4")->click();
        EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
        ASSERT_EQ(label.jobs().size(), 1);
        EXPECT_EQ(label.jobs()[0].kind, PrinterRecorder::Job::Kind::Preview);
        const QString pdf = out.filePath(QStringLiteral("label.pdf"));
        ASSERT_TRUE(label.writePdf(pdf));
        EXPECT_EQ(PdfReadBack::pages(pdf), 1);
        EXPECT_EQ(PdfReadBack::qrCodes(pdf, 1), QStringList{QStringLiteral("P2")});
        EXPECT_TRUE(PdfReadBack::text(pdf).contains(QStringLiteral("B200")));
        EXPECT_EQ(window->lines()->recNo(), 1) << "the grid stays on its line";
    }
    {
        PrinterRecorder letter;
        button("ToolButton8")->click();
        ASSERT_EQ(letter.jobs().size(), 1);
        const QString pdf = out.filePath(QStringLiteral("letter.pdf"));
        ASSERT_TRUE(letter.writePdf(pdf));
        EXPECT_EQ(PdfReadBack::pages(pdf), 1);
        const QString text = PdfReadBack::text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("纺织品有限公司")));
        EXPECT_FALSE(text.contains(QStringLiteral("A100"))) << "no line of the list";
    }
}

// Picture upload and download go through the store named both in the session and in SYSTEMSET.INI.
// The upload files the picture under the product's number. The download copies it into the picture
// cache and opens the cached copy, and closing the window removes the cache.
TEST_P(SampleListTest, TheHiddenPictureButtonsUploadAndOpenTheFocusedProductsPicture)
{
    QTemporaryDir store;
    QTemporaryDir cache;
    QTemporaryDir files;
    // Pictures go under a YP folder of the store, which is created here beforehand.
    QDir(store.path()).mkpath(QStringLiteral("YP"));
    session.session.fileServerAddress = store.path();
    session.session.operatorName = QStringLiteral("张三");
    session.settings.pictureCache = cache.filePath(QStringLiteral("pictures"));
    {
        // The INI names the same store under [SERVER]; TearDown deletes the file.
        QFile ini(systemSet());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[SERVER]\n");
        ini.write((QStringLiteral("服务器地址=") + store.path() + QStringLiteral("\n")).toUtf8());
    }
    FileChooser chooser;
    ShellRecorder shell;
    open(QString(), true);
    fetch(QDate(2026, 3, 1), QDate(2026, 3, 4));
    ASSERT_TRUE(window->lines()->locate(u"CKID", QStringLiteral("L2"))); // B200

    // Before any upload, the download button reports that the picture is missing.
    button("ToolButton6")->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("样品图片未上传！")});
    messages.clear();

    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    const QString chosen = files.filePath(QStringLiteral("1.jpg"));
    ASSERT_TRUE(picture.save(chosen));
    chooser.chooseOpen({chosen});
    QString code;
    QString key;
    // The upload dialog is modal. The hook records the number and key it was opened with, then
    // presses its upload button.
    whenModalShown([&](QDialog *d) {
        auto *dialog = qobject_cast<TfrmFileUp *>(d);
        ASSERT_NE(dialog, nullptr);
        code = dialog->Code->text();
        key = dialog->FSampleID;
        dialog->FileUpClick();
    });
    button("ToolButton5")->click();
    EXPECT_EQ(code, QStringLiteral("B200"));
    EXPECT_EQ(key, QStringLiteral("P2"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("1个文件上传成功！")});
    // The range was fetched again and the list is back on the line.
    EXPECT_EQ(shown().size(), 4);
    EXPECT_EQ(window->lines()->fieldText(u"CKID"), QStringLiteral("L2"));
    // The stored file's name begins with the product number.
    const QStringList uploaded = QDir(store.filePath(QStringLiteral("YP")))
                                     .entryList({QStringLiteral("B200*")}, QDir::Files);
    ASSERT_EQ(uploaded.size(), 1);

    messages.clear();
    button("ToolButton6")->click();
    EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
    const PictureCache pictureCache(session.settings.pictureCache);
    const QString cached = pictureCache.localPath(uploaded[0]);
    // The shell is asked to open the cached copy, whose bytes must equal the stored file.
    EXPECT_EQ(shell.opened, QStringList{cached});
    QFile a(cached), b(store.filePath(QStringLiteral("YP/")) + uploaded[0]);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    button("TBClose")->click();
    EXPECT_FALSE(QDir(pictureCache.folder()).exists()) << "关闭 removes the cache";
}

// A No answer keeps every row. A Yes deletes only L2 from the table, and the list still shows L1.
TEST_P(SampleListTest, DeletingRemovesOnlyTheFocusedLine)
{
    open();
    enter("CKNO", QStringLiteral("D1"));
    window->lines()->setRecNo(1);
    messages.answerNext(MsgAnswer::No);
    button("TBDel")->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("确定要删除数据吗？"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_EQ(stored(), 5);
    messages.answerNext(MsgAnswer::Yes);
    button("TBDel")->click();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("L1")});
    EXPECT_EQ(stored(QStringLiteral("CKNO='D1'")), 1);
    EXPECT_EQ(stored(QStringLiteral("CKID='L2'")), 0);
}

// The entry window is modal; each whenModalShown hook drives it before the button's click returns.
// After a save, the list is fetched again.
TEST_P(SampleListTest, TheEntryWindowAddsEditsAndCopiesAndTheListFetchesAgain)
{
    open();
    const QDate today = QDate::currentDate();
    session.session.operatorName = QStringLiteral("王五");
    // 新增: a document scanned in and saved; the list shows this week's lines after it.
    whenModalShown([](QDialog *dialog) {
        auto *entry = qobject_cast<TfrmKHGetCPAdd *>(dialog);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->FKeyCKNO.isEmpty());
        entry->findChild<QLineEdit *>(QStringLiteral("KHName"))->setText(QStringLiteral("新客户"));
        entry->findChild<QLineEdit *>(QStringLiteral("HuiLv"))->setText(QStringLiteral("5"));
        entry->findChild<QLineEdit *>(QStringLiteral("LiRunLv"))->setText(QStringLiteral("2"));
        auto *scan = entry->findChild<QLineEdit *>(QStringLiteral("CYID"));
        scan->setText(QStringLiteral("P1"));
        QTest::keyClick(scan, Qt::Key_Return);
        entry->ToolButton1Click();
    });
    button("TBAdd")->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    ASSERT_EQ(shown("KHName"), QStringList{QStringLiteral("新客户")});
    // The first document of the day is numbered todayDigits() with 001 appended.
    const QString number = todayDigits() + QStringLiteral("001");
    EXPECT_EQ(shown("CKNO"), QStringList{number});
    // The saved date is today at midnight.
    EXPECT_EQ(window->lines()->fieldValue(u"CKDate").toDateTime(), QDateTime(today, QTime(0, 0)));

    // 复制: opened without number; closed without saving, nothing changes.
    whenModalShown([number](QDialog *dialog) {
        auto *entry = qobject_cast<TfrmKHGetCPAdd *>(dialog);
        ASSERT_NE(entry, nullptr);
        // Copy receives the source number in FKeyCKNO but opens with an empty number box.
        EXPECT_EQ(entry->FKeyCKNO, number);
        EXPECT_EQ(entry->FOpenMode, EntryMode::Copy);
        EXPECT_TRUE(entry->findChild<QLineEdit *>(QStringLiteral("CKNO"))->text().isEmpty());
        entry->TBCloseClick();
    });
    button("ToolButton9")->click();
    // Closing without saving leaves six rows: the five seeds plus the new line.
    EXPECT_EQ(stored(), 6);

    // 修改: the document itself.
    whenModalShown([number](QDialog *dialog) {
        auto *entry = qobject_cast<TfrmKHGetCPAdd *>(dialog);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->FOpenMode, EntryMode::Edit);
        EXPECT_EQ(entry->findChild<QLineEdit *>(QStringLiteral("CKNO"))->text(), number);
        entry->findChild<QLineEdit *>(QStringLiteral("KHName"))->setText(QStringLiteral("老客户"));
        entry->ToolButton1Click();
    });
    // Edit rewrites the existing document, so the row count stays six.
    button("ToolButton3")->click();
    EXPECT_EQ(shown("KHName"), QStringList{QStringLiteral("老客户")});
    EXPECT_EQ(stored(), 6);
}

// A picture stored in TP_File for P2 with type 样品 appears in Image2 when its line is clicked.
// Clicking a line whose product has no picture clears the image.
TEST_P(SampleListTest, ClickingALineShowsItsProductsPicture)
{
    QImage thumb(160, 120, QImage::Format_RGB32);
    thumb.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(thumb.save(&buffer, "JPEG"));
    execWith(
        connection(),
        QStringLiteral("insert into TP_File (TFID, WBID, TFType, FilesOther) values (?, ?, ?, ?)"),
        {QStringLiteral("T1"), QStringLiteral("P2"), QStringLiteral("样品"), jpeg});
    open();
    enter("CKNO", QStringLiteral("D1"));
    auto *image = window->findChild<QLabel *>(QStringLiteral("Image2"));
    // Row 1 of D1 is L2, product P2.
    clickCell(window->grid(), 1, QStringLiteral("CKNO")); // P2
    EXPECT_EQ(image->pixmap().size(), QSize(160, 120));
    clickCell(window->grid(), 0, QStringLiteral("CKNO")); // P1 has no picture
    EXPECT_TRUE(image->pixmap().isNull());
}

// Export asks for a file name, proposing the list's name, and then writes the chosen file.
TEST_P(SampleListTest, ExportProposesTheListsName)
{
    open();
    enter("CKNO", QStringLiteral("D1"));
    QTemporaryDir dir;
    FileChooser files;
    files.chooseSave(dir.filePath(QStringLiteral("out.xls")));
    button("ToolButton1")->click();
    ASSERT_EQ(files.asked().size(), 1);
    EXPECT_EQ(files.asked().first().proposedName, QStringLiteral("客户拿样"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.xls"))));
}

} // namespace

// Instantiates every test of the fixture once for each database engine.
VORN_ON_EVERY_ENGINE(SampleListTest);
