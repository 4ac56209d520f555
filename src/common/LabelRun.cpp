#include "LabelRun.h"

#include "QrPicture.h"
#include "WorkingDataset.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPrinting.h"
#include "platform/ui/Messages.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <optional>

namespace vorn {

namespace {

void tell(const QString &text)
{
    Messages::plain(QStringLiteral("提示"), text);
}

// Resumes the dataset's display however the run ends.
class DisplayPause
{
public:
    explicit DisplayPause(WorkingDataset *set) : m_set(set) { m_set->beginUpdate(); }
    ~DisplayPause() { resume(); }
    void resume()
    {
        if (m_set) {
            m_set->endUpdate();
            m_set = nullptr;
        }
    }

private:
    WorkingDataset *m_set;
};

} // namespace

QString ReportTemplatePath(const QString &programFolder, const QString &name)
{
    return programFolder + QStringLiteral("/Report/") + name + QStringLiteral(".rmf");
}

LabelRunResult RunLabels(const LabelRunParts &parts, const LabelRunOptions &options)
{
    LabelRunResult result;
    WorkingDataset *rows = parts.rows;
    if (options.focusScanBox && parts.scanBox)
        parts.scanBox->setFocus();
    if (!rows || rows->isEmpty())
        return result;
    const QString name = parts.templateName.trimmed();
    if (name.isEmpty()) {
        tell(QStringLiteral("样品标签不能为空!"));
        return result;
    }
    int copies = 1;
    if (parts.copies) {
        const QString text = parts.copies->text().trimmed();
        if (!text.isEmpty()) {
            bool ok = false;
            copies = text.toInt(&ok);
            if (!ok) {
                tell(QStringLiteral("份数录入错误!"));
                return result;
            }
        }
    }
    const QString templatePath = ReportTemplatePath(parts.programFolder, name);
    auto missingTemplate = [&] {
        if (QFileInfo::exists(templatePath))
            return false;
        tell(QStringLiteral("没有找") + templatePath);
        return true;
    };
    if (options.templateFirst && missingTemplate())
        return result;

    std::unique_ptr<PdfReportWriter> pdf;
    if (options.output == LabelRunOptions::Output::Pdf)
        pdf = std::make_unique<PdfReportWriter>(options.pdfPath);
    QrPicture qr(parts.programFolder);
    // One label: the template read afresh, laid over the row under the cursor, handed on.
    // False stops the run (a message has been shown).
    auto label = [&]() -> bool {
        if (missingTemplate())
            return false;
        std::optional<Report> report;
        try {
            report.emplace(Report::load(templatePath));
        } catch (const ReportError &e) {
            Messages::warning(QStringLiteral("提示"), e.message());
            return false;
        }
        report->setVariable(QStringLiteral("QRBARCODE"), qr.picturePath());
        const PreparedReport pages =
            report->prepare(DataSetSource(*rows, DataSetSource::Rows::Current));
        switch (options.output) {
        case LabelRunOptions::Output::Print:
        case LabelRunOptions::Output::PrintWithDialog:
            // No printer, or the print dialog cancelled: the rest of the run is not wanted.
            if (!ReportPrinting::print(pages,
                                       options.output == LabelRunOptions::Output::PrintWithDialog))
                return false;
            break;
        case LabelRunOptions::Output::Preview:
            ReportPrinting::preview(pages);
            break;
        case LabelRunOptions::Output::Pdf:
            if (!pdf->add(pages)) {
                Messages::warning(QStringLiteral("提示"), pdf->error());
                return false;
            }
            break;
        }
        ++result.labels;
        return true;
    };
    auto picture = [&](const QString &key) -> bool {
        if (!qr.make(key)) {
            Messages::error(QStringLiteral("提示信息"), QStringLiteral("条形码生成失败！"));
            return false;
        }
        ++result.pictures;
        return true;
    };

    if (options.rows == LabelRunOptions::Rows::Focused) {
        if (!picture(rows->fieldText(u"CYID").trimmed()) || !label())
            return result;
        result.completed = pdf ? pdf->finish() : true;
        return result;
    }

    DisplayPause pause(rows);
    const int selCol = rows->fieldIndex(u"Ssel");
    QString lastKey;
    const int count = rows->recordCount();
    for (int row = 0; row < count; ++row) {
        rows->setRecNo(row);
        if (selCol < 0 || !rows->value(row, selCol).toBool())
            continue;
        const QString key = rows->fieldText(u"CYID").trimmed();
        // On a failure the grid stays on the row that failed.
        if (!picture(key))
            return result;
        for (int c = 0; c < copies; ++c)
            if (!label())
                return result;
        lastKey = key;
    }
    pause.resume();
    if (pdf && !pdf->finish())
        Messages::warning(QStringLiteral("提示"), pdf->error());
    if (options.reposition) {
        // With no ticked row nothing matches and the grid stays on the last row.
        if (lastKey.isEmpty() || !rows->locate(u"CYID", lastKey))
            rows->last();
        if (parts.copies)
            parts.copies->setText(QStringLiteral("1"));
    }
    result.completed = true;
    return result;
}

LabelRunResult PreviewFocusedLabel(WorkingDataset *rows, const QString &programFolder)
{
    LabelRunParts parts;
    parts.rows = rows;
    parts.programFolder = programFolder;
    parts.templateName = QStringLiteral("样品标签");
    LabelRunOptions o;
    o.rows = LabelRunOptions::Rows::Focused;
    o.output = LabelRunOptions::Output::Preview;
    o.focusScanBox = false;
    o.templateFirst = true;
    o.reposition = false;
    return RunLabels(parts, o);
}

} // namespace vorn
