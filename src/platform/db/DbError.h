#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace vorn {

// What lies behind a failed statement, as far as the user can do something about it.
enum class DbFailure {
    Other,      // a fault of the statement or the data
    ReadOnly,   // the database (or its file) cannot be written
    Busy,       // another program holds a lock and did not let go in time
    Corrupt,    // the database file is damaged or not a database
    Connection, // no connection, or the connection broke
    TooLong,    // a text longer than its column
    Schema,     // the database's schema is one this program cannot use; the message is the
                // user's own words
    Encryption, // an encrypted connection was asked for and could not be made
};

// Raised by the data layer: a failed statement, a missing field, a bad filter. The message
// is the engine's own (technical) text; the failure says what it means.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, DbFailure failure = DbFailure::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_failure(failure)
    {
    }
    // From a driver's error: the engine's code decides the failure.
    explicit DbError(const QSqlError &error)
        : DbError(error.text(), classify(error.nativeErrorCode(), error.text()))
    {
    }
    const QString &message() const { return m_message; }
    DbFailure failure() const { return m_failure; }

    // SQLite's result codes (extended ones carry the primary code in their low byte) and
    // PostgreSQL's SQLSTATE classes; other engines' codes give Other.
    static DbFailure classify(const QString &nativeCode, const QString &text = QString());

private:
    QString m_message;
    DbFailure m_failure = DbFailure::Other;
};

} // namespace vorn
