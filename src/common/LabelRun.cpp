#include "LabelRun.h"

#include "platform/ini/ModuleFolders.h"

#include "QrPicture.h"
#include "WorkingDataset.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPrinting.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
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

// The progress of a long run with its 取消: shown once the run has taken a moment and more
// labels remain, over the window the run belongs to, which takes no input meanwhile.
class RunProgress
{
public:
    RunProgress(QWidget *near, qint64 total, LabelRunOptions::Output output, int showAfterMs)
        : m_total(total)
    {
        if (total < 2 || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        switch (output) {
        case LabelRunOptions::Output::Print:
        case LabelRunOptions::Output::PrintWithDialog:
            m_what = QStringLiteral("正在打印标签");
            break;
        case LabelRunOptions::Output::Preview:
            m_what = QStringLiteral("正在准备标签预览");
            break;
        case LabelRunOptions::Output::Pdf:
            m_what = QStringLiteral("正在生成标签");
            break;
        }
        m_dialog = new QProgressDialog(near ? near->window() : QApplication::activeWindow());
        m_dialog->setObjectName(QStringLiteral("LabelProgress"));
        m_dialog->setWindowTitle(QStringLiteral("提示"));
        m_dialog->setCancelButtonText(QStringLiteral("取消"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(showAfterMs);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        // The dialog works in thousandths, so that any number of labels fits its range.
        m_dialog->setRange(0, 1000);
        m_dialog->setLabelText(text(0));
        m_dialog->setValue(0); // the clock of "a moment" starts here
    }
    ~RunProgress() { close(); }

    // False once 取消 has been pressed.
    bool step(qint64 done)
    {
        if (!m_dialog)
            return true;
        if (m_dialog->isVisible())
            m_dialog->setLabelText(text(done));
        m_dialog->setValue(int(std::min<qint64>(999, done * 1000 / m_total)));
        return !m_dialog->wasCanceled();
    }
    void close()
    {
        if (m_dialog) {
            m_dialog->hide();
            m_dialog->deleteLater();
            m_dialog = nullptr;
        }
    }

private:
    QString text(qint64 done) const
    {
        return QStringLiteral("%1：%2 / %3").arg(m_what).arg(done).arg(m_total);
    }

    qint64 m_total;
    QString m_what;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace

QString ReportTemplatePath(const QString &programFolder, const QString &name)
{
    const QString fileName = name + QStringLiteral(".rmf");
    if (programFolder.isEmpty())
        return folders::shippedFile(QStringLiteral("Report"), fileName);
    return programFolder + QStringLiteral("/Report/") + fileName;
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

    const bool focused = options.rows == LabelRunOptions::Rows::Focused;
    const int selCol = rows->fieldIndex(u"Ssel");
    auto ticked = [&](int row) { return selCol >= 0 && rows->value(row, selCol).toBool(); };
    qint64 tickedRows = 0;
    if (focused) {
        tickedRows = 1;
        copies = 1;
    } else {
        for (int row = 0; row < rows->recordCount(); ++row)
            tickedRows += ticked(row) ? 1 : 0;
    }
    const qint64 total = tickedRows * std::max(copies, 0);
    // A file needs no question: nothing is printed and no window opens per label.
    if (options.output != LabelRunOptions::Output::Pdf && total > LabelRunAskAbove &&
        Messages::question(QStringLiteral("提示"),
                           QStringLiteral("共 %1 张标签（%2 个样品，每个 %3 份），确定要继续吗？")
                               .arg(total)
                               .arg(tickedRows)
                               .arg(copies)) != MsgAnswer::Yes)
        return result;

    std::unique_ptr<PdfReportWriter> pdf;
    if (options.output == LabelRunOptions::Output::Pdf)
        pdf = std::make_unique<PdfReportWriter>(options.pdfPath);
    PreparedReport preview; // every label of a preview run, shown once at the end
    RunProgress progress(parts.scanBox, total, options.output, options.progressAfterMs);
    QrPicture qr(parts.programFolder);
    // The label of the row under the cursor: the template read afresh and laid over the row.
    // Empty when the run must stop (a message has been shown).
    auto prepare = [&]() -> std::optional<PreparedReport> {
        if (missingTemplate())
            return std::nullopt;
        std::optional<Report> report;
        try {
            report.emplace(Report::load(templatePath));
        } catch (const ReportError &e) {
            Messages::warning(QStringLiteral("提示"), e.message());
            return std::nullopt;
        }
        report->setVariable(QStringLiteral("QRBARCODE"), qr.picturePath());
        return report->prepare(DataSetSource(*rows, DataSetSource::Rows::Current));
    };
    // One copy handed on. False stops the run.
    auto handOn = [&](const PreparedReport &pages) -> bool {
        switch (options.output) {
        case LabelRunOptions::Output::Print:
        case LabelRunOptions::Output::PrintWithDialog:
            switch (ReportPrinting::print(pages, options.output ==
                                                     LabelRunOptions::Output::PrintWithDialog)) {
            case PrintOutcome::Printed:
                break;
            case PrintOutcome::Cancelled: // the rest of the run is not wanted
                result.cancelled = true;
                return false;
            case PrintOutcome::NoPrinter: // said already
                return false;
            case PrintOutcome::Failed: {
                // What went through is on paper: the user needs to know where to go on from.
                QString text = ReportPrinting::failedText();
                if (result.labels > 0)
                    text += QStringLiteral("已打印 %1 张标签。").arg(result.labels);
                Messages::warning(QStringLiteral("提示"), text);
                return false;
            }
            }
            break;
        case LabelRunOptions::Output::Preview:
            preview.appendPages(pages);
            break;
        case LabelRunOptions::Output::Pdf:
            if (!pdf->add(pages)) {
                Messages::warning(QStringLiteral("提示"), pdf->error());
                return false;
            }
            break;
        }
        ++result.labels;
        if (!progress.step(result.labels)) {
            result.cancelled = true;
            return false;
        }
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
    // The row under the cursor, every copy; false stops the run.
    auto labelRow = [&]() -> bool {
        if (!picture(rows->fieldText(u"CYID").trimmed()))
            return false;
        if (copies <= 0)
            return true;
        const std::optional<PreparedReport> pages = prepare();
        if (!pages)
            return false;
        for (int c = 0; c < copies; ++c)
            if (!handOn(*pages))
                return false;
        return true;
    };

    if (focused) {
        if (!labelRow())
            return result;
    } else {
        DisplayPause pause(rows);
        QString lastKey;
        const int count = rows->recordCount();
        for (int row = 0; row < count; ++row) {
            rows->setRecNo(row);
            if (!ticked(row))
                continue;
            // On a failure or a cancel the grid stays on the row where the run stopped.
            if (!labelRow())
                return result;
            lastKey = rows->fieldText(u"CYID").trimmed();
        }
        pause.resume();
        if (options.reposition) {
            // With no ticked row nothing matches and the grid stays on the last row.
            if (lastKey.isEmpty() || !rows->locate(u"CYID", lastKey))
                rows->last();
            if (parts.copies)
                parts.copies->setText(QStringLiteral("1"));
        }
    }
    progress.close();
    if (options.output == LabelRunOptions::Output::Preview && preview.pageCount() > 0)
        ReportPrinting::preview(preview);
    if (pdf && !pdf->finish()) {
        Messages::warning(QStringLiteral("提示"), pdf->error());
        return result;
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
