/*
 * Checks that compileFilter turns an expression of like, =, and, or and parentheses into a filter
 * that picks exactly the expected rows of a RowStore, or else throws a DbError whose message says
 * what was wrong and where. ProductRows builds one fixed store, and its matching method checks
 * each expression twice: row by row through matches, and in one pass through select. The two
 * parameterized tables list expressions with their expected row indexes, and malformed expressions
 * with a fragment of the expected message. A randomized test checks like patterns against an
 * anchored, case-insensitive regular expression over cells that have been rewritten, shortened and
 * set to NULL.
 */
#include "platform/db/FilterExpression.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A few products as the archive shows them: Chinese names, product numbers, notes with quotes,
// numbers, dates, NULLs, and letters that have a case outside ASCII.
class ProductRows
{
public:
    // The order of the fields fixes which column each value in an add list goes to. The rows get
    // the indexes 0 to 6 in the order of the add calls, and those indexes are the numbers in
    // matchCases.
    ProductRows()
        : store(FieldList{{QStringLiteral("CYNO"), FieldType::String, 20},
                          {QStringLiteral("CYName"), FieldType::String, 40},
                          {QStringLiteral("Note"), FieldType::String, 100},
                          {QStringLiteral("ZJM"), FieldType::String, 20},
                          {QStringLiteral("Price"), FieldType::Number, 0},
                          {QStringLiteral("Qty"), FieldType::Integer, 0},
                          {QStringLiteral("Made"), FieldType::Date, 0},
                          {QStringLiteral("Flag"), FieldType::Boolean, 0}})
    {
        // A default QVariant stands for a NULL cell, which is distinct from the empty text in row
        // 4. That is why "Note=''" finds only row 4, and why "Note like '%'" leaves out row 2.
        const QVariant null;
        add({u"CP12-01"_qs, u"全棉府绸"_qs, u"cotton poplin"_qs, u"QMFC"_qs, 12.5, 3,
             QDate(2026, 1, 2), true});
        add({u"CP120"_qs, u"涤棉弹力布"_qs, u"Polyester/COTTON blend"_qs, u"DMTLB"_qs, 8, 12,
             QDate(2026, 3, 4), false});
        add({u"A-7"_qs, u"亚麻布"_qs, null, u"YMB"_qs, null, null, null, null});
        add({u"MM12"_qs, u"棉麻混纺"_qs, u"O'Neil 棉麻"_qs, u"MMHF"_qs, 12, 0, null, false});
        // Row 4 holds empty text, not NULL, in CYNO and Note, and a zero Price. So "Price like
        // '12%'" does not reach it, and "Qty=0" finds only row 3, because here Qty is NULL.
        add({QString(u""_qs), null, QString(u""_qs), null, 0, null, null, null});
        // Full-width letters, an umlaut and the Kelvin sign (which folds to a plain k).
        add({u"ＣＯＴ-Ä"_qs, u"Ärmel"_qs, u"273 \u212A"_qs, u"ÄRM"_qs, 1, 1, null, null});
        // A character outside the Basic Multilingual Plane (two UTF-16 units).
        add({u"X9"_qs, u"\U00020000布"_qs, u"x_y"_qs, null, null, null, null, null});
    }

    // The value at position c is written to column c of the newly appended row.
    void add(const QVariantList &values)
    {
        const int r = store.appendRow();
        for (int c = 0; c < values.size(); ++c)
            store.setValue(r, c, values[c]);
    }

    // Compiling against the store's own fields lets names match in any case and lets unknown names
    // fail. The EXPECT inside only reports a disagreement between select and matches, and the
    // row-by-row result is what gets returned.
    std::vector<int> matching(const QString &expression) const
    {
        const auto filter = compileFilter(expression, store.fields());
        std::vector<int> rows;
        for (int r = 0; r < store.rowCount(); ++r) {
            if (filter->matches(store, r))
                rows.push_back(r);
        }
        // A search box selects the rows in one pass: the same rows, row by row or at once.
        QVector<int> selected;
        // select gets the number of rows to examine and appends the index of every matching row to
        // selected.
        filter->select(store, store.rowCount(), selected);
        EXPECT_EQ(std::vector<int>(selected.cbegin(), selected.cend()), rows) << "select";
        return rows;
    }

    // The store is public so that FilterErrors can compile against rows.store.fields().
    RowStore store;
};

// One table entry: what is the label gtest prints, and rows lists the expected row indexes in
// ascending order, the same order in which matching collects them.
struct MatchCase
{
    const char *what;
    const char16_t *expression;
    std::vector<int> rows;
};

// Lets gtest name a failing parameter by its description instead of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &os, const MatchCase &c)
{
    return os << c.what;
}

class FilterMatches : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(FilterMatches, SelectsExactlyTheseRows)
{
    // A function-local static builds the store once, and every parameter shares it. This is
    // possible because matching is const and never changes the store.
    static const ProductRows rows;
    const MatchCase &c = GetParam();
    EXPECT_EQ(rows.matching(QString::fromUtf16(c.expression)), c.rows)
        << QString::fromUtf16(c.expression).toStdString();
}

