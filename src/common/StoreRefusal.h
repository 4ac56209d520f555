#pragma once

namespace vorn {

// Thrown inside Connection::withTransaction to abandon a save for a reason the user is told
// (a duplicate name, no new number): the transaction rolls back and the store returns the
// reason instead of an error.
template <class Reason> struct StoreRefusal
{
    Reason reason;
};

} // namespace vorn
