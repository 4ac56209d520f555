#pragma once

#include <QString>
#include <QStringView>

namespace vorn {

// Writes a filter in the syntax compileFilter reads, every value quoted as that syntax wants
// it: between single quotes, an inner quote doubled. Windows build their filters through it
// and never quote by hand.
class FilterText
{
public:
    // Clauses that must all hold, written as the search panels write them: "and" straight
    // after the clause before it (CYNO like '%12%'and CYName like '%棉%').
    static FilterText allOf() { return FilterText(QStringLiteral("and ")); }
    // Clauses of which one must hold, " or " between them.
    static FilterText anyOf() { return FilterText(QStringLiteral(" or ")); }

    // field='value': the value as it stands, blanks and wildcards included.
    FilterText &equals(const QString &field, QStringView value);
    // field like '%typed%': the field holds what a user typed, where "_" is that character and
    // "%" any run of characters.
    FilterText &contains(const QString &field, QStringView typed);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString &text() const { return m_text; }

private:
    explicit FilterText(QString joint) : m_joint(std::move(joint)) {}
    void add(const QString &clause);

    QString m_joint;
    QString m_text;
};

} // namespace vorn
