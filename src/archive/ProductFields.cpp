/*
 * Builds the catalogue of product fields once and answers how a given view shows one of them.
 * makeFields() lists each column with its kind, caption and per-view exceptions, and all() keeps
 * that list for the program's lifetime. find() looks a name up without regard to case through an
 * index built on first use. column() merges a field's defaults with the exception for the asked
 * view, and otherCaptions() compares those results across views. Pointers returned by find() point
 * into the static list and stay valid.
 */
#include "ProductFields.h"

#include <QHash>

namespace vorn::ProductFields {

namespace {

using Kind = ProductField::Kind;
using View = ProductView;
using Exception = ProductField::Exception;

// Prices are typed to two decimals; the table keeps four, which the lists show.
const char *const kPrice = "0.##";

// The order of this list is the order of all(), which the entry dialog follows; find() stores
// positions in it.
QList<ProductField> makeFields()
{
    // Builds one field with the struct's defaults for width, format and hidden; the caption is
    // read as UTF-8 and the name as Latin-1.
    auto f = [](const char *field, const char *caption, Kind kind = Kind::Text,
                std::initializer_list<Exception> exceptions = {}) {
        ProductField x;
        x.field = QString::fromLatin1(field);
        x.caption = QString::fromUtf8(caption);
        x.kind = kind;
        x.exceptions = exceptions;
        return x;
    };
    // Takes and returns a copy, so it can wrap f() or price() directly.
    auto hidden = [](ProductField x) {
        x.hidden = true;
        return x;
    };
    auto price = [](ProductField x) {
        x.format = QString::fromLatin1(kPrice);
        return x;
    };
    // An exception that only renames: hidden stays -1, so the field's own visibility holds, and
    // offered stays true.
    auto as = [](View view, const char *caption) {
        return Exception{view, QString::fromUtf8(caption)};
    };
    // The query view is for the counter: the prices per unit are not there to be shown.
    const Exception notOffered{View::Query, QString(), -1, false};
    // defnote3 uses a full exception instead of as(): it keeps its caption and sets hidden to 1,
    // so only the query view hides it. The two per-unit prices take notOffered, which leaves their
    // visibility as hidden() set it but keeps them out of the query view's column chooser.
    return {
        f("CYID", "", Kind::Key), // no window shows the key
        f("CYNo", "产品编号"),
        f("CYType", "类别", Kind::Category),
        f("DefStr2", "库位位置", Kind::Text, {as(View::Entry, "库位放置")}),
        f("CYName", "常规品名", Kind::Text,
          {as(View::Query, "常规名称"), as(View::SampleTaking, "中文名称")}),
        f("CYEName", "英文名称"),
        f("CYSpec", "坯布规格", Kind::Text, {as(View::SampleTaking, "规格")}),
        f("CYCF", "中文成分"),
        f("CYECF", "成分", Kind::Text, {as(View::SampleTaking, "英文成分")}),
        f("CYMF", "门幅", Kind::Width),
        f("CYKZ", "克重", Kind::Weight),
        f("CYColor", "中文颜色"),
        f("CYColorEng", "英文颜色"),
        f("CYHX", "花型"),
        hidden(f("CYPriceKg", "公斤价", Kind::Number, {notOffered})),
        hidden(f("CYPriceM", "米价", Kind::Derived, {notOffered})),
        f("PBMF", "坯布门幅", Kind::Width),
        f("PBKZ", "坯布克重", Kind::Weight),
        f("defstr1", "老编号"),
        f("defstr3", "密度", Kind::Text, {as(View::Query, "坯布密度")}),
        f("defstr4", "经纬捻度"),
        f("defstr5", "数量"),
        f("defnote3", "订单来源", Kind::Text, {{View::Query, QString(), 1}}),
        f("defnote4", "普通来源", Kind::Text, {as(View::Entry, "普通来源(工厂)")}),
        price(f("Price1", "缩率", Kind::Number)),
        price(f("Price6", "价格", Kind::Number)),
        price(f("Price2", "坯布费", Kind::Number)),
        price(f("Price3", "染费", Kind::Number)),
        price(f("Price4", "FOB运费+包装", Kind::Number)),
        price(f("Price5", "后加工费", Kind::Number, {as(View::Entry, "后加工费用")})),
        hidden(price(f("Price7", "报价", Kind::Number))),
        f("defstr6", "供应商编号"),
        f("defstr7", "供应商"),
        f("defstr8", "原料组成"),
        f("defnote5", "纱支"),
        f("DefStr9", "上机规格"),
        f("CYNote", "备注"),
        f("TPFlag", "图片上传", Kind::Kept),
        f("KCQty", "", Kind::Kept), // no window shows the stock total
        f("KCUnit", "单位", Kind::Kept),
        f("defnote1", "库存数量", Kind::Kept),
        hidden(f("defnote2", "库存位置", Kind::Kept)),
    };
}

// Returns the first exception naming the view, so a later one for the same view is never seen; the
// pointer is into the field's own list.
const Exception *exceptionFor(const ProductField &field, ProductView view)
{
    for (const Exception &e : field.exceptions)
        if (e.view == view)
            return &e;
    return nullptr;
}

} // namespace

const QList<ProductField> &all()
{
    // A function-local static is initialised once, on the first call, and that initialisation is
    // thread-safe from C++11 on.
    static const QList<ProductField> fields = makeFields();
    return fields;
}

const ProductField *find(QStringView field)
{
    // Maps lower-cased names to positions in all(); the lambda runs only once, on the first
    // find().
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        for (int i = 0; i < all().size(); ++i)
            h.insert(all()[i].field.toLower(), i);
        return h;
    }();
    // A name with no entry gives -1 and so a null result. For example, "cyno" and "CYNO" both find
    // CYNo.
    const int i = byName.value(field.toString().toLower(), -1);
    return i < 0 ? nullptr : &all()[i];
}

