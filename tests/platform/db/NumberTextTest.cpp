// Typed numbers read once, by one routine, against what the column can hold.
#include "platform/db/NumberText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vorn;

namespace {

using Status = ParsedNumber::Status;

// name becomes the test's name suffix, and value is compared only when status is Ok.
struct Case
{
    const char *name;
    const char16_t *text;
    ColumnCapacity column;
    Status status;
    QVariant value; // for Ok
};

class NumberTextCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(NumberTextCases, ReadsAsTheColumnHoldsIt)
{
    const Case &c = GetParam();
    const ParsedNumber n = parseNumber(QString::fromUtf16(c.text), c.column);
    EXPECT_EQ(n.status, c.status);
    if (c.status == Status::Ok) {
        // The kind is checked as well: a 32-bit column yields int, a 64-bit column qlonglong, and
        // a decimal or real column double.
        EXPECT_EQ(n.value.metaType(), c.value.metaType());
        EXPECT_EQ(n.value, c.value);
    }
}

// Across the cases, the decimal(18, 4) column allows 14 whole digits and rounds to 4 decimals. For
// example, 9.99999 rounds to 10.0 and 2.00005 rounds to 2.0001.
const ColumnCapacity kInt = ColumnCapacity::integer(32);
const ColumnCapacity kBig = ColumnCapacity::integer(64);
const ColumnCapacity kDec = ColumnCapacity::decimal(18, 4);
const ColumnCapacity kReal = ColumnCapacity::real();

const Case kCases[] = {
    {"WholeNumber", u" 42 ", kInt, Status::Ok, QVariant(42)},
    {"NegativeWhole", u"-7", kInt, Status::Ok, QVariant(-7)},
    {"WholeWithZeroFraction", u"3.000", kInt, Status::Ok, QVariant(3)},
    {"FractionInAnInteger", u"1.5", kInt, Status::NotWhole, {}},
    {"BeyondThirtyTwoBits", u"99999999999", kInt, Status::OutOfRange, {}},
    {"LargestThirtyTwoBits", u"2147483647", kInt, Status::Ok, QVariant(2147483647)},
    {"SmallestThirtyTwoBits", u"-2147483648", kInt, Status::Ok, QVariant(int(-2147483647 - 1))},
    {"OneBelowSmallest", u"-2147483649", kInt, Status::OutOfRange, {}},
    {"SixtyFourBits", u"99999999999", kBig, Status::Ok, QVariant(qlonglong(99999999999LL))},
    {"BeyondSixtyFourBits", u"99999999999999999999", kBig, Status::OutOfRange, {}},
    {"FullWidthDigits", u"１２", kInt, Status::Ok, QVariant(12)},
    {"FullWidthMinusAndPoint", u"－１．５", kDec, Status::Ok, QVariant(-1.5)},
    {"Blank", u"   ", kInt, Status::Empty, {}},
    {"NaN", u"nan", kReal, Status::NotANumber, {}},
    {"NaNInDecimal", u"NaN", kDec, Status::NotANumber, {}},
    {"Infinity", u"inf", kReal, Status::NotANumber, {}},
    {"SignedInfinity", u"-Infinity", kDec, Status::NotANumber, {}},
    {"Exponent", u"1e3", kReal, Status::NotANumber, {}},
    {"Word", u"abc", kInt, Status::NotANumber, {}},
    {"SignAlone", u"-", kDec, Status::NotANumber, {}},
    {"PointAlone", u".", kDec, Status::NotANumber, {}},
    {"TwoPoints", u"1.2.3", kDec, Status::NotANumber, {}},
    {"LeadingPoint", u".5", kDec, Status::Ok, QVariant(0.5)},
    // A decimal column rounds to its scale as a server would, half away from zero, so that
    // every engine stores the same value; minus zero is zero.
    {"TinyNegativeIsZero", u"-0.00001", kDec, Status::Ok, QVariant(0.0)},
    {"RoundsHalfUp", u"2.00005", kDec, Status::Ok, QVariant(2.0001)},
    {"RoundsHalfAwayFromZero", u"-2.00005", kDec, Status::Ok, QVariant(-2.0001)},
    {"RoundsBelowHalfDown", u"2.00004", kDec, Status::Ok, QVariant(2.0)},
    {"CarryIntoTheWholePart", u"9.99999", kDec, Status::Ok, QVariant(10.0)},
    {"FourteenWholeDigits", u"99999999999999.9999", kDec, Status::Ok,
     QVariant(99999999999999.9999)},
    {"FifteenWholeDigits", u"999999999999999", kDec, Status::OutOfRange, {}},
    {"CarryBeyondTheWholeDigits", u"99999999999999.99995", kDec, Status::OutOfRange, {}},
    {"LeadingZerosDoNotCount", u"000000000000000001.5", kDec, Status::Ok, QVariant(1.5)},
    {"RealKeepsItsDigits", u"-0.00001", kReal, Status::Ok, QVariant(-0.00001)},
    {"RealMinusZero", u"-0", kReal, Status::Ok, QVariant(0.0)},
    {"RealTooLarge",
     u"1"
     u"0000000000000000000000000000000000000000000000000000000000000000000000"
     u"0000000000000000000000000000000000000000000000000000000000000000000000"
     u"0000000000000000000000000000000000000000000000000000000000000000000000"
     u"0000000000000000000000000000000000000000000000000000000000000000000000"
     u"0000000000000000000000000000000000000000000000000000000000000000000000",
     kReal,
     Status::OutOfRange,
     {}},
};

// The name generator uses each case's name, so every name must be unique and must be a valid
// test-name identifier.
INSTANTIATE_TEST_SUITE_P(Table, NumberTextCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NumberText, MinusZeroIsStoredAsPlainZero)
{
    // A sign bit would make two engines and the grid disagree on "-0".
    const ParsedNumber n = parseNumber(QStringLiteral("-0.00001"), ColumnCapacity::decimal(18, 4));
    ASSERT_TRUE(n.ok());
    EXPECT_FALSE(std::signbit(n.value.toDouble()));
}

// The caption passed as the field name starts each message. An out-of-range message carries the
// column's limit: the 32-bit bounds for an integer column, or 14 whole digits for decimal(18, 4).
TEST(NumberText, RefusalsNameTheColumnAndWhatItHolds)
{
    struct Refusal
    {
        const char16_t *text;
        ColumnCapacity column;
        const char16_t *message;
    };
    const Refusal refusals[] = {
        {u"1.5", ColumnCapacity::integer(32), u"标志必须是整数！"},
        {u"nan", ColumnCapacity::decimal(18, 4), u"标志必须是数字！"},
        {u"99999999999", ColumnCapacity::integer(32), u"标志超出范围（-2147483648～2147483647）！"},
        {u"1000000000000000", ColumnCapacity::decimal(18, 4),
         u"标志超出范围（整数部分最多14位）！"},
    };
    for (const Refusal &r : refusals) {
        const QString text = QString::fromUtf16(r.text);
        EXPECT_EQ(numberRefusalText(parseNumber(text, r.column), QStringLiteral("标志"), r.column),
                  QString::fromUtf16(r.message))
            << text.toStdString();
    }
    // An accepted number gives an empty refusal text.
    EXPECT_TRUE(numberRefusalText(parseNumber(QStringLiteral("7"), ColumnCapacity::integer()),
                                  QStringLiteral("标志"), ColumnCapacity::integer())
                    .isEmpty());
}

// numberForColumn checks a value that is already a double. Rounding uses the shortest decimal
// digits of the double, so 2.00005 is stored as 2.0001. Infinity and NaN are OutOfRange here, 1e14
// has 15 whole digits and is refused, and 1e-308 rounds to 0.0.
TEST(NumberText, AWorkedOutNumberIsCheckedAsItsColumnStoresIt)
{
    struct Computed
    {
        const char *what;
        double value;
        ColumnCapacity column;
        Status status;
        double stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Computed cases[] = {
        {"rounded half away from zero on its shortest digits", 2.00005, kDec, Status::Ok, 2.0001},
        {"a third to four decimals", 1.0 / 3.0, kDec, Status::Ok, 0.3333},
        {"fourteen whole digits", 12345678901234.5, kDec, Status::Ok, 12345678901234.5},
        {"fifteen whole digits", 1e14, kDec, Status::OutOfRange, 0},
        {"far beyond", 1e308, kDec, Status::OutOfRange, 0},
        {"a tiny rate", 1e-308, kDec, Status::Ok, 0.0},
        {"infinity", inf, kDec, Status::OutOfRange, 0},
        {"NaN", std::nan(""), kReal, Status::OutOfRange, 0},
        {"a whole number in an integer", 3.0, kInt, Status::Ok, 3},
        {"a fraction in an integer", 1.5, kInt, Status::NotWhole, 0},
        {"a real keeps its digits", 1e300, kReal, Status::Ok, 1e300},
    };
    for (const Computed &c : cases) {
        const ParsedNumber n = numberForColumn(c.value, c.column);
        EXPECT_EQ(n.status, c.status) << c.what;
        if (c.status == Status::Ok) {
            // The stored double is compared exactly, and it must carry no minus sign.
            EXPECT_EQ(n.value.toDouble(), c.stored) << c.what;
            EXPECT_FALSE(std::signbit(n.value.toDouble())) << c.what;
        }
    }
    EXPECT_FALSE(std::signbit(numberForColumn(-0.00001, kDec).value.toDouble()));
}

// readColumnValue returns a value, or else a refusal that carries the caption. Blank text gives a
// null value with no refusal, a text(5) column refuses a sixth character, and a default
// ColumnCapacity keeps any text as it is.
TEST(NumberText, ACellsTextIsReadForItsColumnOrRefusedByItsCaption)
{
    struct Read
    {
        const char16_t *text;
        ColumnCapacity column;
        QVariant value;
        const char16_t *refusal;
    };
    const Read cases[] = {
        {u"abcde", ColumnCapacity::text(5), QStringLiteral("abcde"), u""},
        {u"abcdef", ColumnCapacity::text(5), {}, u"备注最多5个字符！"},
        {u"  ", ColumnCapacity::text(5), {}, u""},
        {u"１２．５", kDec, 12.5, u""},
        {u"", kDec, {}, u""},
        {u"1e309", kDec, {}, u"备注必须是数字！"},
        {u"99999999999999999", kDec, {}, u"备注超出范围（整数部分最多14位）！"},
        {u"free text", ColumnCapacity(), QStringLiteral("free text"), u""},
    };
    for (const Read &r : cases) {
        const QString text = QString::fromUtf16(r.text);
        const ColumnValue read = readColumnValue(text, r.column, QStringLiteral("备注"));
        EXPECT_EQ(read.refusal, QString::fromUtf16(r.refusal)) << text.toStdString();
        EXPECT_EQ(read.value, r.value) << text.toStdString();
    }
    // Full-width digits, point and minus become ASCII, while the full-width letters stay as they
    // are.
    EXPECT_EQ(asciiNumberForms(QStringLiteral("１５０．５ＣＭ－")), QStringLiteral("150.5ＣＭ-"));
}

} // namespace
