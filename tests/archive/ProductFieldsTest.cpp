// The catalogue of product fields against the product table of each engine, and what the
// import finds by the captions the windows give the fields.
#include "archive/ProductFields.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "archive/ProductImportFields.h"
#include "platform/db/Query.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

const ProductView kViews[] = {ProductView::Archive, ProductView::Query, ProductView::Entry,
                              ProductView::SampleTaking};

class ProductFieldsTest : public DatabaseTest
{
};

// One entry per column of the table as the engine made it: a column added to the schema and
// not to the catalogue (or the reverse) is found here.
TEST_P(ProductFieldsTest, OneEntryPerColumnOfTheProductTable)
{
    Query q(&connection());
    q.setSql(QStringLiteral("select * from CP_YDang where 1=0"));
    q.open();
    QStringList table;
    for (const FieldDef &f : q.fields())
        table << f.name.toLower();

    QStringList catalogue;
    for (const ProductField &f : ProductFields::all())
        catalogue << f.field.toLower();
    EXPECT_EQ(QSet<QString>(catalogue.cbegin(), catalogue.cend()).size(), catalogue.size())
        << "a field stands twice";
    table.sort();
    catalogue.sort();
    EXPECT_EQ(catalogue, table);
}

VORN_ON_EVERY_ENGINE(ProductFieldsTest);

// Within one window no two fields share a caption, or a user could not tell them apart and
// an import could not map them.
TEST(ProductFieldsCatalogue, EveryViewCaptionsItsFieldsApart)
{
    for (ProductView view : kViews) {
        QHash<QString, QString> fieldOf;
        for (const ProductField &f : ProductFields::all()) {
            const QString caption = ProductFields::column(view, f.field).caption;
            if (caption.isEmpty())
                continue;
            EXPECT_FALSE(fieldOf.contains(caption))
                << caption.toStdString() << ": " << fieldOf.value(caption).toStdString() << " and "
                << f.field.toStdString();
            fieldOf.insert(caption, f.field);
        }
    }
}

// The windows differ on purpose in these captions; each view takes its own, the others the
// field's.
TEST(ProductFieldsCatalogue, AViewTakesItsOwnCaptionWhereItDiffers)
{
    struct Case
    {
        const char *field;
        const char *archive, *query, *entry, *sampleTaking;
    } cases[] = {
        {"defstr3", "密度", "坯布密度", "密度", "密度"},
        {"Price5", "后加工费", "后加工费", "后加工费用", "后加工费"},
        {"CYName", "常规品名", "常规名称", "常规品名", "中文名称"},
        {"DefStr2", "库位位置", "库位位置", "库位放置", "库位位置"},
        {"defnote4", "普通来源", "普通来源", "普通来源(工厂)", "普通来源"},
        {"CYECF", "成分", "成分", "成分", "英文成分"},
        {"CYSpec", "坯布规格", "坯布规格", "坯布规格", "规格"},
        {"CYNo", "产品编号", "产品编号", "产品编号", "产品编号"},
    };
    for (const Case &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        const char *expected[] = {c.archive, c.query, c.entry, c.sampleTaking};
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(ProductFields::column(kViews[v], field).caption,
                      QString::fromUtf8(expected[v]))
                << c.field << " in view " << v;
    }
    // Names are matched as the windows match them, without regard to case.
    EXPECT_EQ(ProductFields::column(ProductView::Query, u"DEFSTR3").caption,
              QString::fromUtf8("坯布密度"));
    EXPECT_EQ(ProductFields::find(u"CPName"), nullptr);
}

// A spreadsheet exported from any window comes back: every caption a window gives a typed
// field finds that field, and only typed fields and the category are offered.
TEST(ProductFieldsCatalogue, TheImportFindsATypedFieldByTheCaptionOfEveryWindow)
{
    for (const ProductField &f : ProductFields::all()) {
        const int imported = ProductImportFields::indexOf(f.field);
        if (!f.isTyped()) {
            EXPECT_EQ(imported < 0, f.kind != ProductField::Kind::Category)
                << f.field.toStdString();
            continue;
        }
        ASSERT_GE(imported, 0) << f.field.toStdString();
        EXPECT_EQ(ProductImportFields::all()[imported].caption,
                  ProductFields::column(ProductView::Entry, f.field).caption);
        for (ProductView view : kViews) {
            const QString caption = ProductFields::column(view, f.field).caption;
            EXPECT_EQ(ProductImportFields::match(caption), imported)
                << caption.toStdString() << " -> " << f.field.toStdString();
        }
    }
}

} // namespace
