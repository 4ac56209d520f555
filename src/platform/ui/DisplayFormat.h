#pragma once

#include <QString>

namespace vorn {

// Formats a number with a display picture in the style the grids' formats are written in:
// "#,0.0" (thousands separators, one decimal), "#,0.00", "0.##" (up to two decimals), "0".
// Text around the picture is kept as it stands ("数量小计=#,0.0" -> "数量小计=1,234.5"), so a
// caption in front of a picture may hold any character. Sections "pos;neg;zero" are honoured.
// An empty picture gives the plain number; a section without placeholders is shown as text.
QString formatFloat(const QString &picture, double value);

// The plain text of a number as a grid shows it when no picture is set: integral values
// without decimals, others with up to 15 significant digits.
QString plainNumber(double value);

} // namespace vorn
