/*
 * Drives DataGrid cells as a user would, for GUI tests. Each cell helper looks the column up by
 * name, takes its view index, makes it current, and either opens the editor or clicks it; the
 * editing helpers end with postEdit to commit. typeIntoCell sets the text at once, keyIntoCell
 * types it key by key, and pickDateInCell works through the QDateEdit. whenModalShown is called
 * before the action that opens a dialog, and answers the dialog once it appears. Problems are
 * reported as gtest failures; an ASSERT in these void helpers returns early.
 */
#include "GridDriver.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vorn::test {

namespace {

// Opens the line editor of a cell; null (with a test failure) when there is none.
QLineEdit *openLineEditor(DataGrid *grid, int row, const QString &column)
{
    GridColumn *col = grid->column(column);
    EXPECT_NE(col, nullptr) << column.toStdString();
    if (!col)
        return nullptr;
    // The column is shown before its index is taken, so a hidden column can still be edited;
    // nothing here hides it again.
    col->setVisible(true);
    const QModelIndex idx = grid->viewIndex(row, col);
    EXPECT_TRUE(idx.isValid());
    // Editors closed before are deleted later; they must not be taken for the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid->view()->setCurrentIndex(idx);
    grid->view()->edit(idx);
    QLineEdit *editor = nullptr;
    // When several line editors are visible, the last one found is taken.
    for (auto *e : grid->view()->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    EXPECT_NE(editor, nullptr) << "no editor for " << column.toStdString();
    return editor;
}

} // namespace

void typeIntoCell(DataGrid *grid, int row, const QString &column, const QString &text)
{
    QLineEdit *editor = openLineEditor(grid, row, column);
    if (!editor)
        return;
    editor->setText(text);
    grid->postEdit();
}

void keyIntoCell(DataGrid *grid, int row, const QString &column, const QString &text)
{
    QLineEdit *editor = openLineEditor(grid, row, column);
    if (!editor)
        return;
    // The old text is removed with a real Delete key press, so the editor's key handling sees the
    // change.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    for (const QChar c : text) {
        // ASCII characters are sent as key clicks. Other characters have no key to click, so each
        // is delivered as an input-method commit of that one character.
        if (c.unicode() < 128) {
            QTest::keyClick(editor, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(editor, &commit);
        }
    }
    grid->postEdit();
}

void pickDateInCell(DataGrid *grid, int row, const QString &column, const QDate &date)
{
    GridColumn *col = grid->column(column);
    ASSERT_NE(col, nullptr) << column.toStdString();
    const QModelIndex idx = grid->viewIndex(row, col);
    ASSERT_TRUE(idx.isValid());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid->view()->setCurrentIndex(idx);
    grid->view()->edit(idx);
    // The date editor is taken from the index's widget rather than by searching the viewport's
    // children.
    auto *editor = qobject_cast<QDateEdit *>(grid->view()->indexWidget(idx));
    ASSERT_NE(editor, nullptr) << "no date editor for " << column.toStdString();
    // An invalid date means no date is picked; Ctrl+Delete is sent to the editor instead.
    if (date.isValid())
        editor->setDate(date);
    else
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    grid->postEdit();
}

void clickCell(DataGrid *grid, int row, const QString &column)
{
    GridColumn *col = grid->column(column);
    ASSERT_NE(col, nullptr) << column.toStdString();
    const QModelIndex idx = grid->viewIndex(row, col);
    ASSERT_TRUE(idx.isValid());
    // Scrolling first puts the cell's rectangle inside the viewport, so the click lands on that
    // cell.
    grid->view()->scrollTo(idx);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      grid->view()->visualRect(idx).center());
}

void whenModalShown(std::function<void(QDialog *)> answer)
{
    // The timer has no parent and deletes itself after answering. If no modal dialog ever becomes
    // visible, it keeps polling every 10 ms.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before answer runs, so a dialog is answered at most once, even if answer takes
        // long or runs a nested event loop.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

} // namespace vorn::test
