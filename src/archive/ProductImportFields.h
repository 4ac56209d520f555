#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vorn {

// The product fields a spreadsheet can fill, in the entry dialog's order, and how a column's
// header text finds its field.
struct ImportField
{
    enum class Kind {
        Text,     // kept as typed, trimmed
        Width,    // a bare number gets "CM" (or the inch mark), as the entry dialog adds it
        Weight,   // a bare number gets "g/㎡"
        Number,   // read as the entry dialog reads a price; empty gives 0
        Category, // a category's name, its code, or a path of names ("棉布/府绸")
    };
    QString field;   // the column of CP_YDang (CYType for the category)
    QString caption; // the entry dialog's caption
    Kind kind = Kind::Text;
    QStringList aliases; // other captions the windows show for it

    bool isCategory() const { return kind == Kind::Category; }
};

namespace ProductImportFields {

const QList<ImportField> &all();
// The field a header stands for: its caption, one of its other captions or its field name,
// without regard to case, blanks or full-width forms; -1 when none.
int match(const QString &header);
// The index of a field by name (case ignored); -1 when none.
int indexOf(const QString &field);

} // namespace ProductImportFields

} // namespace vorn
