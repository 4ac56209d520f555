// NULL in the row store: a text column knows it by a cell where no value starts, the other
// columns by a flag. Across every kind of column, through growth, removal and copies, a NULL
// stays a NULL, an empty text is none, and a value set after a NULL reads back.
#include "platform/db/RowStore.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

const FieldList kFields = {
    {QStringLiteral("T"), FieldType::String, 0}, {QStringLiteral("I"), FieldType::Integer, 0},
    {QStringLiteral("N"), FieldType::Number, 0}, {QStringLiteral("B"), FieldType::Boolean, 0},
    {QStringLiteral("D"), FieldType::Date, 0},   {QStringLiteral("S"), FieldType::DateTime, 0},
    {QStringLiteral("X"), FieldType::Bytes, 0},
};

QVariant valueFor(int col, int row)
{
    switch (col) {
    case 0:
        return row % 7 == 0 ? QStringLiteral("") : QStringLiteral("全棉 %1").arg(row);
    case 1:
        return qlonglong(row) - 100;
    case 2:
        return row * 0.25;
    case 3:
        return row % 2 == 0;
    case 4:
        return QDate(2026, 1, 1).addDays(row);
    case 5:
        return QDateTime::fromMSecsSinceEpoch(1767225600000LL + row * 1000LL);
    default:
        return QByteArray::number(row);
    }
}

// Row r of column c is NULL when (r + c) is a multiple of 3.
bool nullAt(int col, int row)
{
    return (row + col) % 3 == 0;
}

void expectRow(const RowStore &store, int row, int original)
{
    for (int c = 0; c < store.columnCount(); ++c) {
        SCOPED_TRACE(testing::Message() << "row " << row << " (" << original << ") column " << c);
        if (nullAt(c, original)) {
            EXPECT_TRUE(store.isNull(row, c));
            EXPECT_TRUE(store.value(row, c).isNull());
            EXPECT_EQ(store.value(row, c).metaType(), metaTypeOf(kFields[c].type));
            EXPECT_TRUE(store.text(row, c).isNull());
            EXPECT_EQ(store.number(row, c), 0.0);
        } else {
            EXPECT_FALSE(store.isNull(row, c));
            EXPECT_EQ(store.value(row, c), valueFor(c, original));
        }
    }
}

TEST(RowStore, NullsOfEveryKindSurviveGrowthRemovalAndCopies)
{
    RowStore store(kFields);
    // Past several steps of growth (they come 4,096 rows at a time at most).
    constexpr int kRows = 9000;
    for (int r = 0; r < kRows; ++r) {
        const int row = store.appendRow();
        for (int c = 0; c < store.columnCount(); ++c) {
            if (!nullAt(c, r))
                store.setValue(row, c, valueFor(c, r));
        }
    }
    for (int r = 0; r < kRows; r += 97)
        expectRow(store, r, r);
    // An empty text is a value; a NULL text reads as no text.
    EXPECT_FALSE(store.isNull(7, 0));
    EXPECT_EQ(store.text(7, 0), QStringLiteral(""));
    EXPECT_TRUE(store.textView(0, 0).isNull());

    // Removing a row shifts every column's NULLs with its values.
    store.removeRow(1);
    expectRow(store, 1, 2);
    expectRow(store, 2, 3);
    expectRow(store, kRows - 2, kRows - 1);
    // A row appended after the removal starts out NULL in every column.
    const int fresh = store.appendRow();
    for (int c = 0; c < store.columnCount(); ++c)
        EXPECT_TRUE(store.isNull(fresh, c)) << c;

    // NULLs set over values and values over NULLs; copies carry both.
    for (int c = 0; c < store.columnCount(); ++c) {
        SCOPED_TRACE(c);
        store.setNull(4, c); // row 4 held row 5's values
        EXPECT_TRUE(store.isNull(4, c));
        store.setValue(fresh, c, valueFor(c, 1));
        EXPECT_EQ(store.value(fresh, c), valueFor(c, 1));
        store.setValue(fresh, c, QVariant());
        EXPECT_TRUE(store.isNull(fresh, c));
    }
    RowStore other(kFields);
    const int a = other.appendRow(), b = other.appendRow();
    for (int c = 0; c < other.columnCount(); ++c)
        other.setValue(a, c, valueFor(c, 42));
    other.copyRow(a, store, 4); // NULLs over values
    other.copyRow(b, store, 2); // row 2 held row 3's values and NULLs
    for (int c = 0; c < other.columnCount(); ++c)
        EXPECT_TRUE(other.isNull(a, c)) << c;
    expectRow(other, b, 3);
    const RowStore copy = store;
    expectRow(copy, 2, 3);
    EXPECT_TRUE(copy.isNull(4, 0));
}

} // namespace
