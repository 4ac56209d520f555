// How pinyinInitials fares when a list asks for it row by row. The peer is QString::toUpper over
// the same texts: the least a per-row text function can cost.
#include "platform/pinyin/PinyinInitials.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

const char *const kWords[] = {"全棉", "府绸", "涤纶", "斜纹", "弹力",
                              "色织", "重磅", "纯棉", "牛仔", "帆布"};

// 10,000 rows as an item list holds them: codes that change from row to row around a few dozen
// fabric names of four to six characters.
QStringList listRows()
{
    QStringList names;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            if (a != b)
                names << QString::fromUtf8(kWords[a]) + QString::fromUtf8(kWords[b]) +
                             (a % 3 == 0 ? QString::fromUtf8("布") : QString());
    QStringList rows;
    for (int i = 0; i < 10000; ++i)
        rows << QStringLiteral("CP") + QString::number(i) + names[i % 40];
    return rows;
}

// Chinese runs never seen before: each call reaches libpinyin's phrase reading. Six characters
// (three words) per name; 900 distinct names, so it must run first and only once.
void firstSightOfAName(benchmark::State &state)
{
    benchmark::DoNotOptimize(vorn::pinyinInitials(u"棉")); // start-up is measured below
    int n = 100;
    for (auto _ : state) {
        QString name;
        for (int k = n++; k > 0; k /= 10)
            name += QString::fromUtf8(kWords[k % 10]);
        benchmark::DoNotOptimize(vorn::pinyinInitials(name));
    }
}
BENCHMARK(firstSightOfAName)->Iterations(900)->Unit(benchmark::kMicrosecond);

void tenThousandListRows(benchmark::State &state)
{
    const QStringList rows = listRows();
    for (auto _ : state)
        for (const QString &row : rows)
            benchmark::DoNotOptimize(vorn::pinyinInitials(row));
}
BENCHMARK(tenThousandListRows)->Unit(benchmark::kMillisecond);

void tenThousandListRowsPeerToUpper(benchmark::State &state)
{
    const QStringList rows = listRows();
    for (auto _ : state)
        for (const QString &row : rows)
            benchmark::DoNotOptimize(row.toUpper());
}
BENCHMARK(tenThousandListRowsPeerToUpper)->Unit(benchmark::kMillisecond);

} // namespace
