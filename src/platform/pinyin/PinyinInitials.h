#pragma once

#include <QString>
#include <QStringView>

namespace vorn {

// The upper-case initials of the pinyin of every Chinese character in text (CJK Unified
// Ideographs and extension A), read phrase by phrase so that polyphonic characters take the
// reading of the word they stand in: 长绒棉 -> "CRM", 涤棉弹力布 -> "DMTLB". Everything else
// is kept as it stands: "CP12全棉" -> "CP12QM". A character libpinyin has no reading for is
// kept too, never dropped.
//
// Thread-safe. The first call loads libpinyin's dictionaries (some tens of milliseconds);
// after that a Chinese word costs libpinyin a few hundred microseconds the first time it is met
// and next to nothing afterwards (a bounded cache).
QString pinyinInitials(QStringView text);

} // namespace vorn
