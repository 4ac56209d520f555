/*
 * Checks elideLaidOutLine against QFontMetrics::elidedText. Each case's text is laid out once,
 * with the application font, on a single line that does not wrap. Every pixel width below the
 * text's full advance is then tried. When the function reports that it handled a width, its result
 * must equal the font metrics' elision. When it declines, the output string must come back
 * untouched, and only cases not marked as shortcut, or marked as depending on the font, may
 * decline.
 */
#include "platform/ui/ElidedLine.h"
#include "QtPrinters.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Keeps the complete layout information cached after endLayout, so the line's glyphs can be read
// later. The 100-pixel line width is not the width the elision is tried at; each call passes its
// own width.
void laidOut(QTextLayout &layout)
{
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(100);
    layout.endLayout();
}

// The cut must be the one QFontMetrics::elidedText makes, at every width up to the whole text.
TEST(ElidedLineTest, CutsWhereTheFontMetricsCut)
{
    const QFont font = QGuiApplication::font();
    const QFontMetrics metrics(font);
    struct Case
    {
        const char *what;
        QString text;
        // Elided from the laid-out glyphs (else handed back); for the pairs a font may join
        // into one glyph, that depends on the font, and only the text is checked.
        bool shortcut;
        bool dependsOnFont = false;
    };
    const QList<Case> cases = {
        {"Latin", QStringLiteral("Cotton poplin, yarn-dyed"), true},
        {"Chinese", QStringLiteral("长绒棉斜纹全棉府绸"), true},
        {"mixed, with digits and a unit", QStringLiteral("97%棉 3%氨纶 150CM 285g/㎡"), true},
        {"full-width punctuation", QStringLiteral("坯布规格：75x75/140x80，幅宽“150”"), true},
        {"spaces inside and at the end", QStringLiteral("Army  green   "), true},
        {"two characters", QStringLiteral("棉布"), true},
        {"letters the font may join", QStringLiteral("Office fifty, The first staff"), false, true},
        {"a combining accent", QStringLiteral("Cafe\u0301 au lait blend"), false},
        {"Arabic", QStringLiteral("قطن مصري طويل التيلة"), false},
        {"a tab", QStringLiteral("twill\tdrill"), false},
        {"a zero-width joiner", QStringLiteral("ab\u200Dcd efgh"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTextLayout layout(c.text, font);
        laidOut(layout);
        // Widths run from 0 to one below the full advance, so every tried width is narrower than
        // the whole text.
        const int whole = metrics.horizontalAdvance(c.text);
        int cut = 0;
        for (int width = 0; width < whole; ++width) {
            // Prefilled so that a declined call can be shown to leave its output alone.
            QString elided = QStringLiteral("untouched");
            const bool done = elideLaidOutLine(layout, width, elided);
            if (!done) {
                EXPECT_EQ(elided, QStringLiteral("untouched"));
                EXPECT_TRUE(!c.shortcut || c.dependsOnFont) << "width " << width;
                continue;
            }
            EXPECT_TRUE(c.shortcut || c.dependsOnFont) << "width " << width;
            EXPECT_EQ(elided, metrics.elidedText(c.text, Qt::ElideRight, width))
                << "width " << width;
            // Counts the widths where the result is a real cut. For shortcut cases at least one is
            // required, so a function that always handed back the whole text would fail.
            cut += elided != c.text;
        }
        if (c.shortcut) {
            EXPECT_GT(cut, 0);
        }
    }
}

} // namespace
