/*
 * Produces benchmark cells that follow only from the row index and column: captions numbered from
 * 1, and for each column one of eight value kinds chosen by the column modulo 8 (codes or category
 * text, names, integers, two-decimal numbers, dates, doubles, quoted remarks, UTC date-times). The
 * only state is the column count, so rows can be built in any order and rebuilt identically.
 */
#include "ProductListGenerator.h"

#include <QDateTime>

namespace vorn {

namespace {

const QDate FirstDay(2020, 1, 1);

const QString &name(int i)
{
    static const QString names[] = {QStringLiteral("全棉府绸"), QStringLiteral("涤棉弹力布"),
                                    QStringLiteral("长绒棉"),   QStringLiteral("真丝双绉"),
                                    QStringLiteral("亚麻平纹"), QStringLiteral("天丝斜纹"),
                                    QStringLiteral("雪纺"),     QStringLiteral("牛仔布"),
                                    QStringLiteral("灯芯绒"),   QStringLiteral("摇粒绒")};
    // The index wraps over the ten names, and row() passes i + c, so each later column shifts to
    // the next name.
    return names[i % 10];
}

} // namespace

QStringList ProductListGenerator::captions() const
{
    QStringList captions;
    for (int c = 0; c < m_columns; ++c)
        captions << QStringLiteral("字段%1").arg(c + 1);
    return captions;
}

QVariantList ProductListGenerator::row(int i) const
{
    QVariantList values;
    values.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        switch (c % 8) {
        case 0:
            // Only column 0 gets the zero-padded code, so row 42 gives YP000042. Columns 8, 16 and
            // so on get the category text instead, for example column 8 of row 3 gives 品类8-21.
            values << (c == 0 ? QStringLiteral("YP%1").arg(i, 6, 10, QLatin1Char('0'))
                              : QStringLiteral("品类%1-%2").arg(c).arg(i * 7 % 200));
            break;
        case 1:
            values << name(i + c) + QString::number(i % 1000);
            break;
        case 2:
            values << (i * 13 + c) % 100000;
            break;
        case 3:
            // Gives values with two decimals below 1000, for example i = 1 and c = 3 gives (37 +
            // 3) % 100000 = 40, then 0.4.
            values << ((i * 37 + c) % 100000) / 100.0;
            break;
        case 4:
            // Every date stays within the 2000 days that start at FirstDay.
            values << FirstDay.addDays((i + c) % 2000);
            break;
        case 5:
            values << i * 0.37 + c;
            break;
        case 6:
            values << QStringLiteral("备注 %1, \"q\"").arg(i % 5000);
            break;
        default:
            // Naive time stamps like Python's: a local-time QDateTime would spend most of
            // the run in time-zone lookups while building the rows, not in the writer.
            values << QDateTime(FirstDay, QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 60 + c);
        }
    }
    return values;
}

} // namespace vorn