// clang-format off
const MatchCase matchCases[] = {
    // What the search panels and windows hand over.
    {"panel: number and two words", u"CYNO like '%12%'and CYName like '%棉%'and CYName like '%麻%'", {3}},
    {"panel: a quote doubled", u"Note like '%O''Neil%'", {3}},
    {"panel: one equality", u"CYNO='CP120'", {1}},
    {"dictionary search: name or note or initials",
     u" CYName like '%ymb%' or Note like '%ymb%' or ZJM like '%ymb%'", {2}},
    {"scan filter with blanks around", u" CYNO='A-7' ", {2}},
    // like
    {"contains, Chinese", u"CYName like '%棉%'", {0, 1, 3}},
    {"contains ignores case", u"Note like '%COTTON%'", {0, 1}},
    {"prefix ignores case", u"CYNO like 'cp12%'", {0, 1}},
    {"suffix", u"CYNO like '%01'", {0}},
    {"whole text ignores case", u"ZJM like 'qmfc'", {0}},
    {"whole text needs all of it", u"ZJM like 'qmf'", {}},
    {"underscore is one character", u"CYNO like 'CP12_'", {1}},
    {"underscore inside", u"CYNO like 'cp12_01'", {0}},
    {"percent in the middle", u"CYNO like 'C%0%1'", {0}},
    {"percent in the middle must not overlap", u"ZJM like 'M%M%M'", {}},
    {"underscore and percent together", u"CYNO like '_P%2_'", {1}},
    {"underscore in a contains search", u"Note like '%x_y%'", {6}},
    {"percent alone: every non-NULL cell", u"Note like '%'", {0, 1, 3, 4, 5, 6}},
    {"empty pattern: empty cells only", u"Note like ''", {4}},
    {"full-width letters fold", u"CYNO like '%ｃｏｔ%'", {5}},
    {"umlaut folds", u"CYNO like '%ä'", {5}},
    {"umlaut folds in a whole-text match", u"CYName like 'ärmel'", {5}},
    {"Kelvin sign folds to k", u"Note like '%273 k%'", {5}},
    {"underscore takes a surrogate pair", u"CYName like '_布'", {6}},
    {"two underscores are too many for one character", u"CYName like '__布'", {2}},
    {"character outside the BMP", u"CYName like '%\U00020000%'", {6}},
    {"an underscore in brackets is itself", u"Note like '%x[_]y%'", {6}},
    {"a bracketed underscore matches no other character", u"CYNO like 'CP12[_]01'", {}},
    {"a percent sign in brackets is itself", u"Note like '%[%]%'", {}},
    {"an opening bracket in brackets is itself", u"CYNO like '[[]%'", {}},
    {"brackets around other characters are plain text", u"CYNO like '[C]%'", {}},
    {"like on a number column reads its text", u"Price like '12%'", {0, 3}},
    // =
    {"= is exact, case included", u"cyno = 'cp120'", {}},
    {"= on empty text: NULL is not empty", u"Note=''", {4}},
    {"= on a number column compares numbers", u"Price='12.0'", {3}},
    {"= with an unquoted number", u"Price=12", {3}},
    {"= on an integer column", u"Qty=0", {3}},
    {"= on a yes/no column", u"Flag=1", {0}},
    {"= on a date column", u"Made='2026-01-02'", {0}},
    {"= with text on a number column compares its text", u"Price='abc'", {}},
    // and, or, parentheses, spelling
    {"and binds tighter than or", u"CYNO='A-7' or CYNO='CP120' and Qty=3", {2}},
    {"parentheses change the grouping", u"(CYNO='A-7' or CYNO='CP120') and Qty=12", {1}},
    {"nested parentheses", u"((CYNO like '%12%')) and (ZJM='MMHF' or (Qty=3))", {0, 3}},
    {"keywords and names in any case",
     u"cyname LIKE '%棉%' AND cyno Like '%12%' OR zjm='YMB'", {0, 1, 2, 3}},
    {"or right after a closing quote", u"CYNO='A-7'or CYNO='MM12'", {2, 3}},
    {"bracketed field name", u"[CYNO]='MM12'", {3}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Expressions, FilterMatches, ::testing::ValuesIn(matchCases));

// The reason must appear inside the DbError message. Positions count from 1: in "CYNO like '%12"
// the opening quote is the 11th character, and in "CYNO='1' and" the end comes at position 13, one
// past the 12 characters.
struct ErrorCase
{
    const char *what;
    const char16_t *expression;
    const char16_t *reason; // a part of the message that says what was wrong and where
};

std::ostream &operator<<(std::ostream &os, const ErrorCase &c)
{
    return os << c.what;
}

class FilterErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// Only DbError is caught. Any other exception escapes and fails the test, and FAIL() is reached
// only when compileFilter accepts the text. The last table entry checks that a "%1" inside the
// expression shows up verbatim in the quoted expression of the message.
TEST_P(FilterErrors, RaiseDbErrorSayingWhereAndWhat)
{
    static const ProductRows rows;
    const ErrorCase &c = GetParam();
    try {
        compileFilter(QString::fromUtf16(c.expression), rows.store.fields());
        FAIL() << "accepted: " << QString::fromUtf16(c.expression).toStdString();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.reason)))
            << e.message().toStdString();
    }
}

