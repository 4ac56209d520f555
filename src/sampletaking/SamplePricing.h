#pragma once

#include <QString>
#include <optional>

namespace vorn {

// The price arithmetic of a sample-taking line: a price in yuan and one in US dollars from a
// cost basis, a coefficient (系数), an exchange rate (汇率, yuan per dollar) and a CIF amount
// added to the dollar price.
//
// Two formulas, each used where it belongs and nowhere else:
// - scanning a product into a document divides by the coefficient (the archived price is a
//   selling price, the coefficient a discount): RMB = cost / k, USD = cost / k / rate + CIF,
//   and a coefficient of 0 gives 0 for both;
// - re-pricing a line (a new price type, a new CIF, rate or coefficient) multiplies by it
//   (the cost basis per kilogram, metre or yard is a cost, the coefficient a mark-up):
//   RMB = cost * k, USD = cost * k / rate + CIF.
// Every result is rounded to the 4 decimals the table keeps, so that what the window shows
// is what every engine stores (9.144 / 1.0936 is kept as 8.3614).
namespace SamplePricing {

// Metres per yard as the price lists write it: the price per yard is the price per metre
// divided by 1.0936 (not multiplied by 0.9144, which gives another fourth decimal).
inline constexpr double kYardDivisor = 1.0936;

double toStoredScale(double value);

struct Prices
{
    std::optional<double> rmb; // empty: cannot be worked out (an operand is missing)
    std::optional<double> usd;
};

// The scan formula. The rate must not be 0; the window refuses such a rate before it gets
// here, and an empty dollar price is the answer if one slips through.
Prices scanPrices(double cost, double coefficient, double rate, double cif);

// The re-pricing formula over a line's current values, any of which may be empty (a saved
// line whose rate or coefficient was left empty). A price whose operand is missing, or a
// dollar price over a rate of 0, stays empty instead of becoming a wrong number; an empty
// CIF adds nothing.
Prices reprice(std::optional<double> cost, std::optional<double> coefficient,
               std::optional<double> rate, std::optional<double> cif);

// The cost basis of a price type from the product's prices: "公斤价" the price per kilogram,
// "米价" the price per metre, "码价" the price per metre / 1.0936. `applies` is false for any
// other text: the line keeps its cost. An empty product price gives an empty cost.
struct CostBasis
{
    bool applies = false;
    std::optional<double> cost;
};
CostBasis costBasis(const QString &priceType, std::optional<double> pricePerKg,
                    std::optional<double> pricePerMetre);

} // namespace SamplePricing

} // namespace vorn
