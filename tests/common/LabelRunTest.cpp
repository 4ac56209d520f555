// The label run and the sheets: real templates, the real QR library in a program folder of the
// test's own, labels and sheets read back from PDF by poppler and zbar. The printer and the
// person at the preview are stood in for.
#include "common/LabelRun.h"
#include "MemoryDataSet.h"
#include "ProgramFolder.h"
#include "ReportStandIns.h"
#include "UiStandIns.h"
#include "XlsReadBack.h"
#include "XlsxReadBack.h"
#include "common/ReportSheet.h"
#include "common/WorkingDataset.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Writes a file of the test's own (a faulty template).
void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // On failure, ASSERT_TRUE here only returns from writeFile; the calling test keeps running
    // with the failure already recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Products as the archive lists them: key, number, names, composition, width, weight.
void fillProducts(WorkingDataset &set, int count)
{
    // Every field is declared as a string of width 60, the composition and weight values included.
    FieldList fields;
    for (const char *f :
         {"CYID", "CYNo", "CYName", "CYEName", "CYCF", "CYMF", "CYKZ", "CYColor", "DefStr7"})
        fields.append({QString::fromLatin1(f), FieldType::String, 60});
    set.defineFrom(fields);
    // Rows are counted from 1 here, while the grid counts from 0, so grid row 0 holds key(1). The
    // key pads i to at least two digits: i = 3 gives CP2001010003 and i = 100 gives CP20010100100.
    for (int i = 1; i <= count; ++i) {
        set.append();
        set.setFieldValue(u"CYID", QStringLiteral("CP20010100%1").arg(i, 2, 10, QLatin1Char('0')));
        // The number is i × 100, so grid row 1 (i = 2) carries A200; the tests find a row's label
        // in a page's text by this number.
        set.setFieldValue(u"CYNo", QStringLiteral("A%1").arg(i * 100));
        // Only the second row gets a different product name, so a page from that row can be told
        // from the others.
        set.setFieldValue(u"CYName", i == 2 ? u("精梳府绸") : u("全棉府绸"));
        set.setFieldValue(u"CYEName", QStringLiteral("Cotton poplin"));
        set.setFieldValue(u"CYCF", u("100%棉"));
        set.setFieldValue(u"CYMF", QStringLiteral("150CM"));
        set.setFieldValue(u"CYKZ", u("120g/㎡"));
        set.setFieldValue(u"CYColor", u("白色"));
        set.setFieldValue(u"DefStr7", u("绍兴华纺"));
        // Every row starts unticked; tick() sets the same column afterwards.
        set.setFieldValue(u"Ssel", false);
        set.post();
    }
    // The cursor goes back to the first row, so each test starts on record 0 unless it moves it.
    set.first();
}

// Ticks the given zero-based rows by writing true into the Ssel column.
void tick(WorkingDataset &set, std::initializer_list<int> rows)
{
    const int col = set.fieldIndex(u"Ssel");
    for (int r : rows)
        set.setValue(r, col, true);
}

// Gives the key fillProducts stores for the 1-based row i, so key(1) belongs to grid row 0.
QString key(int i)
{
    return QStringLiteral("CP20010100%1").arg(i, 2, 10, QLatin1Char('0'));
}

class LabelRunTest : public ::testing::Test
{
protected:
    // A skip from SetUp stops the test body from running. Otherwise each test starts with three
    // unticked products and an empty copies box.
    void SetUp() override
    {
        if (!PdfReadBack::available())
            GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
        fillProducts(products, 3);
        copies.setText(QString());
    }
    // Points the run at the fixture's own rows and line edits, so a test can set their contents
    // before the run and read them afterwards.
    LabelRunParts parts(const ProgramFolder &folder, const char *name = "样品标签")
    {
        LabelRunParts p;
        p.rows = &products;
        p.programFolder = folder.path();
        p.templateName = u(name);
        p.copies = &copies;
        p.scanBox = &scanBox;
        return p;
    }
    // Plain printing: the jobs recorded for this output are expected to carry withDialog false.
    LabelRunOptions printing()
    {
        LabelRunOptions o;
        o.output = LabelRunOptions::Output::Print;
        return o;
    }
    // The PDF goes into the fixture's temporary directory, which is removed with the fixture, so
    // each test writes a fresh file.
    QString pdf() { return out.filePath(QStringLiteral("labels.pdf")); }

    WorkingDataset products;
    QLineEdit copies;
    QLineEdit scanBox;
    // Records every message box the run would show. Tests read back text, title, icon and buttons,
    // and queue answers to questions through it.
    MessageRecorder messages;
    // Print and preview jobs are recorded here instead of reaching a device. writePdf turns the
    // recorded jobs into a file that can be read back, and refuseAfter makes later jobs fail or be
    // cancelled.
    PrinterRecorder printer;
    QTemporaryDir out;
};

