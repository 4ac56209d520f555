#pragma once

#include <QString>
#include <QStringView>

class QTextLayout;

namespace vorn {

// Cuts a one-line text that a QTextLayout has laid out without wrapping (cache enabled, so its
// glyphs are kept)
// at the right with an ellipsis so that it fits `width`, giving the same text as
// QFontMetrics::elidedText(text, Qt::ElideRight, width) but from the glyph advances the layout
// already holds, instead of shaping the whole text once more. Returns false, leaving `elided`
// alone, for text the shortcut does not cover (right-to-left or joining scripts, bidi and
// zero-width controls, line breaks); the caller then asks QFontMetrics.
bool elideLaidOutLine(const QTextLayout &layout, int width, QString &elided);

// True when every character of `text` is drawn the same with and without OpenType shaping in
// the fonts a grid uses: Latin, Greek, Cyrillic, CJK, full-width forms and common symbols.
// Joining and mark-positioning scripts (Arabic, Hebrew with points), combining marks,
// controls and characters outside the basic plane (emoji) need shaping.
bool drawsUnshaped(QStringView text);

} // namespace vorn
