#pragma once

#include <QString>
#include <stdexcept>

namespace vorn {

// A template that cannot be read or understood. message() is the user's text: the file, the
// line (from 1; 0 when the fault is not on one line) and what is wrong there.
class ReportError : public std::runtime_error
{
public:
    ReportError(QString file, int line, QString reason)
        : std::runtime_error(reason.toStdString()), m_file(std::move(file)), m_line(line),
          m_reason(std::move(reason))
    {
    }
    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    QString message() const
    {
        QString text = QStringLiteral("报表模板有误：") + m_file;
        if (m_line > 0)
            text += QStringLiteral("\n第 %1 行：").arg(m_line);
        else
            text += QStringLiteral("\n");
        return text + m_reason;
    }

private:
    QString m_file;
    int m_line;
    QString m_reason;
};

} // namespace vorn
