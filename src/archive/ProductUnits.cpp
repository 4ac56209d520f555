/*
 * Reads typed fabric widths and weights with the shared number parser, gives a bare number its
 * unit, and works out the price per metre from the number at the front of each stored text.
 */
#include "ProductUnits.h"

#include "platform/db/NumberText.h"

#include <QRegularExpression>

#include <cmath>

namespace vorn::ProductUnits {

namespace {

// Any text the real-column parser refuses, empty text included, counts as 0 in the price.
double numberOr0(const QString &text)
{
    const ParsedNumber n = parseNumber(text, ColumnCapacity::real());
    return n.ok() ? n.value.toDouble() : 0.0;
}

// The text before the first `mark`; empty when the mark does not occur.
QString before(const QString &text, QChar mark)
{
    const int at = text.indexOf(mark);
    return at < 0 ? QString() : text.left(at);
}

// A bare number in its ASCII form with the unit after it; any other text as typed.
QString complete(const QString &typed, const QString &unit)
{
    const QString text = typed.trimmed();
    if (!readsAsNumber(text))
        return text;
    return asciiNumberForms(text) + unit;
}

} // namespace

bool readsAsNumber(const QString &text)
{
    return parseNumber(text, ColumnCapacity::real()).ok();
}

bool spellsNoNumber(const QString &typed)
{
    static const QRegularExpression nonFinite(QStringLiteral("^[+-]?(?:nan|inf|infinity)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return nonFinite.match(asciiNumberForms(typed).trimmed()).hasMatch();
}

QString completeWidth(const QString &typed, bool inches)
{
    return complete(typed, inches ? QStringLiteral("\"") : QStringLiteral("CM"));
}

QString completeWeight(const QString &typed)
{
    return complete(typed, QStringLiteral("g/㎡"));
}

double pricePerMetre(const QVariant &priceKg, const QString &width, const QString &weight,
                     bool inches)
{
    bool ok = false;
    double kg = priceKg.isNull() ? 0.0 : priceKg.toDouble(&ok);
    if (!ok || !std::isfinite(kg))
        kg = priceKg.typeId() == QMetaType::QString ? numberOr0(priceKg.toString()) : 0.0;
    // Example: "150CM" gives "150". In inches mode "150CM" has no double-quote, so before()
    // returns empty and w is 0.
    const double w =
        numberOr0(before(width.trimmed(), inches ? QLatin1Char('"') : QLatin1Char('C')));
    const double g = numberOr0(before(weight.trimmed(), QLatin1Char('g')));
    // Example: a price of 40 per kg, 150CM and 200g/㎡ give 40×150×200/100000 = 12. The same row
    // with 58" gives 40×58×2.54×200/100000 = 11.7856, where 2.54 turns inches into centimetres.
    return inches ? kg * w * 2.54 * g / 100000 : kg * w * g / 100000;
}

} // namespace vorn::ProductUnits
