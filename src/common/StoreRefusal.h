#pragma once

#include "platform/db/DbError.h"

#include <QString>

namespace vorn {

// Thrown inside Connection::withTransaction to abandon a save for a reason the user is told
// (a duplicate name, no new number): the transaction rolls back and the store returns the
// reason instead of an error.
template <class Reason> struct StoreRefusal
{
    Reason reason;
};

// Why a save failed: the kind of failure, for the user's message, and the engine's own text,
// for the message's detail.
struct StoreFailure
{
    DbFailure failure = DbFailure::Other;
    QString detail;

    static StoreFailure of(const std::exception &e)
    {
        if (const auto *db = dynamic_cast<const DbError *>(&e))
            return {db->failure(), db->message()};
        return {DbFailure::Other, QString::fromLocal8Bit(e.what())};
    }
};

} // namespace vorn
