#include "RowStore.h"

#include "DbError.h"
#include "ModuleThreads.h"
#include "NumberText.h"

#include <QLocale>
#include <QStringDecoder>
#include <QThreadPool>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

QDateTime parseDateTimeText(const QString &s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// At most this many slots past the last row are filled with NULLs ahead of use: they are
// memory the store holds for nothing once the rows end (a quarter of a megabyte for 4,096 rows
// of a 45-column product result). The arrays grow with realloc, so small steps cost little.
constexpr qsizetype kMaxGrowthRows = 4096;

} // namespace

RowStore::RowStore(FieldList fields) : m_fields(std::move(fields)), m_cols(m_fields.size())
{
    for (int c = 0; c < columnCount(); ++c)
        m_cols[c].text = m_fields[c].type == FieldType::String;
}

void RowStore::reserve(int rows)
{
    m_reserved = std::max<qsizetype>(m_reserved, rows);
    for (int c = 0; c < columnCount(); ++c) {
        Column &col = m_cols[c];
        if (!col.text)
            col.nulls.reserve(rows);
        switch (m_fields[c].type) {
        case FieldType::String:
            col.start.reserve(rows);
            break;
        case FieldType::Number:
            col.reals.reserve(rows);
            break;
        case FieldType::Bytes:
            col.bytes.reserve(rows);
            break;
        default:
            col.ints.reserve(rows);
        }
    }
}

int RowStore::appendRow()
{
    // The column arrays are grown in steps ahead of the rows, already holding NULLs, so a
    // fetch of 100,000 rows does not append to every array of every column once per row.
    // Slots past the last row always hold NULLs (removeRow shifts them down with the rest).
    if (m_rows == m_slots) {
        // A step that grows with the store but stays small against it, as every slot is
        // written now; not past the room reserve() or earlier growth left, if there is some.
        const qsizetype size = m_rows;
        const qsizetype room = m_reserved;
        qsizetype grown = size + qBound<qsizetype>(64, size, kMaxGrowthRows);
        if (room > size)
            grown = qMin(grown, room);
        for (int c = 0; c < columnCount(); ++c) {
            Column &col = m_cols[c];
            if (!col.text)
                col.nulls.resize(grown, 1);
            switch (m_fields[c].type) {
            case FieldType::String:
                col.start.resize(grown, kNoText);
                break;
            case FieldType::Number:
                col.reals.resize(grown, 0.0);
                break;
            case FieldType::Bytes:
                col.bytes.resize(grown, QByteArray());
                break;
            default:
                col.ints.resize(grown, 0);
            }
        }
        m_slots = grown;
    }
    return m_rows++;
}

void RowStore::setNull(int row, int col)
{
    Column &c = m_cols[col];
    if (c.text)
        c.start[row] = kNoText; // the old text stays in the arena, unused
    else
        c.nulls[row] = 1;
}

void RowStore::setText(int row, int col, QStringView text)
{
    Column &c = m_cols[col];
    if (m_fields[col].type != FieldType::String) {
        setValue(row, col, text.toString());
        return;
    }
    // A value that fits where the old one was is overwritten in place; otherwise it goes
    // to the end of the arena.
    quint32 &start = c.start[row];
    if (start == kNoText || !c.arena.replaceValue(start, text))
        start = quint32(c.arena.appendValue(text));
}

void RowStore::setReal(int row, int col, double value)
{
    Column &c = m_cols[col];
    if (m_fields[col].type != FieldType::Number) {
        setValue(row, col, QVariant(value));
        return;
    }
    c.reals[row] = value;
    c.nulls[row] = 0;
}

void RowStore::setInteger(int row, int col, qint64 value)
{
    Column &c = m_cols[col];
    switch (m_fields[col].type) {
    case FieldType::Integer:
        c.ints[row] = value;
        break;
    case FieldType::Number:
        c.reals[row] = double(value);
        break;
    default:
        setValue(row, col, QVariant(qlonglong(value)));
        return;
    }
    c.nulls[row] = 0;
}

namespace {

// Widens leading ASCII bytes to UTF-16 sixteen at a time while whole blocks of them last (most
// of a product's text is codes, numbers and Latin names) and returns how many it widened; the
// caller decodes the rest.
qsizetype widenAscii(const unsigned char *from, qsizetype size, char16_t *to)
{
    qsizetype n = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; n + 16 <= size; n += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + n));
        if (_mm_movemask_epi8(bytes))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#else
    Q_UNUSED(from);
    Q_UNUSED(size);
    Q_UNUSED(to);
#endif
    return n;
}

} // namespace