TEST_F(LabelRunTest, TwoTickedRowsTwoCopiesMakeFourLabelsFromTwoPictures)
{
    ProgramFolder folder;
    // Rows 0 and 2 with two copies each give 2 × 2 = 4 labels.
    tick(products, {0, 2});
    copies.setText(QStringLiteral("2"));
    // Row 1 is unticked, so ending on key(3) below shows that the run moved the cursor.
    products.setRecNo(1);
    const LabelRunResult r = RunLabels(parts(folder), printing());
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.labels, 4);
    EXPECT_EQ(r.pictures, 2); // each row's QR picture made once, for both its copies
    EXPECT_TRUE(messages.empty());
    // One job per label, not per row.
    ASSERT_EQ(printer.jobs().size(), 4);
    for (const PrinterRecorder::Job &job : printer.jobs()) {
        EXPECT_EQ(job.kind, PrinterRecorder::Job::Kind::Print);
        EXPECT_FALSE(job.withDialog);
    }
    ASSERT_TRUE(printer.writePdf(pdf()));
    EXPECT_EQ(PdfReadBack::pages(pdf()), 4);
    // The PDF writer keeps whole points: 60 x 40 mm is 170.08 x 113.39 pt.
    EXPECT_EQ(PdfReadBack::pageSize(pdf()), QStringLiteral("170 x 113 pts"));
    // Pages come row by row, with each row's copies together: keys 1, 1, 3, 3 for grid rows 0 and
    // 2.
    const QStringList keys{key(1), key(1), key(3), key(3)};
    const QStringList numbers{QStringLiteral("A100"), QStringLiteral("A100"),
                              QStringLiteral("A300"), QStringLiteral("A300")};
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(PdfReadBack::qrCodes(pdf(), p), QStringList{keys[p - 1]});
        const QString text = PdfReadBack::text(pdf(), p);
        EXPECT_TRUE(text.contains(numbers[p - 1]));
        // Rows 0 and 2 share the same product name; only row 1 differs.
        EXPECT_TRUE(text.contains(u("品名：全棉府绸")));
        EXPECT_TRUE(text.contains(u("成分：100%棉")));
        EXPECT_TRUE(text.contains(u("门幅：150CM")));
        EXPECT_TRUE(text.contains(u("克重：120g/㎡")));
    }
    // The grid ends on the last labelled row; the copies box is back to one.
    EXPECT_EQ(products.fieldText(u"CYID"), key(3));
    // A completed run puts the copies box back to 1.
    EXPECT_EQ(copies.text(), QStringLiteral("1"));
    // Ticks stay.
    EXPECT_TRUE(products.value(0, products.fieldIndex(u"Ssel")).toBool());
    // The QR picture is left as a file under the program folder's image directory.
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/image/temp.bmp")));
}

TEST_F(LabelRunTest, TheLargerLabelShowsEnglishNameColourAndSupplier)
{
    ProgramFolder folder;
    // Row 1 is the row with the different name and the number A200, so its page shows that the
    // template was filled from that row and no other.
    tick(products, {1});
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::Pdf;
    // File output writes straight to pdfPath; there is no recorded printer job to convert.
    o.pdfPath = pdf();
    const LabelRunResult r = RunLabels(parts(folder, "样品标签1"), o);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(PdfReadBack::pages(pdf()), 1);
    // 80 × 60 mm is 226.77 × 170.08 pt, kept as whole points.
    EXPECT_EQ(PdfReadBack::pageSize(pdf()), QStringLiteral("227 x 170 pts")); // 80 x 60 mm
    const QString text = PdfReadBack::text(pdf(), 1);
    for (const char *part :
         {"A200", "品名：精梳府绸", "Name: Cotton poplin", "颜色：白色", "供应商：绍兴华纺"})
        EXPECT_TRUE(text.contains(u(part))) << part << "\n" << text.toStdString();
    EXPECT_EQ(PdfReadBack::qrCodes(pdf(), 1), QStringList{key(2)});
}

