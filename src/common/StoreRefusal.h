#pragma once

#include "StoreFailure.h"

namespace vorn {

// Thrown inside Connection::withTransaction to abandon a save for a reason the user is told
// (a duplicate name, no new number): the transaction rolls back and the store returns the
// reason instead of an error, with what the routine that refused said (none for the store's
// own checks).
template <class Reason> struct StoreRefusal
{
    Reason reason;
    StoreFailure failure = {};
};

} // namespace vorn
