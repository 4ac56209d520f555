// The report side as a user runs it, one case per process, for bench/report/run.sh:
//   bench_report labels LABELS.csv TEMPLATE.rmf LIBRARY.so OUT.pdf
//       every row of the CSV ticked and labelled through the label run into one PDF: per
//       label the QR picture made by the QR library, the template read, laid out, drawn
//   bench_report sheet SHEET.csv OUT.pdf
//       the 200-line sample-taking sheet (Report/拿样清单.rmf) over the rows of the CSV
//   bench_report qr KEYS.txt LIBRARY.so OUTDIR
//       one QR picture per key through Make, the library loaded by file name as the run does;
//       prints the milliseconds of the loop
// Exit status 1 on any failure.
#include "common/LabelRun.h"
#include "common/QrPicture.h"
#include "common/ReportSheet.h"
#include "common/WorkingDataset.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using namespace vorn;

namespace {

// Any message during a benchmark is a failure: printed, and the run ends badly.
class FailOnMessage : public MessageHandler
{
public:
    MsgAnswer show(const MessageRecord &m) override
    {
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
        failed = true;
        return MsgAnswer::Ok;
    }
    bool failed = false;
};

QList<QStringList> readCsv(const QString &path, QStringList &header)
{
    QFile f(path);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&f);
    header = in.readLine().split(u',');
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            rows << line.split(u','); // the peers' data has no commas inside values
    }
    return rows;
}

void fill(WorkingDataset &set, const QStringList &header, const QList<QStringList> &rows,
          const QList<std::pair<QString, QVariant>> &extra = {})
{
    FieldList fields;
    for (const QString &h : header)
        fields.append({h, FieldType::String, 100});
    for (const auto &[name, value] : extra)
        fields.append({name,
                       value.typeId() == QMetaType::Double ? FieldType::Number : FieldType::String,
                       100});
    set.defineFrom(fields);
    for (const QStringList &r : rows) {
        set.append();
        for (int c = 0; c < header.size() && c < r.size(); ++c)
            set.setValue(set.recNo(), c, r[c]);
        for (const auto &[name, value] : extra)
            set.setFieldValue(name, value);
        set.setFieldValue(u"Ssel", true);
        set.post();
    }
    set.first();
}

int labels(const QStringList &args)
{
    QStringList header;
    const QList<QStringList> rows = readCsv(args[0], header);
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Report"));
    if (!QFile::copy(args[1], folder.path() + QStringLiteral("/Report/label.rmf")) ||
        !QFile::copy(args[2], folder.path() + QStringLiteral("/libMakeQRBarcode.so")))
        return 1;
    WorkingDataset set;
    fill(set, header, rows);
    LabelRunParts parts;
    parts.rows = &set;
    parts.programFolder = folder.path();
    parts.templateName = QStringLiteral("label");
    LabelRunOptions options;
    options.output = LabelRunOptions::Output::Pdf;
    options.pdfPath = args[3];
    const LabelRunResult r = RunLabels(parts, options);
    return r.completed && r.labels == rows.size() ? 0 : 1;
}

int sheet(const QStringList &args)
{
    QStringList header;
    QList<QStringList> rows = readCsv(args[0], header);
    // The sheet's columns: the prices in yuan and dollars as numbers.
    const int price = int(header.indexOf(QStringLiteral("CYPriceM")));
    header[price] = QStringLiteral("RMBPrice");
    WorkingDataset set;
    FieldList fields;
    for (const QString &h : header)
        fields.append({h, h == u"RMBPrice" ? FieldType::Number : FieldType::String, 100});
    for (const char *f : {"USDPrice"})
        fields.append({QString::fromLatin1(f), FieldType::Number, 0});
    for (const char *f : {"CKNO", "KHName", "CKYwy", "CKNote"})
        fields.append({QString::fromLatin1(f), FieldType::String, 100});
    fields.append({QStringLiteral("CKDate"), FieldType::Date, 0});
    set.defineFrom(fields);
    for (const QStringList &r : rows) {
        set.append();
        for (int c = 0; c < header.size(); ++c)
            set.setFieldValue(header[c], c == price ? QVariant(r[c].toDouble()) : QVariant(r[c]));
        set.setFieldValue(u"USDPrice", r[price].toDouble() / 7.10);
        set.setFieldValue(u"CKNO", QStringLiteral("CK2412130001"));
        set.setFieldValue(u"KHName", QString::fromUtf8("杭州锦绣服饰有限公司"));
        set.setFieldValue(u"CKYwy", QString::fromUtf8("张伟"));
        set.setFieldValue(u"CKDate", QDate(2024, 12, 13));
        set.post();
    }
    SheetRequest request;
    request.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin");
    request.templateName = QString::fromUtf8("拿样清单");
    request.rows = &set;
    request.variables = {{QStringLiteral("printer"), QString::fromUtf8("李娜")}};
    request.output = SheetRequest::Output::Pdf;
    request.pdfPath = args[1];
    return RunSheet(request) ? 0 : 1;
}

int qr(const QStringList &args)
{
    QFile f(args[0]);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    const QStringList keys = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QTemporaryDir folder;
    if (!QFile::copy(args[1], folder.path() + QStringLiteral("/libMakeQRBarcode.so")))
        return 1;
    QrPicture maker(folder.path());
    QDir().mkpath(args[2]);
    QElapsedTimer timer;
    timer.start();
    for (const QString &key : keys) {
        if (!maker.make(key.trimmed()))
            return 1;
        // Kept under the key's name, as the peer keeps its pictures, to be compared.
        if (!QFile::rename(maker.picturePath(),
                           args[2] + QStringLiteral("/") + key.trimmed() + QStringLiteral(".bmp")))
            return 1;
    }
    // The loop alone, without starting the process.
    std::printf("%.3f\n", timer.nsecsElapsed() / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FailOnMessage messages;
    Messages::setHandler(&messages);
    const QStringList args = app.arguments().mid(2);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int rc = 2;
    if (what == u"labels" && args.size() == 4)
        rc = labels(args);
    else if (what == u"sheet" && args.size() == 2)
        rc = sheet(args);
    else if (what == u"qr" && args.size() == 3)
        rc = qr(args);
    else
        std::fprintf(stderr, "usage: see the head of BenchReport.cpp\n");
    Messages::setHandler(nullptr);
    return messages.failed ? 1 : rc;
}