// How a run ends when something is not right, and what it leaves behind.
TEST_F(LabelRunTest, FailuresStopTheRunWithTheirMessages)
{
    // Ready keeps the folder as made. Each other setup breaks one thing: the template is deleted,
    // the library is left out, a different library takes its place, or the template is overwritten
    // with a faulty one.
    enum Setup { Ready, NoTemplate, NoLibrary, LibraryWithoutMake, FaultyTemplate };
    struct Case
    {
        const char *what;
        Setup setup;
        const char *templateName;
        const char *copies;
        std::initializer_list<int> ticked;
        const char *message; // "" for none; "没有找" is followed by the template's path
        const char *title;
        MsgIcon icon;
        // The counts the result must report, followed by the copies text and cursor row expected
        // after the run.
        int pictures, labels;
        const char *copiesAfter;
        int rowAfter;
    } cases[] = {
        {"empty template name",
         Ready,
         "",
         "2",
         {0},
         "样品标签不能为空!",
         "提示",
         MsgIcon::None,
         0,
         0,
         "2",
         1},
        {"blank template name",
         Ready,
         "  ",
         "",
         {0},
         "样品标签不能为空!",
         "提示",
         MsgIcon::None,
         0,
         0,
         "",
         1},
        {"copies abc",
         Ready,
         "样品标签",
         "abc",
         {0},
         "份数录入错误!",
         "提示",
         MsgIcon::None,
         0,
         0,
         "abc",
         1},
        {"copies 1.5",
         Ready,
         "样品标签",
         "1.5",
         {0},
         "份数录入错误!",
         "提示",
         MsgIcon::None,
         0,
         0,
         "1.5",
         1},
        {"copies 0", Ready, "样品标签", "0", {0, 2}, "", "", MsgIcon::None, 2, 0, "1", 2},
        {"copies -3", Ready, "样品标签", "-3", {0, 2}, "", "", MsgIcon::None, 2, 0, "1", 2},
        {"copies with blanks", Ready, "样品标签", " 2 ", {2}, "", "", MsgIcon::None, 1, 2, "1", 2},
        {"no ticked row", Ready, "样品标签", "3", {}, "", "", MsgIcon::None, 0, 0, "1", 2},
        {"template missing",
         NoTemplate,
         "样品标签1",
         "",
         {1, 2},
         "没有找",
         "提示",
         MsgIcon::None,
         1,
         0,
         "",
         1},
        {"QR library missing",
         NoLibrary,
         "样品标签",
         "",
         {1, 2},
         "条形码生成失败！",
         "提示信息",
         MsgIcon::Error,
         0,
         0,
         "",
         1},
        {"library without Make",
         LibraryWithoutMake,
         "样品标签",
         "",
         {2},
         "条形码生成失败！",
         "提示信息",
         MsgIcon::Error,
         0,
         0,
         "",
         2},
        {"faulty template",
         FaultyTemplate,
         "样品标签",
         "",
         {0, 1},
         "报表模板有误：",
         "提示",
         MsgIcon::Warning,
         1,
         0,
         "",
         0},
    };
    // Worked cases. Copies 0 and -3 tick rows 0 and 2, report both pictures and print nothing,
    // then reset the copies box to 1 and leave the cursor on row 2. Copies " 2 " with row 2 ticked
    // gives 1 × 2 = 2 labels. With rows 1 and 2 ticked and the template missing, one picture is
    // still reported.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The two library cases build the folder without its QR library; all the others get it.
        ProgramFolder folder(c.setup != NoLibrary && c.setup != LibraryWithoutMake);
        if (c.setup == NoTemplate)
            QFile::remove(folder.templatePath(u(c.templateName)));
        if (c.setup == LibraryWithoutMake) { // a real library, but not the QR maker
            ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libqrencode.so.4"),
                                    folder.library()));
        }
        if (c.setup == FaultyTemplate)
            writeFile(folder.templatePath(u(c.templateName)),
                      "[page]\nsize = 60x40\n[data]\nheight = 20\ntext x=1 y=1 text=[CYNo]\n");
        // Refilling gives each case three fresh, unticked products, so ticks from the previous
        // case do not carry over.
        fillProducts(products, 3);
        tick(products, c.ticked);
        // Every case starts on row 1. rowAfter is 1 where the input checks stop the run, 2 where
        // row 2 was reached, and 0 where the faulty template stopped it on row 0.
        products.setRecNo(1);
        copies.setText(u(c.copies));
        messages.clear();
        // The printer recorder lives across all cases, so only jobs added from this point are
        // counted.
        const int jobsBefore = int(printer.jobs().size());

        const LabelRunResult r = RunLabels(parts(folder, c.templateName), printing());
        EXPECT_EQ(r.pictures, c.pictures);
        EXPECT_EQ(r.labels, c.labels);
        EXPECT_EQ(int(printer.jobs().size()) - jobsBefore, c.labels);
        // An empty expected message means the run must show none at all. The joined texts list any
        // that did appear, for the failure output.
        if (*c.message == 0) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            // A missing template's message is the prefix followed by the full path where the
            // template was looked for in this folder.
            const QString expected = QString::fromUtf8(c.message) == u("没有找")
                                         ? u("没有找") + folder.templatePath(u(c.templateName))
                                         : u(c.message);
            // The faulty template's message continues after the prefix with details, so only its
            // start and the line number are compared.
            if (c.setup == FaultyTemplate) {
                EXPECT_TRUE(messages.last().text.startsWith(expected));
                EXPECT_TRUE(messages.last().text.contains(u("第 5 行")));
            } else {
                EXPECT_EQ(messages.last().text, expected);
            }
            EXPECT_EQ(messages.last().title, u(c.title));
            EXPECT_EQ(messages.last().icon, c.icon);
        }
        // Runs that end without a message reset the copies box to 1; every case that shows a
        // message leaves its text as typed.
        EXPECT_EQ(copies.text(), u(c.copiesAfter));
        EXPECT_EQ(products.recNo(), c.rowAfter);
    }
}

