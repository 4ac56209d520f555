#pragma once

#include "platform/db/DbError.h"

#include <QString>
#include <exception>

namespace vorn {

// Why a store, or a routine it calls inside its transaction, did not do what it was asked.
// Nothing below the windows shows a message: the store rolls back and hands this up, and the
// window says it in its own words once the transaction is over.
struct StoreFailure
{
    enum class Kind {
        None,         // nothing went wrong
        Database,     // a statement failed; `failure` names the cause the user can act on
        SerialNumber, // no new number came from the series
        ServerDate,   // the server's clock could not be read
        CopyBack,     // a working row could not be copied into its table row
    };
    Kind kind = Kind::None;
    DbFailure failure = DbFailure::Other;
    // The routine's own words for the user, shown in its own message before the window's
    // ("无法生成流水号(CP)", "获取当前日期发生错误!"); empty for a failed statement of the
    // store's own, which the window words itself ("保存失败!").
    QString words;
    // The engine's own text, behind the message's details; never a connection string.
    QString detail;

    bool failed() const { return kind != Kind::None; }

    static StoreFailure of(const std::exception &e)
    {
        if (const auto *db = dynamic_cast<const DbError *>(&e))
            return {Kind::Database, db->failure(), QString(), db->message()};
        return {Kind::Database, DbFailure::Other, QString(), QString::fromLocal8Bit(e.what())};
    }
    // A routine's failure in its own words; `cause`, when given, is what went wrong beneath.
    static StoreFailure of(Kind kind, const QString &words, const std::exception *cause = nullptr)
    {
        StoreFailure f = cause ? of(*cause) : StoreFailure{};
        f.kind = kind;
        f.words = words;
        return f;
    }
};

// A value from a routine below the windows (a new number, the server's date), or why there is
// none.
template <class T> struct StoreResult
{
    T value{};
    StoreFailure failure;

    bool ok() const { return !failure.failed(); }
};

// Thrown by a store where its caller handles errors as exceptions (a cell's own save) and a
// routine beneath it failed in its own words: the handler shows those words before its own.
class StoreError : public DbError
{
public:
    StoreError(const QString &message, StoreFailure failure)
        : DbError(message, failure.failure), m_failure(std::move(failure))
    {
    }
    const StoreFailure &storeFailure() const { return m_failure; }

private:
    StoreFailure m_failure;
};

} // namespace vorn
