/*
 * Extends Qt's print preview so that it shows either a PreparedReport or a PDF file opened later,
 * finds text in either and saves either as PDF. Whether m_pdf is set chooses the path taken by
 * pageCount, pageLayout, paintPage, findAll and savePdf. loadPdf switches that path and clears the
 * find state. The preview calls paint() whenever it refreshes, which draws every page and overlays
 * the hit in m_marked set by findNext. The report is held by reference and must outlive the
 * dialog.
 */
#include "ReportPreviewDialog.h"

#include "platform/ui/FileDialogs.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace vorn {

namespace {

// One point is 25.4 / 72 ≈ 0.353 mm; PDF positions come in points, while marks are kept in
// millimetres.
constexpr double MmPerPoint = 25.4 / 72.0;
// A page of an opened PDF is drawn from a picture of at most this many dots per inch: enough
// for the screen and for a label printer, a few megabytes a page.
constexpr double PdfPictureDpi = 300.0;

QString tellTitle()
{
    return QStringLiteral("提示");
}

} // namespace

ReportPreviewDialog::ReportPreviewDialog(const PreparedReport &report,
                                         const PreviewOptions &options, QWidget *parent)
    : QPrintPreviewDialog(parent), m_report(report), m_printer(printer())
{
    setObjectName(QStringLiteral("ReportPreview"));
    // 1200 dpi is the resolution Layout measures wrapped text at; full page puts the origin at the
    // paper's corner so the report's own margins apply.
    m_printer->setResolution(1200);
    m_printer->setFullPage(true);
    m_printer->setPageLayout(report.pageLayout());
    setWindowTitle(report.title());
    resize(1000, 760);
    // This is the preview widget inside the dialog; it may be missing, so each use checks for
    // null.
    m_view = findChild<QPrintPreviewWidget *>();
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { paint(p); });
    addActions(options);
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

void ReportPreviewDialog::addActions(const PreviewOptions &options)
{
    // Without the dialog's toolbar no actions are added.
    QToolBar *bar = findChild<QToolBar *>();
    if (!bar)
        return;
    bar->addSeparator();
    auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *action = bar->addAction(text);
        // Object names let a test or host find each action.
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("saveReport", QStringLiteral("保存"), &ReportPreviewDialog::saveClick);
    add("loadReport", QStringLiteral("打开"), &ReportPreviewDialog::loadClick);
    bar->addSeparator();
    m_findBox = new QLineEdit(bar);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setPlaceholderText(QStringLiteral("查找内容"));
    m_findBox->setMaximumWidth(160);
    bar->addWidget(m_findBox);
    connect(m_findBox, &QLineEdit::returnPressed, this, &ReportPreviewDialog::findClick);
    add("findText", QStringLiteral("查找"), &ReportPreviewDialog::findClick);
    if (options.exportRows) {
        bar->addSeparator();
        // The callback is copied into the action's handler.
        auto exportRows = options.exportRows;
        add("exportRows", QStringLiteral("导出Excel"), [this, exportRows] { exportRows(this); });
    }
}

int ReportPreviewDialog::pageCount() const
{
    return m_pdf ? m_pdf->pageCount() : m_report.pageCount();
}

int ReportPreviewDialog::currentPage() const
{
    // The widget counts pages from 1.
    return m_view ? m_view->currentPage() - 1 : 0;
}

QPageLayout ReportPreviewDialog::pageLayout(int page) const
{
    if (!m_pdf)
        return m_report.pageLayout();
    const QSizeF points = m_pdf->pagePointSize(page);
    const bool wide = points.width() > points.height();
    // A page wider than tall is given as its upright size turned to landscape: 842×595 pt becomes
    // a 595×842 pt page in Landscape, with no margins.
    const QSizeF upright = wide ? points.transposed() : points;
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

void ReportPreviewDialog::paintPage(QPainter &painter, int page, double dpi) const
{
    if (!m_pdf) {
        m_report.paintPage(painter, page, dpi);
        return;
    }
    const QSizeF points = m_pdf->pagePointSize(page);
    // The page is rendered at no more than 300 dpi and stretched to the device: at 1200 dpi a
    // 595×842 pt page becomes a 2479×3508 picture drawn into about 9917×14033 dots.
    const double pictureDpi = std::min(dpi, PdfPictureDpi);
    const QSize pixels((points * pictureDpi / 72.0).toSize());
    QImage picture = m_pdf->render(page, pixels);
    painter.drawImage(QRectF(QPointF(0, 0), points * dpi / 72.0), picture);
}

void ReportPreviewDialog::paint(QPrinter *printer)
{
    printer->setFullPage(true);
    // Each page's layout is set before its newPage(), since pages of an opened PDF may differ in
    // size.
    printer->setPageLayout(pageLayout(0));
    QPainter painter;
    if (!painter.begin(printer))
        return;
    // The mark of a found text belongs on the screen, not on paper: the preview records its
    // pages as pictures, a printer draws them.
    const bool onScreen = painter.paintEngine()->type() == QPaintEngine::Picture;
    const double dpi = printer->resolution();
    // Dots per millimetre, about 47.24 at 1200 dpi; a mark is widened by 0.5 mm all round, with a
    // 0.4 mm red line over a translucent yellow fill.
    const double k = dpi / 25.4;
    for (int p = 0; p < pageCount(); ++p) {
        if (p > 0) {
            printer->setPageLayout(pageLayout(p));
            printer->newPage();
        }
        paintPage(painter, p, dpi);
        if (onScreen && m_marked.page == p) {
            painter.save();
            painter.setPen(QPen(QColor(220, 0, 0), 0.4 * k));
            painter.setBrush(QColor(255, 230, 0, 110));
            for (const QRectF &r : std::as_const(m_marked.rects))
                painter.drawRect(QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k)
                                     .adjusted(-0.5 * k, -0.5 * k, 0.5 * k, 0.5 * k));
            painter.restore();
        }
    }
    painter.end();
}

