// Units of widths and weights, and the price per metre worked out from them.
#include "archive/ProductUnits.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

struct Completion
{
    const char *typed;
    bool inches;
    const char *width;
    const char *weight;
};

TEST(ProductUnits, ABareNumberGetsItsUnitAnythingElseStaysAsTyped)
{
    const Completion cases[] = {
        {"150", false, "150CM", "150g/㎡"},
        {" 150.5 ", false, "150.5CM", "150.5g/㎡"},
        {"150", true, "150\"", "150g/㎡"},
        {"150CM", false, "150CM", "150CM"},
        {"150CM", true, "150CM", "150CM"},
        {"约150", false, "约150", "约150"},
        {"150cm", false, "150cm", "150cm"},
        {"200g/㎡", false, "200g/㎡", "200g/㎡"},
        {"", false, "", ""},
        // An input method's full-width digits, point and minus read as a number, kept in ASCII.
        {"１５０", false, "150CM", "150g/㎡"},
        {" １５０．５ ", true, "150.5\"", "150.5g/㎡"},
        // Only plain decimal notation is a bare number.
        {"1e3", false, "1e3", "1e3"},
        {"150,5", false, "150,5", "150,5"},
    };
    for (const Completion &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(ProductUnits::completeWidth(typed, c.inches), QString::fromUtf8(c.width))
            << c.typed << (c.inches ? " in inches" : "");
        EXPECT_EQ(ProductUnits::completeWeight(typed), QString::fromUtf8(c.weight)) << c.typed;
    }
}

TEST(ProductUnits, NanAndInfinityAreSpelledOutNumbersNoFabricHas)
{
    for (const char *typed : {"nan", "NaN", " -inf ", "+Infinity", "INF", "－inf"})
        EXPECT_TRUE(ProductUnits::spellsNoNumber(QString::fromUtf8(typed))) << typed;
    for (const char *typed : {"", "150", "约150", "infant", "nano", "1e999", "inf150"})
        EXPECT_FALSE(ProductUnits::spellsNoNumber(QString::fromUtf8(typed))) << typed;
}

struct Price
{
    QVariant kg;
    const char *width;
    const char *weight;
    bool inches;
    double perMetre;
};

TEST(ProductUnits, PricePerMetreFromPricePerKilogramWidthAndWeight)
{
    const Price cases[] = {
        {30.0, "150CM", "200g/㎡", false, 9.0},
        {30.0, "58\"", "200g/㎡", true, 8.8392},
        {QStringLiteral("30"), "150CM", "200g/㎡", false, 9.0},
        // The box decides the unit: a width in centimetres read as inches has no inch mark.
        {30.0, "150CM", "200g/㎡", true, 0.0},
        {30.0, "58\"", "200g/㎡", false, 0.0},
        // Upper and lower case differ: no "C", no width.
        {30.0, "150cm", "200g/㎡", false, 0.0},
        {30.0, "约150CM", "200g/㎡", false, 0.0},
        {30.0, "150CM", "200", false, 0.0},
        {QVariant(), "150CM", "200g/㎡", false, 0.0},
        {12.5, "145CM", "180g/㎡", false, 12.5 * 145 * 180 / 100000},
        // Typed with full-width digits: the same width and weight.
        {QStringLiteral("３０"), "１５０CM", "２００g/㎡", false, 9.0},
        {30.0, "nanCM", "200g/㎡", false, 0.0},
    };
    for (const Price &c : cases)
        EXPECT_NEAR(ProductUnits::pricePerMetre(c.kg, QString::fromUtf8(c.width),
                                                QString::fromUtf8(c.weight), c.inches),
                    c.perMetre, 1e-12)
            << c.width << " " << c.weight << (c.inches ? " inches" : "");
}

} // namespace
