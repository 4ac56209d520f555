#include "FilterExpression.h"

#include "DbError.h"

#include <QChar>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

// How the filter language behaves where the windows leave it open:
//
// - like compares without regard to case, by the simple Unicode case folding of each
//   character of the Basic Multilingual Plane (Latin, Greek, Cyrillic, full-width letters);
//   Chinese characters and digits have no case and compare as they are. Characters beyond
//   that plane compare exactly. "%" matches any run of characters (also none), "_" exactly one
//   character; "[_]", "[%]" and "[[]" stand for the character in the brackets. No other
//   character is special.
// - = on a text column compares the cell's text with the literal exactly, case included. On a
//   number, integer or yes/no column a literal that reads as a number compares numerically
//   (Price='12' matches 12.0, a yes/no column is 1 or 0); otherwise, and on date columns, the
//   cell's displayed text (dates as yyyy-MM-dd) is compared.
// - A NULL cell matches neither = nor like, not even ='' or like '%', as in SQL.
// - Literals are text in single quotes (an inner quote doubled) or plain numbers.

namespace vorn {

QString likeLiteral(QStringView typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : typed) {
        if (c == QLatin1Char('_') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Case folding tables. A keystroke filters 100,000 rows, so folding must be one table lookup,
// not a call into the Unicode tables per character. Both tables are built once (~1 ms).

struct FoldTables
{
    std::array<char16_t, 65536> fold;
    // How many code units fold to the same value as this one: 1 means the character has no
    // other case and can be compared as it is.
    std::array<quint8, 65536> classSize;

    FoldTables()
    {
        for (int u = 0; u < 65536; ++u) {
            const QChar c{char16_t(u)};
            fold[u] = c.isSurrogate() ? char16_t(u) : c.toCaseFolded().unicode();
        }
        classSize.fill(0);
        for (int u = 0; u < 65536; ++u) {
            quint8 &n = classSize[fold[u]];
            if (n < 255)
                ++n;
        }
    }
};

const FoldTables &foldTables()
{
    static const FoldTables tables;
    return tables;
}

// ---------------------------------------------------------------------------------------------
// like patterns

constexpr char32_t AnyChar = 0xFFFFFFFF;

// A run of pattern characters between two "%": each element is a folded code unit or AnyChar.
struct Segment
{
    std::vector<char32_t> elements;
    bool hasAny = false;
    int anyCount = 0; // how many "_": each may take two code units (a surrogate pair)
    // All elements are caseless code units: the segment can be compared unit by unit as it is.
    bool caseless = true;
    std::u16string raw; // the segment's own units, when caseless and without "_"
};

class LikePattern
{
public:
    explicit LikePattern(QStringView pattern)
    {
        const FoldTables &t = foldTables();
        Segment current;
        auto flush = [&] {
            m_segments.push_back(std::move(current));
            current = Segment();
        };
        m_anchoredStart = !pattern.startsWith(QLatin1Char('%'));
        m_anchoredEnd = !pattern.endsWith(QLatin1Char('%'));
        bool lastWasPercent = true;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            char16_t u = pattern[i].unicode();
            // "[_]", "[%]" and "[[]" are the character in brackets itself, not a wildcard.
            const bool escaped =
                u == u'[' && i + 2 < pattern.size() && pattern[i + 2] == QLatin1Char(']') &&
                (pattern[i + 1] == QLatin1Char('_') || pattern[i + 1] == QLatin1Char('%') ||
                 pattern[i + 1] == QLatin1Char('['));
            if (escaped) {
                u = pattern[i + 1].unicode();
                i += 2;
            }
            if (u == u'%' && !escaped) {
                if (!lastWasPercent)
                    flush();
                lastWasPercent = true;
                continue;
            }
            lastWasPercent = false;
            if (u == u'_' && !escaped) {
                current.elements.push_back(AnyChar);
                current.hasAny = true;
                ++current.anyCount;
                current.caseless = false;
            } else {
                current.elements.push_back(t.fold[u]);
                if (t.classSize[t.fold[u]] != 1)
                    current.caseless = false;
                current.raw.push_back(u);
            }
        }
        if (!lastWasPercent)
            flush();
        // Pattern "" matches only the empty text; a pattern of "%" alone matches everything.
        m_onlyPercent = m_segments.empty() && !pattern.isEmpty();
        if (m_segments.size() == 1 && !m_segments[0].hasAny) {
            if (m_anchoredStart && m_anchoredEnd)
                m_kind = Kind::Whole;
            else if (m_anchoredStart)
                m_kind = Kind::Prefix;
            else if (m_anchoredEnd)
                m_kind = Kind::Suffix;
            else
                m_kind = Kind::Contains;
        }
    }

    // The units to look for when the pattern is "%text%" with no "_" and no letter that has
    // another case: a text matches exactly when it holds them as they are.
    std::optional<QStringView> plainContains() const
    {
        if (m_onlyPercent || m_kind != Kind::Contains || m_segments.size() != 1 ||
            !m_segments[0].caseless || m_segments[0].hasAny || m_segments[0].raw.empty())
            return std::nullopt;
        return QStringView(m_segments[0].raw.data(), qsizetype(m_segments[0].raw.size()));
    }

    bool matches(QStringView text) const
    {
        if (m_onlyPercent)
            return true;
        if (m_segments.empty())
            return text.isEmpty();
        const char16_t *h = text.utf16();
        const qsizetype n = text.size();
        switch (m_kind) {
        case Kind::Contains:
            return find(m_segments[0], h, n, 0) >= 0;
        case Kind::Prefix:
            return matchAt(m_segments[0], h, n, 0) >= 0;
        case Kind::Suffix: {
            const qsizetype start = n - qsizetype(m_segments[0].elements.size());
            return start >= 0 && matchAt(m_segments[0], h, n, start) == n;
        }
        case Kind::Whole:
            return qsizetype(m_segments[0].elements.size()) == n &&
                   matchAt(m_segments[0], h, n, 0) == n;
        case Kind::General:
            return matchGeneral(h, n);
        }
        return false;
    }

private:
    enum class Kind { Contains, Prefix, Suffix, Whole, General };

    static bool isHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
    static bool isLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

    // End of the segment when it matches at pos, else -1.
    static qsizetype matchAt(const Segment &s, const char16_t *h, qsizetype n, qsizetype pos)
    {
        if (s.caseless) {
            const qsizetype m = qsizetype(s.raw.size());
            if (pos + m > n)
                return -1;
            for (qsizetype i = 0; i < m; ++i) {
                if (h[pos + i] != s.raw[i])
                    return -1;
            }
            return pos + m;
        }
        const auto &fold = foldTables().fold;
        for (const char32_t e : s.elements) {
            if (pos >= n)
                return -1;
            if (e == AnyChar) {
                // "_" stands for one character, also one written as a surrogate pair.
                pos += (isHigh(h[pos]) && pos + 1 < n && isLow(h[pos + 1])) ? 2 : 1;
                continue;
            }
            if (fold[h[pos]] != e)
                return -1;
            ++pos;
        }
        return pos;
    }

    // Leftmost match of the segment at or after from; its start, or -1. The end is in *end.
    static qsizetype find(const Segment &s, const char16_t *h, qsizetype n, qsizetype from,
                          qsizetype *end = nullptr)
    {
        if (s.caseless) {
            // Search for the first unit as it is, then compare the rest: no table lookups.
            const qsizetype m = qsizetype(s.raw.size());
            const char16_t first = s.raw[0];
            const char16_t *raw = s.raw.data();
            for (qsizetype i = from; i + m <= n; ++i) {
                if (h[i] != first)
                    continue;
                qsizetype k = 1;
                while (k < m && h[i + k] == raw[k])
                    ++k;
                if (k == m) {
                    if (end)
                        *end = i + m;
                    return i;
                }
            }
            return -1;
        }
        for (qsizetype i = from; i < n; ++i) {
            // Never start inside a surrogate pair.
            if (i > 0 && isLow(h[i]) && isHigh(h[i - 1]))
                continue;
            const qsizetype e = matchAt(s, h, n, i);
            if (e >= 0) {
                if (end)
                    *end = e;
                return i;
            }
        }
        return -1;
    }

    // Segments are of fixed length, so taking the leftmost match of each middle segment never
    // loses a match that a later start would have found.
    bool matchGeneral(const char16_t *h, qsizetype n) const
    {
        const size_t count = m_segments.size();
        size_t first = 0;
        size_t last = count; // one past the last segment still to place
        qsizetype pos = 0;
        qsizetype limit = n;
        if (m_anchoredStart) {
            pos = matchAt(m_segments[0], h, n, 0);
            if (pos < 0)
                return false;
            first = 1;
            if (count == 1)
                return !m_anchoredEnd || pos == n;
        }
        if (m_anchoredEnd) {
            // The last segment must end exactly at the end of the text. Its length in code
            // units is fixed but for a "_" that stands for a surrogate pair.
            const Segment &s = m_segments[count - 1];
            const qsizetype latest = n - qsizetype(s.elements.size());
            bool found = false;
            for (qsizetype start = latest; start >= pos && start >= latest - s.anyCount; --start) {
                if (matchAt(s, h, n, start) == n) {
                    limit = start;
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
            last = count - 1;
        }
        for (size_t i = first; i < last; ++i) {
            qsizetype end = 0;
            const qsizetype at = find(m_segments[i], h, limit, pos, &end);
            if (at < 0)
                return false;
            pos = end;
        }
        return pos <= limit;
    }

    std::vector<Segment> m_segments;
    bool m_anchoredStart = true;
    bool m_anchoredEnd = true;
    bool m_onlyPercent = false;
    Kind m_kind = Kind::General;
};

// ---------------------------------------------------------------------------------------------
// Compiled expression tree

class AndFilter : public RowFilter
{
public:
    AndFilter(std::unique_ptr<RowFilter> a, std::unique_ptr<RowFilter> b)
        : m_a(std::move(a)), m_b(std::move(b))
    {
    }
    bool matches(const RowStore &store, int row) const override
    {
        return m_a->matches(store, row) && m_b->matches(store, row);
    }

private:
    std::unique_ptr<RowFilter> m_a, m_b;
};

class OrFilter : public RowFilter
{
public:
    OrFilter(std::unique_ptr<RowFilter> a, std::unique_ptr<RowFilter> b)
        : m_a(std::move(a)), m_b(std::move(b))
    {
    }
    bool matches(const RowStore &store, int row) const override
    {
        return m_a->matches(store, row) || m_b->matches(store, row);
    }

private:
    std::unique_ptr<RowFilter> m_a, m_b;
};

class TextLikeFilter : public RowFilter
{
public:
    TextLikeFilter(int col, QStringView pattern) : m_col(col), m_pattern(pattern) {}
    bool matches(const RowStore &store, int row) const override
    {
        return !store.isNull(row, m_col) && m_pattern.matches(store.textView(row, m_col));
    }
    // A keystroke in a search box runs this over every row: one pass down the column, or for
    // plain text ("棉") one search through all of the column's text at once.
    void select(const RowStore &store, int rows, QVector<int> &out) const override
    {
        if (const auto needle = m_pattern.plainContains()) {
            store.selectContaining(m_col, rows, *needle, out);
            return;
        }
        store.forEachText(m_col, rows, [&](int row, QStringView text) {
            if (m_pattern.matches(text))
                out.append(row);
        });
    }

private:
    int m_col;
    LikePattern m_pattern;
};

// Columns of other kinds are matched against the text a user sees in the grid.
class ValueLikeFilter : public RowFilter
{
public:
    ValueLikeFilter(int col, QStringView pattern) : m_col(col), m_pattern(pattern) {}
    bool matches(const RowStore &store, int row) const override
    {
        return !store.isNull(row, m_col) && m_pattern.matches(store.text(row, m_col));
    }

private:
    int m_col;
    LikePattern m_pattern;
};

class TextEqualFilter : public RowFilter
{
public:
    TextEqualFilter(int col, QString literal) : m_col(col), m_literal(std::move(literal)) {}
    bool matches(const RowStore &store, int row) const override
    {
        if (store.isNull(row, m_col))
            return false;
        const QStringView v = store.textView(row, m_col);
        return v.size() == m_literal.size() && v == m_literal;
    }

private:
    int m_col;
    QString m_literal;
};

class NumberEqualFilter : public RowFilter
{
public:
    NumberEqualFilter(int col, double literal) : m_col(col), m_literal(literal) {}
    bool matches(const RowStore &store, int row) const override
    {
        return !store.isNull(row, m_col) && store.number(row, m_col) == m_literal;
    }

private:
    int m_col;
    double m_literal;
};

class ValueEqualFilter : public RowFilter
{
public:
    ValueEqualFilter(int col, QString literal) : m_col(col), m_literal(std::move(literal)) {}
    bool matches(const RowStore &store, int row) const override
    {
        return !store.isNull(row, m_col) && store.text(row, m_col) == m_literal;
    }

private:
    int m_col;
    QString m_literal;
};

// ---------------------------------------------------------------------------------------------
// Parser

enum class Tok { End, Name, Text, Number, Equal, Like, And, Or, Open, Close };

struct Token
{
    Tok kind = Tok::End;
    QString text;
    qsizetype pos = 0; // 0-based offset in the expression
};

QString describe(const Token &t)
{
    switch (t.kind) {
    case Tok::End:
        return QStringLiteral("the end of the filter");
    case Tok::Name:
        return QStringLiteral("'%1'").arg(t.text);
    case Tok::Text:
        return QStringLiteral("the text '%1'").arg(t.text);
    case Tok::Number:
        return QStringLiteral("the number %1").arg(t.text);
    case Tok::Equal:
        return QStringLiteral("'='");
    case Tok::Like:
        return QStringLiteral("'like'");
    case Tok::And:
        return QStringLiteral("'and'");
    case Tok::Or:
        return QStringLiteral("'or'");
    case Tok::Open:
        return QStringLiteral("'('");
    case Tok::Close:
        return QStringLiteral("')'");
    }
    return QString();
}

class Parser
{
public:
    Parser(const QString &expression, const FieldList &fields) : m_src(expression), m_fields(fields)
    {
        advance();
    }

    std::unique_ptr<RowFilter> parse()
    {
        auto result = parseOr();
        if (m_tok.kind != Tok::End)
            fail(QStringLiteral("'and', 'or' or the end of the filter"));
        return result;
    }

private:
    // Messages are put together with one multi-argument arg() each: the expression itself may
    // hold "%1" (like '%12%'), which a chain of arg() calls would substitute again.
    [[noreturn]] void fail(const QString &expected, const Token *at = nullptr) const
    {
        const Token &t = at ? *at : m_tok;
        throw DbError(QStringLiteral("Invalid filter \"%1\": at position %2 expected %3, found %4")
                          .arg(m_src, QString::number(t.pos + 1), expected, describe(t)));
    }

    static bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    void advance()
    {
        const qsizetype n = m_src.size();
        while (m_at < n && m_src.at(m_at).isSpace())
            ++m_at;
        m_tok = Token();
        m_tok.pos = m_at;
        if (m_at >= n) {
            m_tok.kind = Tok::End;
            return;
        }
        const QChar c = m_src.at(m_at);
        if (c == QLatin1Char('\'')) {
            QString text;
            qsizetype i = m_at + 1;
            for (;;) {
                if (i >= n) {
                    throw DbError(
                        QStringLiteral("Invalid filter \"%1\": the text starting at position %2 "
                                       "has no closing quote")
                            .arg(m_src, QString::number(m_at + 1)));
                }
                const QChar d = m_src.at(i);
                if (d == QLatin1Char('\'')) {
                    if (i + 1 < n && m_src.at(i + 1) == QLatin1Char('\'')) {
                        text += d;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += d;
                ++i;
            }
            m_tok.kind = Tok::Text;
            m_tok.text = text;
            m_at = i;
            return;
        }
        if (c == QLatin1Char('[')) {
            // A bracketed field name, for names with blanks.
            const qsizetype close = m_src.indexOf(QLatin1Char(']'), m_at + 1);
            if (close < 0)
                throw DbError(QStringLiteral("Invalid filter \"%1\": the field name starting at "
                                             "position %2 has no closing bracket")
                                  .arg(m_src, QString::number(m_at + 1)));
            m_tok.kind = Tok::Name;
            m_tok.text = m_src.mid(m_at + 1, close - m_at - 1).trimmed();
            m_at = close + 1;
            return;
        }
        if (c == QLatin1Char('=')) {
            m_tok.kind = Tok::Equal;
            ++m_at;
            return;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok.kind = c == QLatin1Char('(') ? Tok::Open : Tok::Close;
            ++m_at;
            return;
        }
        const bool signedNumber =
            (c == QLatin1Char('-') || c == QLatin1Char('+')) && m_at + 1 < n &&
            (m_src.at(m_at + 1).isDigit() || m_src.at(m_at + 1) == QLatin1Char('.'));
        if (isAsciiDigit(c) || c == QLatin1Char('.') || signedNumber) {
            qsizetype i = m_at + 1;
            while (i < n && (isAsciiDigit(m_src.at(i)) || m_src.at(i) == QLatin1Char('.')))
                ++i;
            const QString number = m_src.mid(m_at, i - m_at);
            bool ok = false;
            number.toDouble(&ok);
            if (!ok)
                throw DbError(QStringLiteral("Invalid filter \"%1\": '%2' at position %3 is not "
                                             "a number")
                                  .arg(m_src, number, QString::number(m_at + 1)));
            m_tok.kind = Tok::Number;
            m_tok.text = number;
            m_at = i;
            return;
        }
        if (isNameStart(c)) {
            qsizetype i = m_at + 1;
            while (i < n && isNamePart(m_src.at(i)))
                ++i;
            const QString word = m_src.mid(m_at, i - m_at);
            m_at = i;
            m_tok.text = word;
            if (word.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
                m_tok.kind = Tok::And;
            else if (word.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
                m_tok.kind = Tok::Or;
            else if (word.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0)
                m_tok.kind = Tok::Like;
            else
                m_tok.kind = Tok::Name;
            return;
        }
        throw DbError(QStringLiteral("Invalid filter \"%1\": unexpected character '%2' at "
                                     "position %3")
                          .arg(m_src, QString(c), QString::number(m_at + 1)));
    }

    std::unique_ptr<RowFilter> parseOr()
    {
        auto left = parseAnd();
        while (m_tok.kind == Tok::Or) {
            advance();
            left = std::make_unique<OrFilter>(std::move(left), parseAnd());
        }
        return left;
    }

    std::unique_ptr<RowFilter> parseAnd()
    {
        auto left = parsePrimary();
        while (m_tok.kind == Tok::And) {
            advance();
            left = std::make_unique<AndFilter>(std::move(left), parsePrimary());
        }
        return left;
    }

    std::unique_ptr<RowFilter> parsePrimary()
    {
        if (m_tok.kind == Tok::Open) {
            advance();
            auto inner = parseOr();
            if (m_tok.kind != Tok::Close)
                fail(QStringLiteral("')'"));
            advance();
            return inner;
        }
        if (m_tok.kind != Tok::Name)
            fail(QStringLiteral("a field name or '('"));
        const Token name = m_tok;
        const int col = indexOfField(m_fields, name.text);
        if (col < 0)
            throw DbError(QStringLiteral("Invalid filter \"%1\": unknown field '%2' at position %3")
                              .arg(m_src, name.text, QString::number(name.pos + 1)));
        advance();
        const Tok op = m_tok.kind;
        if (op != Tok::Equal && op != Tok::Like)
            fail(QStringLiteral("'=' or 'like' after the field %1").arg(name.text));
        advance();
        if (m_tok.kind != Tok::Text && m_tok.kind != Tok::Number)
            fail(QStringLiteral("a quoted text or a number"));
        const QString literal = m_tok.text;
        advance();

        const FieldType type = m_fields[col].type;
        if (op == Tok::Like) {
            if (type == FieldType::String)
                return std::make_unique<TextLikeFilter>(col, literal);
            return std::make_unique<ValueLikeFilter>(col, literal);
        }
        if (type == FieldType::String)
            return std::make_unique<TextEqualFilter>(col, literal);
        if (type == FieldType::Integer || type == FieldType::Number || type == FieldType::Boolean) {
            bool ok = false;
            const double d = literal.trimmed().toDouble(&ok);
            if (ok && std::isfinite(d))
                return std::make_unique<NumberEqualFilter>(col, d);
        }
        return std::make_unique<ValueEqualFilter>(col, literal);
    }

    const QString &m_src;
    const FieldList &m_fields;
    qsizetype m_at = 0;
    Token m_tok;
};

} // namespace

void RowFilter::select(const RowStore &store, int rows, QVector<int> &out) const
{
    for (int r = 0; r < rows; ++r) {
        if (matches(store, r))
            out.append(r);
    }
}

std::unique_ptr<RowFilter> compileFilter(const QString &expression, const FieldList &fields)
{
    if (expression.trimmed().isEmpty())
        throw DbError(QStringLiteral("Invalid filter: the filter is empty"));
    return Parser(expression, fields).parse();
}

} // namespace vorn
