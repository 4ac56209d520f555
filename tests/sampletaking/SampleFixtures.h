/*
 * Seeds the archive's product table and the sample-taking line table with fixed test rows, each
 * through one parameterised insert passed to execWith. A caller fills only the columns it cares
 * about. Each helper turns an invalid QVariant into a NULL of the column's type, so an omitted
 * price, rate or note is bound and stored as NULL. Every other product column gets fixed text, and
 * a product's Chinese name is a fixed prefix followed by its number.
 */
#pragma once

#include "DbTestHelpers.h"

#include <QDateTime>
#include <QVariant>

namespace vorn::test {

// A product of the archive with the prices the sample-taking windows read: the archived
// price (price6), the price per kilogram and the price per metre (NULL where invalid).
inline void addPricedProduct(Connection &c, const QString &id, const QString &number,
                             const QVariant &price6, const QVariant &perKg = {},
                             const QVariant &perMetre = {})
{
    // An unset price becomes a NULL typed as double, so every engine can bind it in the numeric
    // column; a set value passes through unchanged.
    auto orNull = [](const QVariant &v) {
        return v.isValid() ? v : QVariant(QMetaType::fromType<double>());
    };
    execWith(c,
             QStringLiteral("insert into CP_YDang (CYID, CYType, CYNo, CYName, CYEName, CYSpec,"
                            " CYCF, CYECF, CYMF, CYKZ, CYColor, CYColorEng, Price6, CYPriceKg,"
                            " CYPriceM) values (?, 'C1', ?, ?, 'Cotton poplin', '40x40',"
                            " '100%棉', '100% cotton', '150CM', '120g/㎡', '白色', 'white',"
                            " ?, ?, ?)"),
             {id, number, QStringLiteral("府绸") + number, orNull(price6), orNull(perKg),
              orNull(perMetre)});
}

// A saved sample-taking line written straight into the table.
struct SavedLine
{
    QString key, number, product, customer, salesperson;
    QDateTime takenAt;
    QVariant cost, priceType, cif, rate, coefficient, rmb, usd, note;
};

inline void addSavedLine(Connection &c, const SavedLine &l)
{
    // Text and numeric columns get NULLs of their own type; the two lambdas differ only in the
    // type of the NULL they build.
    auto orNull = [](const QVariant &v) {
        return v.isValid() ? v : QVariant(QMetaType::fromType<QString>());
    };
    auto num = [](const QVariant &v) {
        return v.isValid() ? v : QVariant(QMetaType::fromType<double>());
    };
    execWith(c,
             QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO, CYID, KHName, CKYwy, CKDate,"
                            " CostPrice, PriceType, CIF, HuiLv, LiRunLv, RMBPrice, USDPrice,"
                            " CKNote) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {l.key, l.number, l.product, l.customer, l.salesperson, l.takenAt, num(l.cost),
              orNull(l.priceType), num(l.cif), num(l.rate), num(l.coefficient), num(l.rmb),
              num(l.usd), orNull(l.note)});
}

} // namespace vorn::test