TEST_F(LabelRunTest, AnEmptyListStopsSilentlyAndTheScanBoxGetsTheFocus)
{
    ProgramFolder folder;
    // focusWidget only reports on a shown window. The copies box takes the focus first, so a move
    // to the scan box can be seen.
    QWidget window;
    auto *scan = new QLineEdit(&window);
    auto *count = new QLineEdit(&window);
    window.show();
    count->setFocus();
    // The list is empty while the template name is empty and the copies text is "x". Neither input
    // fault is reported, and the copies text is not reset.
    fillProducts(products, 0);
    count->setText(QStringLiteral("x"));
    LabelRunParts p = parts(folder, "");
    p.copies = count;
    p.scanBox = scan;
    const LabelRunResult r = RunLabels(p, printing());
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(count->text(), QStringLiteral("x"));
    EXPECT_EQ(window.focusWidget(), scan);
}

TEST_F(LabelRunTest, ACancelledPrintStopsTheRun)
{
    ProgramFolder folder;
    tick(products, {0, 1, 2});
    // The recording printer cancels the first print dialog it is given.
    printer.cancelPrinting();
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::PrintWithDialog;
    const LabelRunResult r = RunLabels(parts(folder), o);
    EXPECT_FALSE(r.completed);
    // One picture, for the first ticked row, is reported; nothing is printed and no message
    // follows.
    EXPECT_EQ(r.pictures, 1);
    EXPECT_EQ(r.labels, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LabelRunTest, WithoutAPrinterTheRunSaysSoOnceAndStops)
{
    // Without this skip the test would send labels to a real printer, so it runs only where none
    // is installed.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here; nothing is printed by a test";
    ReportPrinting::setHandler(nullptr); // the real printer, of which there is none
    ProgramFolder folder;
    tick(products, {0, 1, 2});
    const LabelRunResult r = RunLabels(parts(folder), printing());
    EXPECT_EQ(r.labels, 0);
    // Three ticked rows still give a single no-printer message, not one per row.
    EXPECT_EQ(messages.texts(), QStringList{ReportPrinting::noPrinterText()});
}

TEST_F(LabelRunTest, TheFocusedRowsLabelIsPreviewedWithTheTemplateCheckedFirst)
{
    {
        ProgramFolder folder(false);                       // neither the library …
        QFile::remove(folder.templatePath(u("样品标签"))); // … nor the template
        products.setRecNo(1);
        // With both missing, the template check decides: no picture is reported, and the only
        // message names the template path.
        const LabelRunResult r = PreviewFocusedLabel(&products, folder.path());
        EXPECT_EQ(r.pictures, 0);
        EXPECT_EQ(messages.texts(), QStringList{u("没有找") + folder.templatePath(u("样品标签"))});
    }
    messages.clear();
    // A second, complete folder; the first belonged to the inner block.
    ProgramFolder folder;
    tick(products, {0}); // ticks do not count here
    products.setRecNo(1);
    // Only the focused row 1 is previewed. There is one preview job, its QR code is key(2), its
    // text holds A200, and the cursor stays on row 1.
    const LabelRunResult r = PreviewFocusedLabel(&products, folder.path());
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(printer.jobs()[0].kind, PrinterRecorder::Job::Kind::Preview);
    EXPECT_EQ(products.recNo(), 1);
    ASSERT_TRUE(printer.writePdf(pdf()));
    EXPECT_EQ(PdfReadBack::qrCodes(pdf(), 1), QStringList{key(2)});
    EXPECT_TRUE(PdfReadBack::text(pdf(), 1).contains(QStringLiteral("A200")));

    // With no rows the preview does not complete and adds no job to the one already recorded.
    fillProducts(products, 0);
    EXPECT_FALSE(PreviewFocusedLabel(&products, folder.path()).completed);
    EXPECT_EQ(printer.jobs().size(), 1);
}

// The progress window of a run, when it is on the screen.
QProgressDialog *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("LabelProgress") && w->isVisible())
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}

