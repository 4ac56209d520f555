// The price arithmetic of sample-taking lines: the two formulas and the cost basis by price
// type. (Typed numbers are read by the module's one reading, tests/platform/db/NumberTextTest.)
#include "sampletaking/SamplePricing.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vorn;
using std::nullopt;
using std::optional;

namespace {

// One row of the scan-formula table: `what` labels a failing row, the four inputs go to scanPrices
// in order, and an expected nullopt means no price at all rather than zero.
struct ScanCase
{
    const char *what;
    double cost, coefficient, rate, cif;
    optional<double> rmb, usd;
};

TEST(SamplePricingTest, TheScanFormulaDividesByTheCoefficient)
{
    // Worked row one: 100 / 2 = 50 yuan, then 50 / 5 + 1 = 11 dollars. With coefficient 0 both are
    // 0 and the CIF is not added. With a negative CIF: 30 / 1.5 = 20, and 20 / 6.5 - 0.2 = 2.8769.
    const ScanCase cases[] = {
        {"cost 100, coefficient 2, rate 5, CIF 1", 100, 2, 5, 1, 50.0, 11.0},
        {"coefficient 0 gives 0 for both, whatever the rate", 100, 0, 5, 1, 0.0, 0.0},
        {"cost 0", 0, 2, 5, 1.5, 0.0, 1.5},
        {"a third rounds to the four decimals the table keeps", 100, 3, 7, 0, 33.3333, 4.7619},
        {"a rate of 0 gives no dollar price, never infinity", 100, 2, 0, 1, 50.0, nullopt},
        {"negative CIF is added as it is", 30, 1.5, 6.5, -0.2, 20.0, 2.8769},
    };
    for (const ScanCase &c : cases) {
        const SamplePricing::Prices p =
            SamplePricing::scanPrices(c.cost, c.coefficient, c.rate, c.cif);
        // EXPECT_EQ on optional<double> compares exactly, so scanPrices must already have rounded
        // to the four decimals written here, such as 33.3333 for 100 / 3.
        EXPECT_EQ(p.rmb, c.rmb) << c.what;
        EXPECT_EQ(p.usd, c.usd) << c.what;
    }
}

struct RepriceCase
{
    const char *what;
    optional<double> cost, coefficient, rate, cif;
    optional<double> rmb, usd;
};

TEST(SamplePricingTest, TheRepricingFormulaMultipliesByTheCoefficient)
{
    // Repricing multiplies where scanning divides: 100 * 2 = 200 yuan, and 200 / 5 + 1 = 41
    // dollars. An empty CIF counts as 0, so 10 * 1.2 = 12 and 12 / 6 = 2. An empty cost or
    // coefficient empties both prices, while an empty or zero rate empties only the dollar price.
    const RepriceCase cases[] = {
        {"公斤价 100, coefficient 2, rate 5, CIF 1", 100.0, 2.0, 5.0, 1.0, 200.0, 41.0},
        {"coefficient 0: the dollar price is the CIF", 100.0, 0.0, 5.0, 1.0, 0.0, 1.0},
        {"an empty CIF adds nothing", 10.0, 1.2, 6.0, nullopt, 12.0, 2.0},
        {"an empty rate leaves the dollar price empty", 100.0, 2.0, nullopt, 1.0, 200.0, nullopt},
        {"a rate of 0 leaves the dollar price empty", 100.0, 2.0, 0.0, 1.0, 200.0, nullopt},
        {"an empty coefficient leaves both empty", 100.0, nullopt, 5.0, 1.0, nullopt, nullopt},
        {"an empty cost leaves both empty", nullopt, 2.0, 5.0, 1.0, nullopt, nullopt},
        {"results round to four decimals", 10.0, 1.0 / 3.0, 3.0, 0.0, 3.3333, 1.1111},
    };
    for (const RepriceCase &c : cases) {
        const SamplePricing::Prices p =
            SamplePricing::reprice(c.cost, c.coefficient, c.rate, c.cif);
        EXPECT_EQ(p.rmb, c.rmb) << c.what;
        EXPECT_EQ(p.usd, c.usd) << c.what;
    }
}

struct BasisCase
{
    const char *type;
    optional<double> kg, metre;
    bool applies;
    optional<double> cost;
};

TEST(SamplePricingTest, TheCostBasisFollowsThePriceType)
{
    // The price type picks the input. The kilogram type takes kg as it is, and the metre type
    // takes metre. The yard type divides metre by 1.0936, so 9.144 / 1.0936 = 8.36137… and rounds
    // to 8.3614. The type is trimmed, so " 米价 " still matches. An unknown or empty type does not
    // apply, while a known type whose input is absent applies with no cost.
    const BasisCase cases[] = {
        {"公斤价", 100.0, 8.0, true, 100.0},     {"米价", 100.0, 8.0, true, 8.0},
        {"码价", 100.0, 10.936, true, 10.0}, // per metre / 1.0936, not * 0.9144
        {"码价", 100.0, 9.144, true, 8.3614},    {" 米价 ", 100.0, 8.0, true, 8.0},
        {"公斤价", nullopt, 8.0, true, nullopt}, // no price per kilogram: no cost
        {"码价", 100.0, nullopt, true, nullopt}, {"", 100.0, 8.0, false, nullopt},
        {"吨价", 100.0, 8.0, false, nullopt},
    };
    for (const BasisCase &c : cases) {
        const SamplePricing::CostBasis basis =
            SamplePricing::costBasis(QString::fromUtf8(c.type), c.kg, c.metre);
        EXPECT_EQ(basis.applies, c.applies) << c.type;
        EXPECT_EQ(basis.cost, c.cost) << c.type;
    }
}

} // namespace
