#include "FilterText.h"

#include "FilterExpression.h"

namespace vorn {

namespace {

// A text as a string literal of the filter: single quotes, an inner quote doubled.
QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace

void FilterText::add(const QString &clause)
{
    if (!m_text.isEmpty())
        m_text += m_joint;
    m_text += clause;
}

FilterText &FilterText::equals(const QString &field, QStringView value)
{
    add(field + QLatin1Char('=') + quoted(value));
    return *this;
}

FilterText &FilterText::contains(const QString &field, QStringView typed)
{
    add(field + QLatin1String(" like ") +
        quoted(QLatin1Char('%') + likeLiteral(typed) + QLatin1Char('%')));
    return *this;
}

} // namespace vorn
