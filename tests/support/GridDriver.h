#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QDialog;

namespace vorn {
class DataGrid;
}

namespace vorn::test {

// Types into a cell through its editor and commits it, as a user leaving the cell does. The
// column is named by component or field name; a hidden column is shown first.
void typeIntoCell(DataGrid *grid, int row, const QString &column, const QString &text);

// Types into a cell key by key, as a person does: ASCII characters as key presses (an editor's
// key filter sees each), others as an input method delivers them (a commit of the character).
// The cell's editor is emptied first and the edit committed as leaving the cell does.
void keyIntoCell(DataGrid *grid, int row, const QString &column, const QString &text);

// Picks a date in a date cell through its editor and commits it; a null date blanks the cell
// as Ctrl+Delete in the editor does.
void pickDateInCell(DataGrid *grid, int row, const QString &column, const QDate &date);

// A real mouse click on a cell.
void clickCell(DataGrid *grid, int row, const QString &column);

// Runs `answer` on the next modal dialog as soon as it is shown (the test's stand-in for the
// person in front of it). The dialog must be closed by `answer`.
void whenModalShown(std::function<void(QDialog *)> answer);

} // namespace vorn::test