void RowStore::selectContaining(int col, int rows, QStringView needle, QVector<int> &out) const
{
    const Column &c = m_cols[col];
    if (!c.text || needle.isEmpty())
        return;
    // Every place in the arena where the needle starts, found eight units at a time; the
    // arena also holds lengths and text no row points to any more, so a row matches where a
    // place lies wholly inside its own value.
    const char16_t *data = c.arena.data();
    const qsizetype size = c.arena.size();
    const qsizetype m = needle.size();
    const char16_t first = needle[0].unicode();
    const char16_t *rest = needle.utf16() + 1;
    std::vector<qsizetype> places;
    const auto check = [&](qsizetype at) {
        if (at + m <= size && std::equal(rest, rest + m - 1, data + at + 1))
            places.push_back(at);
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi16(short(first));
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
        while (hits) {
            const int bit = __builtin_ctz(hits);
            check(i + bit / 2);
            hits &= ~(3u << bit);
        }
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == first)
            check(i);
    }
    // Rows mostly follow each other in the arena, so the search for a row's first place
    // usually starts where the last one ended.
    const quint32 *start = c.start.data();
    auto from = places.cbegin();
    qsizetype last = -1;
    for (int r = 0; r < rows; ++r) {
        if (start[r] == kNoText)
            continue;
        const QStringView v = c.arena.value(start[r]);
        const qsizetype begin = v.utf16() - data;
        if (begin < last) {
            from = std::lower_bound(places.cbegin(), places.cend(), begin);
        } else {
            while (from != places.cend() && *from < begin)
                ++from;
        }
        last = begin;
        if (from != places.cend() && *from + m <= begin + v.size())
            out.append(r);
    }
}

