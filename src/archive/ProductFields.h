#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vorn {

// The windows that show the fields of a product. Each picks the fields it shows, in its own
// order under its own column names, and takes how to show them from the catalogue.
enum class ProductView {
    Archive,      // the list of the archive window
    Query,        // the list of the archive's query view
    Entry,        // the product entry dialog, where the fields are typed
    SampleTaking, // the sample-taking list and entry, which show what a customer took
};

// One field of a product, a column of CP_YDang.
struct ProductField
{
    enum class Kind {
        Key,      // the product's key, made when it is first saved
        Category, // the key of its category
        Text,     // typed, kept as typed
        Width,    // typed; a bare number gets "CM" or the inch mark
        Weight,   // typed; a bare number gets "g/㎡"
        Number,   // typed as a number (a price)
        Derived,  // worked out from other fields (the price per metre)
        Kept,     // kept by pictures, stock or other programs; never typed into a product
    };
    // Where a view shows the field otherwise than the others, on purpose: the captions of the
    // windows differ since their first version and users know them by those words.
    struct Exception
    {
        ProductView view;
        QString caption; // empty: the field's own
        int hidden = -1; // -1: as the field; 0 shown, 1 hidden
        bool offered = true;
    };

    QString field;   // as the schema spells it; the windows match names without regard to case
    QString caption; // what the windows call it unless an exception says otherwise
    Kind kind = Kind::Text;
    int width = 80;      // the default width of its grid column, before a saved layout
    QString format;      // the picture of a number where it is typed; the lists show it as stored
    bool hidden = false; // not shown until the user shows it
    QList<Exception> exceptions;

    // Typed by a user: in the entry dialog, or brought in from a spreadsheet.
    bool isTyped() const;
};

// How one view shows one field.
struct ProductColumn
{
    QString field;
    QString caption;
    int width = 80;
    QString format;
    bool hidden = false;
    bool offered = true; // offered in the column chooser
};

namespace ProductFields {

// Every column of CP_YDang, in the order of the entry dialog, then the ones it does not show.
const QList<ProductField> &all();
// The field by name, without regard to case; null when the product has no such column.
const ProductField *find(QStringView field);
// How a view shows a field of the catalogue; the field must be one of all().
ProductColumn column(ProductView view, QStringView field);
// The captions the other views give a field than `view` does, each once.
QStringList otherCaptions(const ProductField &field, ProductView view);

} // namespace ProductFields

} // namespace vorn