// The question a large run asks, built from the total number of labels, the ticked rows and the
// copies per row, e.g. askText(201, 3, 67).
QString askText(int labels, int rows, int copies)
{
    return u("共 %1 张标签（%2 个样品，每个 %3 份），确定要继续吗？")
        .arg(labels)
        .arg(rows)
        .arg(copies);
}

// More labels than a few hundred ask first; a declined run does nothing at all, and a file
// needs no question. A preview holds every label of the run, in order, in one window.
TEST_F(LabelRunTest, ALargeRunAsksFirstAndAPreviewOpensOnce)
{
    using Output = LabelRunOptions::Output;
    // asked says whether the question is expected, and answer is queued only then; labels is what
    // the run must report.
    struct Case
    {
        const char *what;
        Output output;
        int rows, copies;
        bool asked;
        MsgAnswer answer;
        int labels; // printed, previewed or written
    } cases[] = {
        {"200 previewed", Output::Preview, 2, 100, false, MsgAnswer::Yes, 200},
        {"201 previewed, declined", Output::Preview, 3, 67, true, MsgAnswer::No, 0},
        {"201 printed, accepted", Output::Print, 3, 67, true, MsgAnswer::Yes, 201},
        {"201 written to a file", Output::Pdf, 3, 67, false, MsgAnswer::No, 201},
    };
    // 2 × 100 = 200 labels go ahead without a question, while 3 × 67 = 201 ask first, except when
    // written to a PDF file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        const qsizetype before = printer.jobs().size();
        messages.clear();
        fillProducts(products, 3);
        // Ticks the first c.rows products, one at a time.
        for (int r = 0; r < c.rows; ++r)
            tick(products, {r});
        copies.setText(QString::number(c.copies));
        products.setRecNo(1);
        // An answer is queued only for a run that should ask; an unexpected question would appear
        // in the texts compared below.
        if (c.asked)
            messages.answerNext(c.answer);
        LabelRunOptions o;
        o.output = c.output;
        o.pdfPath = pdf();
        const LabelRunResult r = RunLabels(parts(folder), o);

        // The expected question comes from the case's own numbers, e.g. 3 rows × 67 copies = 201
        // labels.
        const QStringList asked{askText(c.rows * c.copies, c.rows, c.copies)};
        EXPECT_EQ(messages.texts(), c.asked ? asked : QStringList());
        if (c.asked) {
            EXPECT_EQ(messages.last().icon, MsgIcon::Question);
            EXPECT_EQ(messages.last().buttons, MsgButtons::YesNo);
            EXPECT_EQ(messages.last().title, u("提示"));
        }
        EXPECT_EQ(r.labels, c.labels);
        // A run counts as completed exactly when it produced labels.
        EXPECT_EQ(r.completed, c.labels > 0);
        if (c.labels == 0) { // declined: no picture, the grid and 份数 as they were
            EXPECT_EQ(r.pictures, 0);
            EXPECT_EQ(printer.jobs().size(), before);
            EXPECT_EQ(copies.text(), QString::number(c.copies));
            EXPECT_EQ(products.recNo(), 1);
            continue;
        }
        EXPECT_EQ(copies.text(), QStringLiteral("1"));
        if (c.output == Output::Pdf) {
            EXPECT_EQ(PdfReadBack::pages(pdf()), c.labels);
        } else if (c.output == Output::Print) {
            EXPECT_EQ(printer.jobs().size() - before, c.labels); // each copy its own job
        } else {
            // A preview is one job that holds every label, not one job per label.
            ASSERT_EQ(printer.jobs().size() - before, 1);
            EXPECT_EQ(printer.jobs().last().kind, PrinterRecorder::Job::Kind::Preview);
            const PreparedReport &shown = printer.jobs().last().report;
            ASSERT_EQ(shown.pageCount(), c.labels);
            // Row by row, each row's copies together.
            for (int p : {0, c.copies - 1, c.copies, c.labels - 1})
                EXPECT_TRUE(shown.pageTexts(p).contains(
                    QStringLiteral("A%1").arg((p / c.copies + 1) * 100)))
                    << p;
            ASSERT_TRUE(printer.writePdf(pdf()));
            // The last page belongs to the last ticked row, key(2) in the 200-label case.
            EXPECT_EQ(PdfReadBack::qrCodes(pdf(), c.labels), QStringList{key(c.rows)});
        }
    }
}

