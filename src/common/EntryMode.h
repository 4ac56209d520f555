#pragma once

namespace vorn {

// How an entry dialog opens: empty for a new record, on an existing one, or filled from an
// existing one and saved as a new record under a new key.
enum class EntryMode { Add, Edit, Copy };

} // namespace vorn
