/*
 * Routes file and folder choices either to an installed FileDialogHandler or to QFileDialog's
 * static dialogs, turning the pipe filter form into Qt's ";;" form on the way. While a handler is
 * set, no dialog opens and the parent widget is not used.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorn::FileDialogs {

namespace {
// Not owned here; setHandler(nullptr) brings the real dialogs back.
FileDialogHandler *g_handler = nullptr;
}

QString toQtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in pairs and an odd last part is ignored. A label without "(" gets its
    // patterns appended: "Text|*.txt;*.csv" gives "Text (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!label.contains(QLatin1Char('(')))
            label += QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << label;
    }
    // A filter with no "|" pair is passed on unchanged.
    if (out.isEmpty() && !pipeFilter.isEmpty())
        out << pipeFilter;
    return out.join(QStringLiteral(";;"));
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &proposedName,
                     const QString &filter, bool confirmOverwrite)
{
    if (g_handler)
        return g_handler->saveFileName(caption, proposedName, filter, confirmOverwrite);
    QFileDialog::Options opts;
    if (!confirmOverwrite)
        opts |= QFileDialog::DontConfirmOverwrite;
    QString selected;
    QString name = QFileDialog::getSaveFileName(parent, caption, proposedName, toQtFilter(filter),
                                                &selected, opts);
    // The filter entry the user chose decides the suffix added to a bare name.
    return withTypeSuffix(name, selected);
}

QString withTypeSuffix(const QString &name, const QString &qtFilterEntry)
{
    // Only one "*.ext" in parentheses at the end matches; "(*.*)" fails since the extension may
    // hold no '*' or '.', and "(*.txt *.csv)" fails on the space.
    static const QRegularExpression single(QStringLiteral("^[^(]*\\(\\*(\\.[^*.;() ]+)\\)$"));
    const QRegularExpressionMatch m = single.match(qtFilterEntry.trimmed());
    if (name.isEmpty() || !m.hasMatch() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + m.captured(1);
}

QStringList openFileNames(QWidget *parent, const QString &caption, const QString &filter)
{
    if (g_handler)
        return g_handler->openFileNames(caption, filter);
    return QFileDialog::getOpenFileNames(parent, caption, QString(), toQtFilter(filter));
}

QString existingFolder(QWidget *parent, const QString &caption)
{
    if (g_handler)
        return g_handler->existingFolder(caption);
    return QFileDialog::getExistingDirectory(parent, caption);
}

void setHandler(FileDialogHandler *handler)
{
    g_handler = handler;
}

} // namespace vorn::FileDialogs