// clang-format off
const ErrorCase errorCases[] = {
    {"unclosed quote", u"CYNO like '%12", u"position 11 has no closing quote"},
    {"missing operator", u"CYNO '12'", u"position 6 expected '=' or 'like' after the field CYNO"},
    {"unknown field", u"CYNO='1' and Nope='1'", u"unknown field 'Nope' at position 14"},
    {"trailing and", u"CYNO='1' and", u"position 13 expected a field name or '(', found the end"},
    {"unclosed parenthesis", u"(CYNO='1'", u"expected ')'"},
    {"two conditions without and", u"CYNO='1' CYName='x'", u"expected 'and', 'or' or the end"},
    {"missing value", u"CYNO=", u"expected a quoted text or a number"},
    {"value without quotes", u"CYNO=abc", u"expected a quoted text or a number, found 'abc'"},
    {"stray character", u"CYNO='1' & CYName='x'", u"unexpected character '&' at position 10"},
    {"operator without field", u"like '%1%'", u"expected a field name or '('"},
    {"blank expression", u"   ", u"empty"},
    {"expression holding %1 is quoted as it stands", u"CYNO like '%1%' xyz",
     u"\"CYNO like '%1%' xyz\": at position 17 expected 'and', 'or' or the end"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Malformed, FilterErrors, ::testing::ValuesIn(errorCases));

// The matcher takes shortcuts (prefix, suffix, contains, leftmost placement of the pieces
// between "%"). Random patterns over a small alphabet, checked against a regular expression
// that reads the same pattern, find any case where a shortcut loses or invents a match.
TEST(LikePatterns, AgreeWithARegularExpressionOnRandomCases)
{
    // Both cases of a letter, a Chinese character and a character made of two UTF-16 units, so the
    // random patterns exercise case folding and surrogate pairs.
    const QStringList alphabet{u"a"_qs, u"A"_qs, u"b"_qs, u"棉"_qs, u"\U00020000"_qs};
    // A fixed seed makes every run draw the same texts and patterns, so a failure reproduces.
    QRandomGenerator random(20260101);
    auto pick = [&](const QStringList &from) { return from[random.bounded(int(from.size()))]; };
    // The pattern parts are the five letters plus "%" and "_" twice each, so 4 of the 9 parts are
    // wildcards.
    QStringList patternParts = alphabet;
    patternParts << u"%"_qs << u"%"_qs << u"_"_qs << u"_"_qs;

    RowStore store(FieldList{{QStringLiteral("T"), FieldType::String, 0}});
    // bounded(7) yields 0 to 6, so some of the 300 texts are empty.
    for (int i = 0; i < 300; ++i) {
        QString text;
        for (int n = random.bounded(7); n > 0; --n)
            text += pick(alphabet);
        store.setText(store.appendRow(), 0, text);
    }
    // Changed cells leave their text out of row order in the column, or old text behind a
    // shorter value, and NULLs point nowhere: none of it may count for a row.
    for (int r = 0; r < store.rowCount(); r += 7)
        store.setText(r, 0, store.text(r, 0) + pick(alphabet) + pick(alphabet));
    for (int r = 3; r < store.rowCount(); r += 11)
        store.setText(r, 0, pick(alphabet));
    for (int r = 5; r < store.rowCount(); r += 13)
        store.setNull(r, 0);
    // Each of the 400 patterns has 1 to 5 parts, since bounded(1, 6) excludes 6.
    for (int p = 0; p < 400; ++p) {
        QString pattern, regex = u"^"_qs;
        for (int n = random.bounded(1, 6); n > 0; --n) {
            const QString part = pick(patternParts);
            pattern += part;
            // "%" becomes ".*", "_" becomes "." and letters are escaped. Together with the "^" and
            // "$" anchors this makes a whole-text match, as like does, and "." takes a surrogate
            // pair as one character, as "_" must.
            regex += part == u"%"_qs   ? u".*"_qs
                     : part == u"_"_qs ? u"."_qs
                                       : QRegularExpression::escape(part);
        }
        regex += u"$"_qs;
        const QRegularExpression re(regex, QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
        const auto filter = compileFilter(u"T like '"_qs + pattern + u"'"_qs, store.fields());
        QVector<int> expected;
        for (int r = 0; r < store.rowCount(); ++r) {
            const QString text = store.text(r, 0);
            // A NULL cell never matches, not even a pattern of "%" alone.
            const bool match = !store.isNull(r, 0) && re.match(text).hasMatch();
            // ASSERT stops at the first disagreement, so the message shows the exact pattern and
            // text that disagree.
            ASSERT_EQ(filter->matches(store, r), match)
                << "pattern " << pattern.toStdString() << " text " << text.toStdString();
            if (match)
                expected.append(r);
        }
        QVector<int> selected;
        // select over the same store must give exactly the rows collected one by one.
        filter->select(store, store.rowCount(), selected);
        ASSERT_EQ(selected, expected) << "pattern " << pattern.toStdString();
    }
}

} // namespace
