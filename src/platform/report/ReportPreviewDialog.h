#pragma once

#include "PreparedReport.h"
#include "ReportPrinting.h"

#include <QList>
#include <QPrintPreviewDialog>
#include <QRectF>
#include <memory>

class QLineEdit;
class QPdfDocument;
class QPrintPreviewWidget;
class QPrinter;

namespace vorn {

// The preview of a report: Qt's print preview (zoom, pages, page set-up, print) with what a
// report preview of this module offers besides: 保存 (the report as a PDF file, the form that
// is mailed to a customer), 打开 (a PDF saved that way, shown in the same preview), 查找 (a
// text on any page: the page is shown and the text marked) and, where the caller offers it,
// 导出Excel (the report's rows to .xls or .xlsx).
class ReportPreviewDialog : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    struct Hit
    {
        int page = 0;        // from 0
        QList<QRectF> rects; // millimetres from the page's top left
    };

    ReportPreviewDialog(const PreparedReport &report, const PreviewOptions &options,
                        QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    // The toolbar's actions, public so that a test or a host can drive the preview.
    Q_INVOKABLE void saveClick();
    Q_INVOKABLE void loadClick();
    Q_INVOKABLE void findClick();

    // Writes what the preview shows into a PDF file: the report's pages, or the file that was
    // opened. False with error when it could not be written.
    bool savePdf(const QString &path, QString *error = nullptr) const;
    // Shows a PDF file in place of the report; false when it is no PDF that can be read.
    bool loadPdf(const QString &path);
    // The next place after the one marked where `text` stands (case ignored), from the first
    // page after the last; the page is shown and the text marked. False when it stands nowhere.
    bool findNext(const QString &text);

    int pageCount() const;
    int currentPage() const; // from 0
    bool showsLoadedPdf() const { return m_pdf != nullptr; }
    const QList<QRectF> &marks() const { return m_marked.rects; }
    QLineEdit *findBox() const { return m_findBox; }
    QPrintPreviewWidget *previewWidget() const { return m_view; }
    // Every place where `text` stands, in page order.
    QList<Hit> findAll(const QString &text) const;

private:
    void addActions(const PreviewOptions &options);
    void paint(QPrinter *printer);
    QPageLayout pageLayout(int page) const;
    void paintPage(QPainter &painter, int page, double dpi) const;

    const PreparedReport &m_report;
    std::unique_ptr<QPdfDocument> m_pdf;
    QString m_pdfPath;
    QPrinter *m_printer;
    QPrintPreviewWidget *m_view = nullptr;
    QLineEdit *m_findBox = nullptr;
    QString m_lastFind;
    int m_lastHit = -1; // index in findAll(m_lastFind) of the place marked
    Hit m_marked;
};

} // namespace vorn
