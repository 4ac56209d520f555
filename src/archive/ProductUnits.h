#pragma once

#include <QString>
#include <QVariant>

namespace vorn {

// Widths and weights of fabric as the entry dialog keeps them: a number with its unit
// ("150CM", "58\"", "200g/㎡"), and the price per metre worked out from them.
namespace ProductUnits {

// Whether the whole trimmed text reads as a decimal number, by the module's one reading of
// typed numbers: a point as the decimal mark, the full-width digits, point and minus of an
// input method read as their ASCII forms; no exponent, NaN or infinity.
bool readsAsNumber(const QString &text);

// Whether a typed width or weight spells NaN or an infinity ("nan", "-inf", "Infinity"):
// words that other readers take for numbers, refused where they are typed rather than kept
// as text or given a unit.
bool spellsNoNumber(const QString &typed);

// A width typed as a bare number gets its unit: "CM", or the inch mark (a double-quote
// character) when the width is in inches; the number is kept in its ASCII form ("１５０" gives
// "150CM"). Any other text is kept as typed (trimmed).
QString completeWidth(const QString &typed, bool inches);
// A weight typed as a bare number gets "g/㎡".
QString completeWeight(const QString &typed);

// The price per running metre from the price per kilogram, the width and the weight as the
// row holds them. The width is read up to its first "C" (or, in inches, its first
// double-quote character) and the weight up to its first "g"; a part that does not read as a
// number counts as 0, so a width in the other unit than the box says gives 0.
//   centimetres: kg price x width x weight / 100000
//   inches:      kg price x width x 2.54 x weight / 100000
// (width in cm times grams per square metre, over 100000, is kilograms per running metre).
// An empty or unreadable price per kilogram counts as 0.
double pricePerMetre(const QVariant &priceKg, const QString &width, const QString &weight,
                     bool inches);

} // namespace ProductUnits

} // namespace vorn