void RowStore::setNewUtf8Text(int row, int col, QByteArrayView utf8)
{
    Column &c = m_cols[col];
    // UTF-16 never takes more code units than UTF-8 takes bytes, so each value is decoded
    // straight into the arena's room. Most values (numbers, codes, widths) are ASCII and are
    // widened sixteen bytes at a time.
    const qsizetype start = c.arena.size();
    const qsizetype size = utf8.size();
    // The decoded length is not known yet; it fits the length's short form whenever the
    // bytes do.
    const qsizetype units = TextArena::lengthUnits(size);
    char16_t *to = c.arena.room(units + size) + units;
    const auto *from = reinterpret_cast<const unsigned char *>(utf8.data());
    qsizetype n = widenAscii(from, size, to);
    qsizetype written = n;
    // The rest of the ASCII, and two- and three-byte sequences (accents, Chinese), are decoded
    // here; anything else (four bytes, malformed bytes, a byte order mark opening the value,
    // which Qt skips) goes to Qt's decoder from that byte on. Only whole valid sequences are
    // taken, so the decoder starts where a sequence starts, as it would have reading the value
    // from the first byte.
    while (n < size) {
        const unsigned b0 = from[n];
        if (b0 < 0x80) {
            to[written++] = char16_t(b0);
            ++n;
        } else if (b0 >= 0xC2 && b0 < 0xE0 && n + 1 < size && (from[n + 1] & 0xC0) == 0x80) {
            to[written++] = char16_t(((b0 & 0x1F) << 6) | (from[n + 1] & 0x3F));
            n += 2;
        } else if ((b0 & 0xF0) == 0xE0 && n + 2 < size && (from[n + 1] & 0xC0) == 0x80 &&
                   (from[n + 2] & 0xC0) == 0x80) {
            const unsigned u =
                ((b0 & 0x0F) << 12) | ((from[n + 1] & 0x3F) << 6) | (from[n + 2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || (u == 0xFEFF && n == 0))
                break;
            to[written++] = char16_t(u);
            n += 3;
        } else {
            break;
        }
    }
    if (n < size) {
        // A decoder of its own for the rare value that needs it: one kept per thread would
        // register its destructor with the thread, and a library holding such a destructor
        // for the main thread cannot be unloaded.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar *begin = reinterpret_cast<QChar *>(to);
        written = decoder.appendToBuffer(begin + written, utf8.sliced(n)) - begin;
    }
    TextArena::writeLength(to - units, written, units);
    c.arena.commit(units + written);
    c.start[row] = quint32(start);
}

void RowStore::setDateTimeUtf8(int row, int col, QByteArrayView text, LocalTimes &localTimes,
                               ZoneInText zone)
{
    const FieldType type = m_fields[col].type;
    const auto read = type == FieldType::Date || type == FieldType::DateTime
                          ? readDateTimeText(text, zone)
                          : std::nullopt;
    if (!read || (zone == ZoneInText::Required && !read->offsetSeconds)) {
        setValue(row, col, QVariant(QString::fromUtf8(text)));
        return;
    }
    Column &c = m_cols[col];
    if (type == FieldType::Date)
        c.ints[row] = read->date.toJulianDay();
    else if (read->offsetSeconds)
        c.ints[row] = read->utcMSecsSinceEpoch();
    else
        c.ints[row] = localTimes.toMSecsSinceEpoch(read->date, read->msecsOfDay);
    c.nulls[row] = 0;
}

void RowStore::setDateTimeMSecs(int row, int col, qint64 msecs)
{
    if (m_fields[col].type != FieldType::DateTime)
        throw DbError(QStringLiteral("The field %1 holds no date-time").arg(m_fields[col].name));
    m_cols[col].ints[row] = msecs;
    m_cols[col].nulls[row] = 0;
}

void RowStore::setValue(int row, int col, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        setNull(row, col);
        return;
    }
    Column &c = m_cols[col];
    const FieldType type = m_fields[col].type;
    bool ok = true;
    // A fetch hands over text for text columns, doubles for decimals and whole numbers for
    // integers; those are read in place instead of through QVariant's conversions, which copy
    // the text or go through a table of conversions for every cell.
    const int typeId = value.metaType().id();
    switch (type) {
    case FieldType::String:
        if (typeId == QMetaType::QString)
            setText(row, col, *static_cast<const QString *>(value.constData()));
        else if (typeId == QMetaType::QDate)
            setText(row, col, value.toDate().toString(Qt::ISODate));
        else if (typeId == QMetaType::QDateTime)
            setText(row, col, value.toDateTime().toString(Qt::ISODate));
        else
            setText(row, col, value.toString());
        return;
    case FieldType::Integer: {
        if (typeId == QMetaType::LongLong) {
            c.ints[row] = *static_cast<const qlonglong *>(value.constData());
            break;
        }
        qint64 v = 0;
        if (typeId == QMetaType::QString) {
            // Typed text is read by the one number routine: "1.5" is no integer, and is
            // refused rather than cut to 1.
            const ParsedNumber n = parseNumber(*static_cast<const QString *>(value.constData()),
                                               ColumnCapacity::integer(64));
            if (n.status == ParsedNumber::Status::Empty) {
                setNull(row, col);
                return;
            }
            ok = n.ok();
            v = n.value.toLongLong();
        } else {
            v = value.toLongLong(&ok);
        }
        if (!ok)
            throw DbError(QStringLiteral("'%1' 不是有效的整数（字段 %2）")
                              .arg(value.toString(), m_fields[col].name));
        c.ints[row] = v;
        break;
    }
    case FieldType::Boolean: {
        if (value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            c.ints[row] = (s == QLatin1String("true") || s == QLatin1String("1") ||
                           s == QLatin1String("y") || s == QLatin1String("t"));
        } else {
            c.ints[row] = value.toBool();
        }
        break;
    }
    case FieldType::Number: {
        if (typeId == QMetaType::Double) {
            c.reals[row] = *static_cast<const double *>(value.constData());
            break;
        }
        double d = 0;
        if (typeId == QMetaType::QString) {
            // Typed text: "nan" and "inf" are words, not numbers.
            const ParsedNumber n = parseNumber(*static_cast<const QString *>(value.constData()),
                                               ColumnCapacity::real());
            if (n.status == ParsedNumber::Status::Empty) {
                setNull(row, col);
                return;
            }
            ok = n.ok();
            d = n.value.toDouble();
        } else {
            d = value.toDouble(&ok);
            ok = ok && std::isfinite(d);
        }
        if (!ok)
            throw DbError(QStringLiteral("'%1' 不是有效的数字（字段 %2）")
                              .arg(value.toString(), m_fields[col].name));
        c.reals[row] = d;
        break;
    }
    case FieldType::Date: {
        QDate d;
        if (value.metaType().id() == QMetaType::QDate)
            d = value.toDate();
        else if (value.metaType().id() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else {
            const QString s = value.toString().trimmed();
            if (s.isEmpty()) {
                setNull(row, col);
                return;
            }
            const auto read = readDateTimeText(QStringView(s));
            d = read ? read->date : parseDateTimeText(s).date();
        }
        if (!d.isValid())
            throw DbError(QStringLiteral("'%1' 不是有效的日期（字段 %2）")
                              .arg(value.toString(), m_fields[col].name));
        c.ints[row] = d.toJulianDay();
        break;
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (value.metaType().id() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.metaType().id() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else {
            const QString s = value.toString().trimmed();
            if (s.isEmpty()) {
                setNull(row, col);
                return;
            }
            if (const auto read = readDateTimeText(QStringView(s))) {
                LocalTimes localTimes;
                c.ints[row] = localTimes.toMSecsSinceEpoch(read->date, read->msecsOfDay);
                break;
            }
            dt = parseDateTimeText(s);
        }
        if (!dt.isValid())
            throw DbError(QStringLiteral("'%1' 不是有效的日期时间（字段 %2）")
                              .arg(value.toString(), m_fields[col].name));
        c.ints[row] = dt.toMSecsSinceEpoch();
        break;
    }
    case FieldType::Bytes:
        c.bytes[row] = value.toByteArray();
        break;
    }
    c.nulls[row] = 0;
}

void RowStore::removeRow(int row)
{
    for (int c = 0; c < columnCount(); ++c) {
        Column &col = m_cols[c];
        if (!col.text)
            col.nulls.erase(row);
        switch (m_fields[c].type) {
        case FieldType::String:
            col.start.erase(row);
            break;
        case FieldType::Number:
            col.reals.erase(row);
            break;
        case FieldType::Bytes:
            col.bytes.erase(col.bytes.begin() + row);
            break;
        default:
            col.ints.erase(row);
        }
    }
    --m_rows;
    --m_slots;
}

void RowStore::copyRow(int destRow, const RowStore &src, int srcRow)
{
    for (int c = 0; c < columnCount() && c < src.columnCount(); ++c) {
        if (src.isNull(srcRow, c)) {
            setNull(destRow, c);
            continue;
        }
        if (m_fields[c].type == src.m_fields[c].type) {
            const Column &s = src.m_cols[c];
            Column &d = m_cols[c];
            switch (m_fields[c].type) {
            case FieldType::String:
                setText(destRow, c, src.textView(srcRow, c));
                continue;
            case FieldType::Number:
                d.reals[destRow] = s.reals[srcRow];
                break;
            case FieldType::Bytes:
                d.bytes[destRow] = s.bytes[srcRow];
                break;
            default:
                d.ints[destRow] = s.ints[srcRow];
            }
            d.nulls[destRow] = 0;
        } else {
            setValue(destRow, c, src.value(srcRow, c));
        }
    }
}

QVariant RowStore::value(int row, int col) const
{
    const Column &c = m_cols[col];
    const FieldType type = m_fields[col].type;
    if (isNull(row, col))
        return QVariant(metaTypeOf(type));
    switch (type) {
    case FieldType::String:
        return QVariant(textView(row, col).toString());
    case FieldType::Integer:
        return QVariant(qlonglong(c.ints[row]));
    case FieldType::Number:
        return QVariant(c.reals[row]);
    case FieldType::Boolean:
        return QVariant(c.ints[row] != 0);
    case FieldType::Date:
        return QVariant(QDate::fromJulianDay(c.ints[row]));
    case FieldType::DateTime:
        return QVariant(QDateTime::fromMSecsSinceEpoch(c.ints[row]));
    case FieldType::Bytes:
        return QVariant(c.bytes[row]);
    }
    return {};
}

QStringView RowStore::textView(int row, int col) const
{
    const Column &c = m_cols[col];
    if (!c.text || c.start[row] == kNoText)
        return {};
    return c.arena.value(c.start[row]);
}

QString RowStore::text(int row, int col) const
{
    const Column &c = m_cols[col];
    if (isNull(row, col))
        return QString();
    switch (m_fields[col].type) {
    case FieldType::String:
        return textView(row, col).toString();
    case FieldType::Integer:
        return QString::number(c.ints[row]);
    case FieldType::Number:
        return QString::number(c.reals[row], 'g', 15);
    case FieldType::Boolean:
        return c.ints[row] ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return QDate::fromJulianDay(c.ints[row]).toString(Qt::ISODate);
    case FieldType::DateTime: {
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(c.ints[row]);
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FieldType::Bytes:
        return QString::fromLatin1(c.bytes[row].toHex());
    }
    return QString();
}

double RowStore::number(int row, int col) const
{
    const Column &c = m_cols[col];
    if (isNull(row, col))
        return 0.0;
    switch (m_fields[col].type) {
    case FieldType::Number:
        return c.reals[row];
    case FieldType::Integer:
    case FieldType::Boolean:
        return double(c.ints[row]);
    case FieldType::String:
        return textView(row, col).trimmed().toDouble();
    default:
        return 0.0;
    }
}

size_t RowStore::memoryUsed() const
{
    size_t total = sizeof(*this);
    for (const Column &c : m_cols) {
        total += size_t(c.nulls.capacity()) + size_t(c.ints.capacity()) * 8 +
                 size_t(c.reals.capacity()) * 8 + c.arena.bytesHeld() +
                 size_t(c.start.capacity()) * 4;
        for (const QByteArray &b : c.bytes)
            total += size_t(b.capacity());
    }
    return total;
}

void releaseStore(RowStorePtr &store)
{
    constexpr qint64 kCellsFreedAside = 200000;
    if (store && store.use_count() == 1 &&
        qint64(store->rowCount()) * store->columnCount() >= kCellsFreedAside) {
        moduleThreads::pool()->start([last = std::move(store)]() mutable { last.reset(); });
    }
    store.reset();
}

} // namespace vorn