QList<ReportPreviewDialog::Hit> ReportPreviewDialog::findAll(const QString &text) const
{
    QList<Hit> hits;
    // The text is trimmed, and an empty text finds nothing.
    const QString needle = text.trimmed();
    if (needle.isEmpty())
        return hits;
    for (int p = 0; p < pageCount(); ++p) {
        if (!m_pdf) {
            // A text item of the report is marked whole, once for each time it holds the text.
            for (const PreparedReport::Op &op : m_report.page(p).ops) {
                if (op.kind != PreparedReport::Op::Kind::Text)
                    continue;
                // Matches never overlap, since each search starts after the last match: "aa" in
                // "aaaa" gives two hits.
                for (qsizetype at = op.text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
                     at = op.text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
                    hits.append({p, {op.rect}});
            }
            continue;
        }
        const QString all = m_pdf->getAllText(p).text();
        for (qsizetype at = all.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = all.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
            // The selection's shapes come in points and are converted to one rectangle in
            // millimetres each.
            const QPdfSelection where = m_pdf->getSelectionAtIndex(p, int(at), int(needle.size()));
            Hit hit{p, {}};
            for (const QPolygonF &shape : where.bounds()) {
                const QRectF r = shape.boundingRect();
                hit.rects.append(QRectF(r.x() * MmPerPoint, r.y() * MmPerPoint,
                                        r.width() * MmPerPoint, r.height() * MmPerPoint));
            }
            hits.append(hit);
        }
    }
    return hits;
}

bool ReportPreviewDialog::findNext(const QString &text)
{
    const QList<Hit> hits = findAll(text);
    if (hits.isEmpty()) {
        // No hit clears the mark and refreshes the preview so that an old mark disappears;
        // m_lastFind is kept.
        m_marked = {};
        m_lastHit = -1;
        if (m_view)
            m_view->updatePreview();
        return false;
    }
    // Asking again for the same text moves to the next hit and wraps after the last: with 3 hits
    // and the last at 2, (2 + 1) % 3 = 0. A new text starts at the first hit. Hits are recomputed
    // on every call.
    m_lastHit = text == m_lastFind ? int((m_lastHit + 1) % hits.size()) : 0;
    m_lastFind = text;
    m_marked = hits.at(m_lastHit);
    if (m_view) {
        // updatePreview repaints so that paint() draws the new mark; setCurrentPage counts from 1.
        m_view->updatePreview();
        m_view->setCurrentPage(m_marked.page + 1);
    }
    return true;
}

void ReportPreviewDialog::findClick()
{
    const QString text = m_findBox->text().trimmed();
    if (text.isEmpty())
        return;
    if (!findNext(text))
        Messages::plain(tellTitle(), QStringLiteral("没有找到“%1”。").arg(text));
}

bool ReportPreviewDialog::savePdf(const QString &path, QString *error) const
{
    if (!m_pdf)
        return m_report.writePdf(path, error);
    // Saving onto the opened file itself does nothing, because removing the target first would
    // delete the source.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_pdfPath).absoluteFilePath())
        return true;
    // QFile::copy does not overwrite, so an existing target is removed first.
    QFile::remove(path);
    QFile source(m_pdfPath);
    if (source.copy(path))
        return true;
    if (error)
        *error = source.errorString();
    return false;
}

void ReportPreviewDialog::saveClick()
{
    const QString proposed =
        (m_report.title().isEmpty() ? QStringLiteral("报表") : m_report.title()) +
        QStringLiteral(".pdf");
    QString chosen = FileDialogs::saveFileName(this, QStringLiteral("保存"), proposed,
                                               QStringLiteral("PDF(*.pdf)|*.pdf"), true);
    if (chosen.isEmpty())
        return;
    // A name without a suffix gets ".pdf".
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".pdf");
    QString error;
    if (savePdf(chosen, &error))
        Messages::plain(tellTitle(), QStringLiteral("保存成功！"));
    else
        Messages::show(MsgIcon::Warning, tellTitle(), QStringLiteral("保存失败!"), MsgButtons::Ok,
                       error);
}

bool ReportPreviewDialog::loadPdf(const QString &path)
{
    // The file is loaded into a new document first, so a file that fails to load or has no pages
    // leaves the current view unchanged.
    auto pdf = std::make_unique<QPdfDocument>();
    if (pdf->load(path) != QPdfDocument::Error::None || pdf->pageCount() == 0)
        return false;
    m_pdf = std::move(pdf);
    m_pdfPath = path;
    // Hits of the earlier content do not apply to the new one.
    m_marked = {};
    m_lastFind.clear();
    m_lastHit = -1;
    setWindowTitle(QFileInfo(path).fileName());
    if (m_view) {
        m_view->updatePreview();
        m_view->setCurrentPage(1);
    }
    return true;
}

void ReportPreviewDialog::loadClick()
{
    const QStringList chosen = FileDialogs::openFileNames(this, QStringLiteral("打开"),
                                                          QStringLiteral("PDF(*.pdf)|*.pdf"));
    if (chosen.isEmpty())
        return;
    // Only the first chosen file is opened.
    if (!loadPdf(chosen.first()))
        Messages::warning(tellTitle(),
                          QStringLiteral("不能打开文件：") + QFileInfo(chosen.first()).fileName());
}

} // namespace vorn
