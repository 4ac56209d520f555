#include "platform/ui/DisplayFormat.h"

#include <gtest/gtest.h>

using vorn::formatFloat;

struct FormatCase
{
    const char *picture;
    double value;
    const char *expected;
};

class DisplayFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(DisplayFormatTest, FormatsLikeTheGridPictures)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.picture), c.value).toStdString(),
              std::string(c.expected))
        << c.picture << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DisplayFormatTest,
    ::testing::Values(
        // group-row sums: thousands separators, one decimal, caption kept as it stands
        FormatCase{"数量小计=#,0.0", 1234.5, "数量小计=1,234.5"},
        FormatCase{"数量小计=#,0.0", 1234567.25, "数量小计=1,234,567.3"},
        FormatCase{"数量小计=#,0.0", 0, "数量小计=0.0"},
        FormatCase{"数量小计=#,0.0", -1234.5, "-数量小计=1,234.5"},
        // a caption holding picture characters is still text
        FormatCase{"2020年,数量0小计=#,0.0", 12, "2020年,数量0小计=12.0"},
        // group footers
        FormatCase{"#,0.00", 999.999, "1,000.00"}, FormatCase{"#,0.00", 0.5, "0.50"},
        // currency cells: up to two decimals, none when whole
        FormatCase{"0.##", 12.5, "12.5"}, FormatCase{"0.##", 3, "3"},
        FormatCase{"0.##", 0.125, "0.13"}, FormatCase{"0.##", 0, "0"},
        FormatCase{"0.##", -0.001, "0"},
        // the zero-when-empty marker as a picture
        FormatCase{"0", 7.6, "8"},
        // no picture: the plain number
        FormatCase{"", 1234.5, "1234.5"}, FormatCase{"", 100, "100"},
        // sections and literal text after the number
        FormatCase{"0.00元;(0.00)元;零", -3, "(3.00)元"}, FormatCase{"0.00元;(0.00)元;零", 0, "零"},
        FormatCase{"'#'0", 5, "#5"}));

TEST(PlainNumber, KeepsPrecisionWithoutTrailingZeros)
{
    EXPECT_EQ(vorn::plainNumber(0.1).toStdString(), "0.1");
    EXPECT_EQ(vorn::plainNumber(1234567.89).toStdString(), "1234567.89");
    EXPECT_EQ(vorn::plainNumber(-42).toStdString(), "-42");
}
