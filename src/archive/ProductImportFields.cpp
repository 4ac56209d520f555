#include "ProductImportFields.h"

#include "ProductFields.h"

#include <QHash>

namespace vorn::ProductImportFields {

namespace {

// A header as it is compared: no blanks of any width, full-width letters and marks as ASCII,
// case folded.
QString key(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        out.append(c.toCaseFolded());
    }
    return out;
}

QList<ImportField> makeFields()
{
    // The typed fields under the entry dialog's captions, found also by the other windows'
    // captions, and the category, found by any word a user may head it with.
    QList<ImportField> out;
    for (const ProductField &f : ProductFields::all()) {
        if (f.kind == ProductField::Kind::Category) {
            out.append(
                {f.field,
                 f.caption,
                 ImportField::Kind::Category,
                 {QStringLiteral("类型"), QStringLiteral("产品类别"), QStringLiteral("类别名称"),
                  QStringLiteral("类别编号"), QStringLiteral("CPName"), QStringLiteral("CPID")}});
            continue;
        }
        if (!f.isTyped())
            continue;
        ImportField::Kind kind = ImportField::Kind::Text;
        if (f.kind == ProductField::Kind::Width)
            kind = ImportField::Kind::Width;
        else if (f.kind == ProductField::Kind::Weight)
            kind = ImportField::Kind::Weight;
        else if (f.kind == ProductField::Kind::Number)
            kind = ImportField::Kind::Number;
        out.append({f.field, ProductFields::column(ProductView::Entry, f.field).caption, kind,
                    ProductFields::otherCaptions(f, ProductView::Entry)});
    }
    return out;
}

} // namespace

const QList<ImportField> &all()
{
    static const QList<ImportField> fields = makeFields();
    return fields;
}

int match(const QString &header)
{
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> h;
        const QList<ImportField> &fields = all();
        for (int i = 0; i < fields.size(); ++i) {
            h.insert(key(fields[i].caption), i);
            h.insert(key(fields[i].field), i);
            for (const QString &a : fields[i].aliases)
                h.insert(key(a), i);
        }
        return h;
    }();
    const QString k = key(header);
    return k.isEmpty() ? -1 : byKey.value(k, -1);
}

int indexOf(const QString &field)
{
    const QList<ImportField> &fields = all();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace vorn::ProductImportFields