ProductColumn column(ProductView view, QStringView field)
{
    const ProductField *f = find(field);
    // Only debug builds stop here; a release build goes on to the fallback below.
    Q_ASSERT_X(f, "ProductFields::column", "not a field of the product");
    ProductColumn c;
    // For an unknown name the column carries the name as given and the struct's defaults: an empty
    // caption, width 80, shown and offered.
    if (!f) {
        c.field = field.toString();
        return c;
    }
    c.field = f->field;
    c.caption = f->caption;
    c.width = f->width;
    c.hidden = f->hidden;
    // The number picture reaches the entry view only; every other view leaves format empty.
    if (view == ProductView::Entry)
        c.format = f->format;
    // The exception's caption and visibility replace the field's only when they are set, but
    // offered is always taken from the exception, whose default is true.
    if (const Exception *e = exceptionFor(*f, view)) {
        if (!e->caption.isEmpty())
            c.caption = e->caption;
        if (e->hidden >= 0)
            c.hidden = e->hidden == 1;
        c.offered = e->offered;
    }
    return c;
}

QStringList otherCaptions(const ProductField &field, ProductView view)
{
    // For example, for CYName seen from Archive, the Query and SampleTaking captions come back,
    // while Entry gives the same caption as Archive and is dropped.
    const QString own = column(view, field.field).caption;
    QStringList out;
    for (View v : {View::Archive, View::Query, View::Entry, View::SampleTaking}) {
        const QString caption = column(v, field.field).caption;
        if (caption != own && !caption.isEmpty() && !out.contains(caption))
            out << caption;
    }
    return out;
}

} // namespace vorn::ProductFields

namespace vorn {

// Key, Category, Derived and Kept fall through to false, and so does any kind not listed as typed.
bool ProductField::isTyped() const
{
    switch (kind) {
    case Kind::Text:
    case Kind::Width:
    case Kind::Weight:
    case Kind::Number:
        return true;
    case Kind::Key:
    case Kind::Category:
    case Kind::Derived:
    case Kind::Kept:
        break;
    }
    return false;
}

} // namespace vorn