// 取消 in the progress window stops a long run where it is: what was printed stays printed,
// a preview opens nothing, 份数 and the grid stay as they were left.
TEST_F(LabelRunTest, CancelInTheProgressWindowStopsALongRun)
{
    using Output = LabelRunOptions::Output;
    // With one copy per row, the label count and the row index stay in step, and the question at
    // 1,000 labels is always asked.
    const int count = 1000;
    for (Output output : {Output::Print, Output::Preview}) {
        SCOPED_TRACE(output == Output::Print ? "print" : "preview");
        ProgramFolder folder;
        const qsizetype before = printer.jobs().size();
        messages.clear();
        fillProducts(products, count);
        const int sel = products.fieldIndex(u"Ssel");
        for (int r = 0; r < count; ++r)
            products.setValue(r, sel, true);
        copies.setText(QStringLiteral("1"));
        // Answers the question the 1,000-label run asks before it starts.
        messages.answerNext(MsgAnswer::Yes);
        // The person at the screen: 取消 as soon as the progress window shows.
        QString shownText;
        // A timer fires only while events are processed, so the click below depends on the run
        // processing events while its progress window is shown.
        QTimer person;
        // ASSERT_NE inside the lambda leaves only the lambda. The button is clicked once and the
        // timer stopped, so no second click follows.
        QObject::connect(&person, &QTimer::timeout, [&] {
            if (QProgressDialog *progress = shownProgress()) {
                shownText = progress->labelText();
                EXPECT_EQ(progress->windowTitle(), u("提示"));
                QPushButton *cancel = progress->findChild<QPushButton *>();
                ASSERT_NE(cancel, nullptr);
                EXPECT_EQ(cancel->text(), u("取消"));
                cancel->click();
                person.stop();
            }
        });
        person.start(10);
        LabelRunOptions o;
        o.output = output;
        // A preview of 1,000 labels can be done within the usual half second on a quick
        // machine: the window shows at once here, so that 取消 always meets a run under way.
        o.progressAfterMs = 0;
        const LabelRunResult r = RunLabels(parts(folder), o);

        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.completed);
        EXPECT_GT(r.labels, 0);
        // Cancelled partway: at least one label was made, but not all 1,000.
        EXPECT_LT(r.labels, count);
        EXPECT_TRUE(shownText.startsWith(output == Output::Print ? u("正在打印标签：")
                                                                 : u("正在准备标签预览：")))
            << shownText.toStdString();
        // The text starts with the wording for the output and ends with the run's total of 1000.
        EXPECT_TRUE(shownText.endsWith(QStringLiteral(" / 1000")));
        EXPECT_EQ(messages.texts(), QStringList{askText(count, count, 1)}); // no more words
        // Each printed label made a job before the cancel; a cancelled preview shows nothing.
        EXPECT_EQ(printer.jobs().size() - before, output == Output::Print ? r.labels : 0);
        // With one copy per row, label n comes from row n - 1, so the cursor sits on the last row
        // labelled.
        EXPECT_EQ(products.recNo(), r.labels - 1); // on the row where the run stopped
        EXPECT_EQ(copies.text(), QStringLiteral("1"));
        // Lets pending events run before checking that the progress window is gone.
        QCoreApplication::processEvents();
        EXPECT_EQ(shownProgress(), nullptr);
    }
}

// A printer that does not take a label says so, with how many went through; a cancelled
// print dialog stops without a word. Either way 份数 and the grid stay for another try.
TEST_F(LabelRunTest, APrinterThatFailsSaysSoAndACancelDoesNot)
{
    // takes is how many jobs the printer accepts before the outcome in then; rowAfter is the
    // cursor row afterwards.
    struct Case
    {
        const char *what;
        int takes;
        PrintOutcome then;
        const char *message; // "" for none
        int rowAfter;
    } cases[] = {
        {"the first label fails", 0, PrintOutcome::Failed,
         "打印失败！打印机没有接受打印任务，请检查打印机后重新打印。", 0},
        {"the fourth label fails", 3, PrintOutcome::Failed,
         "打印失败！打印机没有接受打印任务，请检查打印机后重新打印。已打印 3 张标签。", 2},
        {"the print dialog of the second label cancelled", 1, PrintOutcome::Cancelled, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        printer.refuseAfter(c.takes, c.then);
        messages.clear();
        fillProducts(products, 3);
        // Rows 0 and 2 with two copies make four labels in the order row 0, row 0, row 2, row 2. A
        // failure on the fourth leaves 3 printed and the cursor on row 2; a failure or cancel on
        // the first or second leaves the cursor on row 0.
        tick(products, {0, 2});
        copies.setText(QStringLiteral("2"));
        LabelRunOptions o;
        o.output = LabelRunOptions::Output::PrintWithDialog;
        const LabelRunResult r = RunLabels(parts(folder), o);
        EXPECT_FALSE(r.completed);
        // The reported label count equals the jobs the printer took before refusing.
        EXPECT_EQ(r.labels, c.takes);
        EXPECT_EQ(r.cancelled, c.then == PrintOutcome::Cancelled);
        if (*c.message == 0) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join(u'|').toStdString();
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, u(c.message));
            EXPECT_EQ(messages.last().title, u("提示"));
            EXPECT_EQ(messages.last().icon, MsgIcon::Warning);
        }
        // The copies box keeps 2 after a failure or cancel, so the same run can be tried again.
        EXPECT_EQ(copies.text(), QStringLiteral("2"));
        EXPECT_EQ(products.recNo(), c.rowAfter);
    }
}

