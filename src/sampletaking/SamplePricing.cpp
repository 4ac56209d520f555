/*
 * Implements the pricing rules declared in the header. Each formula and each cost basis passes its
 * result through toStoredScale, so every number handed back already has the four decimals the
 * lines table keeps.
 */
#include "SamplePricing.h"

#include <cmath>

namespace vorn::SamplePricing {

double toStoredScale(double value)
{
    // Rounds half away from zero at the fourth decimal, so 8.361389… becomes 8.3614. A tiny
    // negative such as -0.00004 comes out as -0.0.
    const double scaled = std::round(value * 10000.0) / 10000.0;
    // -0.0 == 0.0 is true, so returning the literal drops the sign.
    return scaled == 0.0 ? 0.0 : scaled; // no -0 on the screen
}

Prices scanPrices(double cost, double coefficient, double rate, double cif)
{
    if (coefficient == 0.0)
        return {0.0, 0.0};
    Prices p;
    p.rmb = toStoredScale(cost / coefficient);
    // A rate of 0 leaves usd empty while rmb is still set. For example, cost 100, k 0.8, rate 7
    // and CIF 1 give rmb 125 and usd 125 / 7 + 1 = 18.8571.
    if (rate != 0.0)
        p.usd = toStoredScale(cost / coefficient / rate + cif);
    return p;
}

Prices reprice(std::optional<double> cost, std::optional<double> coefficient,
               std::optional<double> rate, std::optional<double> cif)
{
    Prices p;
    if (!cost || !coefficient)
        return p;
    // For example, cost 10, k 1.2, rate 6.5 and no CIF give rmb 12 and usd 12 / 6.5 = 1.8462.
    p.rmb = toStoredScale(*cost * *coefficient);
    if (rate && *rate != 0.0)
        p.usd = toStoredScale(*cost * *coefficient / *rate + cif.value_or(0.0));
    return p;
}

CostBasis costBasis(const QString &priceType, std::optional<double> pricePerKg,
                    std::optional<double> pricePerMetre)
{
    // The text is trimmed, so a type padded by its column still matches.
    const QString type = priceType.trimmed();
    if (type == u"公斤价")
        return {true,
                pricePerKg ? std::optional<double>(toStoredScale(*pricePerKg)) : std::nullopt};
    if (type == u"米价")
        return {true, pricePerMetre ? std::optional<double>(toStoredScale(*pricePerMetre))
                                    : std::nullopt};
    // For example, 10 per metre gives 10 / 1.0936 = 9.1441 per yard.
    if (type == u"码价")
        return {true, pricePerMetre
                          ? std::optional<double>(toStoredScale(*pricePerMetre / kYardDivisor))
                          : std::nullopt};
    return {};
}

} // namespace vorn::SamplePricing
