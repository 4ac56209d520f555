// The text arena of a column: values appended end to end keep their text through growth
// (over many doublings), copies and moves.
#include "platform/db/TextArena.h"
#include "platform/db/ModuleThreads.h"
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
    // About 10 MB of UTF-16: many doublings of the block.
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
    const QByteArray texts[] = {
        "",
        "ASCII only 123",
        "exactly sixteen!",
        "sixteen and more, ASCII to the end",
        "全棉府绸 100%棉",
        "97% cotton 3% spandex, 长绒棉斜纹全棉府绸",
        "mixed Crêpe – 𠀀 😀 end",
        "😀 opens, then 棉",
        QByteArray("bad \xff\xfe bytes"),
        QByteArray("cut short \xe6\xa3"),         // a three-byte sequence missing its last byte
        QByteArray("cut short \xc3"),             // a two-byte sequence at the end
        QByteArray("\xe6\xa3\xc9 broken middle"), // a lead byte, then not a continuation
        QByteArray("overlong \xc0\xaf and \xe0\x80\xaf"),
        QByteArray("surrogate \xed\xa0\x80 encoded"),
        QByteArray("\xef\xbb\xbf"
                   "a value opened by a byte order mark"),
        QByteArray("a byte order mark \xef\xbb\xbf inside"),
        QByteArray("棉\xef\xbb\xbf after Chinese"),
        QByteArray(3000, 'x') + "é",
    };
    RowStore store({{QStringLiteral("T"), FieldType::String, 0}});
    for (const QByteArray &t : texts)
        store.setNewUtf8Text(store.appendRow(), 0, t);
    for (int r = 0; r < int(std::size(texts)); ++r)
        EXPECT_EQ(store.textView(r, 0), QString::fromUtf8(texts[r])) << r;
    // A copy of the store owns its own text.
    RowStore copy = store;
    store.setText(1, 0, u"changed");
    EXPECT_EQ(copy.textView(1, 0), u"ASCII only 123");
    EXPECT_EQ(store.textView(1, 0), u"changed");
}

// Each value carries its length in front: one code unit below 32,768, two above. Values
// around that boundary, overwritten by shorter and longer ones, copied within the store and
// set to NULL, must read back as written.
TEST(TextArena, ValuesOfEveryLengthReadBackAfterChanges)
{
    const QString han(12000, QChar(0x68C9));        // 36,000 bytes of UTF-8, 12,000 units
    const QString longest(70000, QLatin1Char('w')); // needs the long form
    const QString edge(0x7FFF, QLatin1Char('e'));   // the longest short form
    const QByteArray utf8[] = {han.toUtf8(), longest.toUtf8(), edge.toUtf8(), "", "短"};
    RowStore store({{QStringLiteral("T"), FieldType::String, 0}});
    for (const QByteArray &b : utf8)
        store.setNewUtf8Text(store.appendRow(), 0, b);
    for (int r = 0; r < int(std::size(utf8)); ++r)
        ASSERT_EQ(store.textView(r, 0), QString::fromUtf8(utf8[r])) << r;

    struct Change
    {
        int row;
        QString text;
    };
    const Change changes[] = {
        {0, QStringLiteral("shorter")},         // in place, long-form length kept
        {1, longest + QStringLiteral("more")},  // longer: moves to the end
        {2, QString(0x8000, QLatin1Char('x'))}, // crosses into the long form
        {3, QStringLiteral("was empty")},       {4, QString()},
    };
    for (const Change &c : changes)
        store.setText(c.row, 0, c.text);
    for (const Change &c : changes)
        EXPECT_EQ(store.textView(c.row, 0), c.text) << c.row;

    // A row copied onto another row of the same store reads the text it overwrites from
    // the same arena, which may grow on the way.
    const int copy = store.appendRow();
    store.copyRow(copy, store, 1);
    EXPECT_EQ(store.textView(copy, 0), longest + QStringLiteral("more"));
    store.setText(0, 0, store.textView(1, 0));
    EXPECT_EQ(store.textView(0, 0), longest + QStringLiteral("more"));

    store.setNull(2, 0);
    EXPECT_TRUE(store.isNull(2, 0));
    EXPECT_TRUE(store.textView(2, 0).isEmpty());
    store.setText(2, 0, u"back");
    EXPECT_EQ(store.textView(2, 0), u"back");
    store.removeRow(0);
    EXPECT_EQ(store.textView(0, 0), longest + QStringLiteral("more"));
    EXPECT_EQ(store.textView(store.rowCount() - 1, 0), longest + QStringLiteral("more"));
}

} // namespace

namespace {

// Letting go of a store: another owner keeps reading it; the last owner of a large one has it
// freed on the module's threads, and it is gone once they are finished.
TEST(ReleaseStore, OtherOwnersKeepTheRowsAndTheLastFreesThem)
{
    const auto filled = [](int rows) {
        auto store =
            std::make_shared<RowStore>(FieldList{{QStringLiteral("T"), FieldType::String, 0},
                                                 {QStringLiteral("N"), FieldType::Number, 0}});
        for (int r = 0; r < rows; ++r) {
            const int row = store->appendRow();
            store->setText(row, 0, QString::number(r));
            store->setReal(row, 1, r);
        }
        return store;
    };
    for (const int rows : {10, 150000}) {
        SCOPED_TRACE(rows);
        RowStorePtr mine = filled(rows);
        RowStorePtr other = mine;
        releaseStore(mine);
        EXPECT_FALSE(mine);
        ASSERT_EQ(other->rowCount(), rows);
        EXPECT_EQ(other->textView(rows - 1, 0), QString::number(rows - 1));
        const std::weak_ptr<RowStore> watch = other;
        releaseStore(other);
        EXPECT_FALSE(other);
        moduleThreads::finish();
        EXPECT_TRUE(watch.expired());
    }
}

} // namespace
