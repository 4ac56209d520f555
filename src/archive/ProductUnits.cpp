#include "ProductUnits.h"

#include <QLocale>

#include <cmath>

namespace vorn::ProductUnits {

namespace {

double numberOr0(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

// The text before the first `mark`; empty when the mark does not occur.
QString before(const QString &text, QChar mark)
{
    const int at = text.indexOf(mark);
    return at < 0 ? QString() : text.left(at);
}

} // namespace

bool readsAsNumber(const QString &text)
{
    bool ok = false;
    QLocale().toDouble(text.trimmed(), &ok);
    return ok;
}

QString completeWidth(const QString &typed, bool inches)
{
    const QString text = typed.trimmed();
    if (!readsAsNumber(text))
        return text;
    return text + (inches ? QStringLiteral("\"") : QStringLiteral("CM"));
}

QString completeWeight(const QString &typed)
{
    const QString text = typed.trimmed();
    return readsAsNumber(text) ? text + QStringLiteral("g/㎡") : text;
}

double pricePerMetre(const QVariant &priceKg, const QString &width, const QString &weight,
                     bool inches)
{
    bool ok = false;
    double kg = priceKg.isNull() ? 0.0 : priceKg.toDouble(&ok);
    if (!ok || !std::isfinite(kg))
        kg = priceKg.typeId() == QMetaType::QString ? numberOr0(priceKg.toString()) : 0.0;
    const double w =
        numberOr0(before(width.trimmed(), inches ? QLatin1Char('"') : QLatin1Char('C')));
    const double g = numberOr0(before(weight.trimmed(), QLatin1Char('g')));
    return inches ? kg * w * 2.54 * g / 100000 : kg * w * g / 100000;
}

} // namespace vorn::ProductUnits
