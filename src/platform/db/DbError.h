#pragma once

#include <QString>
#include <stdexcept>

namespace vorn {

// Raised by the data layer: a failed statement, a missing field, a bad filter.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vorn