// The QR code is drawn into the PDF without loss: no JPEG anywhere, every label's code read
// from its page rendered at a label printer's 203 dpi, and a thousand labels stay small.
TEST_F(LabelRunTest, QrCodesAreDrawnLosslesslyAndReadAtTheLabelPrintersResolution)
{
    // The copies box is still empty from SetUp, and the run still yields one page per row, so page
    // p carries key(p).
    const int count = 1000;
    ProgramFolder folder;
    fillProducts(products, count);
    const int sel = products.fieldIndex(u"Ssel");
    for (int r = 0; r < count; ++r)
        products.setValue(r, sel, true);
    LabelRunOptions o;
    o.output = LabelRunOptions::Output::Pdf;
    o.pdfPath = pdf();
    const LabelRunResult r = RunLabels(parts(folder), o);
    ASSERT_TRUE(r.completed);
    ASSERT_EQ(PdfReadBack::pages(pdf()), count);
    // The first, second, middle and last pages, each rendered at 203 dpi and decoded.
    for (int p : {1, 2, 500, count})
        EXPECT_EQ(PdfReadBack::qrCodes(pdf(), p, 203), QStringList{key(p)}) << p;
    QFile file(pdf());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // /DCTDecode is the PDF filter for JPEG data; its absence means no picture was stored as JPEG.
    EXPECT_FALSE(file.readAll().contains("/DCTDecode"));
    // As JPEG pictures the same labels took 7.7 MB; other label programs write about 1.6 MB.
    EXPECT_LT(QFileInfo(pdf()).size(), 1'600'000);
}

// The sample-taking sheets: every line of the query, the operator, print, preview with the
// rows offered as .xls, PDF.
class SheetTest : public LabelRunTest
{
protected:
    void SetUp() override
    {
        // If the base skips, gtest still skips the body, even though this SetUp carries on
        // building the lines.
        LabelRunTest::SetUp();
        FieldList fields;
        for (const char *f : {"CKNO", "KHName", "CKYwy", "CYNo", "CYName", "RMBPrice", "USDPrice"})
            fields.append({QString::fromLatin1(f), FieldType::String});
        // The two price columns are numbers; the rest stay strings.
        fields[5].type = FieldType::Number;
        fields[6].type = FieldType::Number;
        QList<QVariantList> rows;
        for (int i = 1; i <= 3; ++i)
            rows.append({QStringLiteral("CK2412130001"), u("杭州锦绣服饰有限公司"), u("张伟"),
                         QStringLiteral("A%1").arg(i * 100), u("全棉府绸"), 10.0 * i, 1.5 * i});
        lines = std::make_unique<MemoryDataSet>(fields, rows);
    }
    SheetRequest request(const ProgramFolder &folder, const char *name)
    {
        SheetRequest r;
        r.programFolder = folder.path();
        r.templateName = u(name);
        r.rows = lines.get();
        // The operator's name is passed as the variable printer and is expected after the operator
        // label on the sheet.
        r.variables = {{QStringLiteral("printer"), u("李娜")}};
        return r;
    }
    std::unique_ptr<MemoryDataSet> lines;
};

