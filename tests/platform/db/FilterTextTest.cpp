// Filters built through FilterText find what a user means, whatever the values hold: quotes,
// wildcard characters, brackets, blanks.
#include "platform/db/FilterText.h"
#include "platform/db/FilterExpression.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Keys and names that an SQL text quoted by hand gets wrong.
class AwkwardRows
{
public:
    // The trailing numbers are the row indexes that the expected results use. The rows hold a
    // quote, a percent sign, an underscore, brackets, surrounding blanks and a doubled quote.
    AwkwardRows()
        : store(FieldList{{QStringLiteral("CYID"), FieldType::String, 20},
                          {QStringLiteral("CYName"), FieldType::String, 40}})
    {
        add(u"A'1"_qs, u"O'Neil's poplin"_qs);  // 0
        add(u"A%1"_qs, u"100% cotton"_qs);      // 1
        add(u"A_1"_qs, u"a_b"_qs);              // 2
        add(u"A1"_qs, u"a-b"_qs);               // 3
        add(u"A[1]"_qs, u"[x] twill"_qs);       // 4
        add(u" A1 "_qs, u"  blank  "_qs);       // 5
        add(u"A''1"_qs, u"it''s"_qs);           // 6
        add(u"全棉"_qs, u"全棉府绸 COTTON"_qs); // 7
    }

    // Rows are checked only through matches, so any difference between FilterText results and
    // compileFilter results shows up here.
    std::vector<int> matching(const FilterText &filter) const
    {
        const auto compiled = compileFilter(filter.text(), store.fields());
        std::vector<int> rows;
        for (int r = 0; r < store.rowCount(); ++r)
            if (compiled->matches(store, r))
                rows.push_back(r);
        return rows;
    }

private:
    void add(const QString &id, const QString &name)
    {
        const int r = store.appendRow();
        store.setText(r, 0, id);
        store.setText(r, 1, name);
    }

    RowStore store;
};

struct Case
{
    const char16_t *value;
    std::vector<int> rows;
};

// The value must match as it stands. "A%" and "A_" find nothing because the wildcards count as
// plain characters. "" finds nothing because no CYID is empty, and " A1 " finds only row 5 because
// the blanks count.
TEST(FilterText, EqualsFindsTheValueAsItStands)
{
    const AwkwardRows rows;
    const Case cases[] = {
        {u"A'1", {0}},  {u"A%1", {1}},  {u"A_1", {2}}, {u"A1", {3}}, {u"A[1]", {4}}, {u" A1 ", {5}},
        {u"A''1", {6}}, {u"全棉", {7}}, {u"A%", {}},   {u"A_", {}},  {u"'", {}},     {u"", {}},
    };
    for (const Case &c : cases) {
        const QString value = QString::fromUtf16(c.value);
        EXPECT_EQ(rows.matching(FilterText::allOf().equals(QStringLiteral("CYID"), value)), c.rows)
            << value.toStdString();
    }
}

// "a%b" finds both "a_b" and "a-b" because % stands for any run. "_" finds only row 2, and
// "cotton" finds the upper-case "COTTON" of row 7 as well.
TEST(FilterText, ContainsTakesUnderscoreAsItselfAndPercentAsAnyRun)
{
    const AwkwardRows rows;
    const Case cases[] = {
        {u"'", {0, 6}},
        {u"''", {6}},
        {u"O'Neil", {0}},
        {u"_", {2}},
        {u"a_b", {2}},
        {u"a%b", {2, 3}},
        {u"100%", {1}},
        {u"[x]", {4}},
        {u"[", {4}},
        {u"cotton", {1, 7}},
        {u"  blank  ", {5}},
        {u"府绸", {7}},
        {u"%", {0, 1, 2, 3, 4, 5, 6, 7}},
        {u"x'", {}},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf16(c.value);
        EXPECT_EQ(rows.matching(FilterText::allOf().contains(QStringLiteral("CYName"), typed)),
                  c.rows)
            << typed.toStdString();
    }
}

// allOf starts empty, and each clause returns the builder, so the calls can be chained.
TEST(FilterText, ClausesJoinedByAllOfOrAnyOf)
{
    const AwkwardRows rows;
    FilterText all = FilterText::allOf();
    EXPECT_TRUE(all.isEmpty());
    // Contains "a" in any case picks rows 2, 3 and 5, and CYID equal to "A_1" keeps only row 2.
    all.contains(QStringLiteral("CYName"), u"a").equals(QStringLiteral("CYID"), u"A_1");
    EXPECT_EQ(rows.matching(all), std::vector<int>{2});
    // The search panels' own form: "and" straight after the clause before it.
    EXPECT_EQ(FilterText::allOf()
                  .equals(QStringLiteral("CYNO"), u"O'Neil")
                  .contains(QStringLiteral("CYName"), u"棉_%")
                  .text(),
              u"CYNO='O''Neil'and CYName like '%棉[_]%%'"_qs);

    // anyOf joins its clauses with or: a quote gives rows 0 and 6, and an underscore gives row 2.
    FilterText any = FilterText::anyOf();
    any.contains(QStringLiteral("CYID"), u"'").contains(QStringLiteral("CYName"), u"_");
    EXPECT_EQ(rows.matching(any), (std::vector<int>{0, 2, 6}));
}

} // namespace
