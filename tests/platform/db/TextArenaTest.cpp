// The text arena of a column: values appended end to end keep their text through growth (also
// past the size where it asks for huge pages), copies and moves.
#include "platform/db/TextArena.h"
#include "platform/db/RowStore.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

QString valueAt(int i)
{
    return i % 3 == 0 ? QStringLiteral("全棉府绸 %1").arg(i)
                      : QStringLiteral("YD%1").arg(i, 7, 10, QLatin1Char('0'));
}

TEST(TextArena, ValuesSurviveGrowthCopiesAndMoves)
{
    TextArena arena;
    QVector<QPair<qsizetype, qsizetype>> spans;
    // About 10 MB of UTF-16: past the size from which the arena asks for huge pages.
    for (int i = 0; i < 600000; ++i) {
        const QString v = valueAt(i);
        spans.append({arena.size(), v.size()});
        arena.append(v);
    }
    const auto check = [&](const TextArena &a, const char *what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(a.size(), arena.size());
        for (int i = 0; i < spans.size(); i += 997)
            ASSERT_EQ(a.view(spans[i].first, spans[i].second), valueAt(i)) << i;
    };
    check(arena, "grown");
    TextArena copy(arena);
    check(copy, "copied");
    TextArena assigned;
    assigned.append(u"old text");
    assigned = copy;
    check(assigned, "assigned");
    TextArena moved(std::move(copy));
    check(moved, "moved");
    EXPECT_EQ(copy.size(), 0);
    copy.append(u"usable after the move");
    EXPECT_EQ(copy.view(0, copy.size()), u"usable after the move");
}

TEST(TextArena, AStoreDecodesUtf8IntoItsArenaAsQtDoes)
{
    const QByteArray texts[] = {"",
                                "ASCII only 123",
                                "全棉府绸 100%棉",
                                "mixed Crêpe – 𠀀 😀 end",
                                QByteArray("bad \xff\xfe bytes"),
                                QByteArray(3000, 'x') + "é"};
    RowStore store({{QStringLiteral("T"), FieldType::String, 0}});
    for (const QByteArray &t : texts)
        store.setUtf8Text(store.appendRow(), 0, t);
    for (int r = 0; r < int(std::size(texts)); ++r)
        EXPECT_EQ(store.textView(r, 0), QString::fromUtf8(texts[r])) << r;
    // A copy of the store owns its own text.
    RowStore copy = store;
    store.setText(1, 0, u"changed");
    EXPECT_EQ(copy.textView(1, 0), u"ASCII only 123");
    EXPECT_EQ(store.textView(1, 0), u"changed");
}

} // namespace