TEST_F(SheetTest, SheetsWithAndWithoutPricesAsPdf)
{
    ProgramFolder folder;
    struct Case
    {
        const char *name;
        bool prices;
    } cases[] = {{"拿样清单", true}, {"拿样清单(无单价)", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetRequest r = request(folder, c.name);
        r.output = SheetRequest::Output::Pdf;
        r.pdfPath = pdf();
        ASSERT_TRUE(RunSheet(r));
        const QString text = PdfReadBack::text(pdf());
        EXPECT_TRUE(text.contains(u("制单人：李娜")));
        EXPECT_TRUE(text.contains(u("业务员：张伟")));
        EXPECT_TRUE(text.contains(QStringLiteral("A300")));
        // Only the sheet with prices has the RMB price heading and the A200 line followed by 20.00
        // and 3.00.
        EXPECT_EQ(text.contains(u("人民币价")), c.prices);
        EXPECT_EQ(text.contains(QRegularExpression(QStringLiteral("A200 .* 20\\.00 +3\\.00"))),
                  c.prices);
    }
    EXPECT_TRUE(messages.empty());
}

// A sheet the printer does not take says so; a cancelled print dialog says nothing.
TEST_F(SheetTest, APrinterThatFailsSaysSo)
{
    ProgramFolder folder;
    for (PrintOutcome outcome : {PrintOutcome::Failed, PrintOutcome::Cancelled}) {
        SCOPED_TRACE(int(outcome));
        // The very first sheet job is refused. Failed shows the common failure text; cancelled
        // shows nothing.
        printer.refuseAfter(0, outcome);
        messages.clear();
        SheetRequest r = request(folder, "拿样清单");
        r.output = SheetRequest::Output::PrintWithDialog;
        EXPECT_FALSE(RunSheet(r));
        EXPECT_EQ(messages.texts(), outcome == PrintOutcome::Failed
                                        ? QStringList{ReportPrinting::failedText()}
                                        : QStringList());
    }
}

TEST_F(SheetTest, ThePreviewOffersTheRowsAsXls)
{
    ProgramFolder folder;
    FileChooser files;
    const QString xls = out.filePath(QStringLiteral("拿样清单.xls"));
    files.chooseSave(xls);
    // No output is set on this request, and it leads to a single preview job.
    ASSERT_TRUE(RunSheet(request(folder, "拿样清单")));
    ASSERT_EQ(printer.jobs().size(), 1);
    const PrinterRecorder::Job &job = printer.jobs()[0];
    EXPECT_EQ(job.kind, PrinterRecorder::Job::Kind::Preview);
    ASSERT_TRUE(bool(job.preview.exportRows));
    // Calls the preview's export action, with no parent widget.
    job.preview.exportRows(nullptr);
    ASSERT_EQ(files.asked().size(), 1);
    // The proposed file name is the template's name.
    EXPECT_EQ(files.asked()[0].proposedName, u("拿样清单"));
    EXPECT_EQ(messages.texts(), QStringList{u("成功导出!")});
    // Reading .xls back needs xlrd. Without it the rest of the test returns early, including the
    // letter paper and missing-template checks.
    if (!xlsreadback::xlrdAvailable())
        return;
    const QJsonArray back = xlsreadback::readBack(xls);
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(xlsreadback::cellValue(back, 0, 0).toString(), u("产品编号"));
    EXPECT_EQ(xlsreadback::cellValue(back, 2, 0).toString(), QStringLiteral("A200"));
    EXPECT_DOUBLE_EQ(xlsreadback::cellValue(back, 3, 7).toDouble(), 30.0);

    // The same rows as .xlsx, read back by openpyxl.
    const QString xlsx = out.filePath(QStringLiteral("拿样清单.xlsx"));
    files.chooseSave(xlsx);
    messages.clear();
    // The same export action again, this time to the .xlsx path.
    job.preview.exportRows(nullptr);
    EXPECT_EQ(messages.texts(), QStringList{u("成功导出!")});
    if (xlsxreadback::openpyxlAvailable()) {
        const QJsonObject book = xlsxreadback::readBack(xlsx);
        ASSERT_EQ(book[u("rows")].toArray().size(), 4);
        EXPECT_EQ(xlsxreadback::cellValue(book, 0, 0).toString(), u("产品编号"));
        EXPECT_EQ(xlsxreadback::cellValue(book, 2, 0).toString(), QStringLiteral("A200"));
        EXPECT_DOUBLE_EQ(xlsxreadback::cellValue(book, 3, 7).toDouble(), 30.0);
    }

    // The letter paper has no rows to offer; a missing template says where it was looked for.
    SheetRequest letter = request(folder, "空白信笺纸");
    // With no rows, the preview is expected to offer no export action.
    letter.rows = nullptr;
    ASSERT_TRUE(RunSheet(letter));
    EXPECT_FALSE(bool(printer.jobs().last().preview.exportRows));
    QFile::remove(folder.templatePath(u("拿样清单(无单价)")));
    messages.clear();
    // Fails with the template-not-found message, which names the full path.
    EXPECT_FALSE(RunSheet(request(folder, "拿样清单(无单价)")));
    EXPECT_EQ(messages.texts(),
              QStringList{u("没有找") + folder.templatePath(u("拿样清单(无单价)"))});
    // The missing template adds no job: the two jobs are the sheet and the letter paper.
    EXPECT_EQ(printer.jobs().size(), 2);
}

} // namespace
